#include "corrections/fall_rate.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "descriptors/code_tables.h"

namespace xbt::corrections {

namespace {

using enum DepthEquation;

// The kind of equation of each probe of the fall-rate table.
struct EquationKind {
  int code;
  DepthEquation equation;
};
constexpr EquationKind kKinds[] = {
#define XBT_FALL_RATE(code, equation) {code, equation},
#include "corrections/fall_rate_table.def"
#undef XBT_FALL_RATE
};

constexpr bool InCodeOrder() {
  for (std::size_t i = 1; i < std::size(kKinds); ++i)
    if (kKinds[i - 1].code >= kKinds[i].code) return false;
  return true;
}
static_assert(InCodeOrder(), "fall-rate rows in strictly increasing code order");

// The rows: each kind with the instrument table's name and coefficients,
// joined once.
const std::array<FallRateRow, std::size(kKinds)>& Rows() {
  static const std::array<FallRateRow, std::size(kKinds)> rows = [] {
    std::array<FallRateRow, std::size(kKinds)> joined{};
    const FXY22067 instruments;
    for (std::size_t i = 0; i < joined.size(); ++i) {
      const InstrumentType probe = instruments.FindInstrument(kKinds[i].code);
      joined[i] = {kKinds[i].code, probe.fallRateA, probe.fallRateB, kKinds[i].equation,
                   probe.text};
    }
    return joined;
  }();
  return rows;
}

// The probes a newer equation replaces the first one of. The Sippican and
// TSK pairs are the rows of the fall-rate table that share a name and hold
// the original and the Hanawa et al. equation; the Sparton XBT-7 pair is the
// table's too; the TSK T-5 has one row, and Kizu et al. (2005) its equation.
// A pair's new equation is its new row's.
struct NewEquationRow {
  int code;
  int newCode;
  DepthEquation kind;
  bool linear;
  const char* source;
};
constexpr NewEquationRow kNewEquationRows[] = {
//  code  new  kind          linear  source
    {1,   2,   kHanawa1995,  true,   "Hanawa et al. (1995)"},
    {31,  32,  kHanawa1995,  true,   "Hanawa et al. (1995)"},
    {41,  42,  kHanawa1995,  true,   "Hanawa et al. (1995)"},
    {51,  52,  kHanawa1995,  true,   "Hanawa et al. (1995)"},
    {201, 202, kHanawa1995,  true,   "Hanawa et al. (1995)"},
    {211, 212, kHanawa1995,  true,   "Hanawa et al. (1995)"},
    {221, 222, kHanawa1995,  true,   "Hanawa et al. (1995)"},
    {231, -1,  kKizu2005,    false,  "Kizu et al. (2005)"},
    {251, 252, kHanawa1995,  true,   "Hanawa et al. (1995)"},
    {461, 462, kHanawa1995,  false,  "WMO table 1770's new Sparton XBT-7 equation (462)"},
};

const std::array<NewEquation, std::size(kNewEquationRows)>& NewEquationTable() {
  static const std::array<NewEquation, std::size(kNewEquationRows)> table = [] {
    std::array<NewEquation, std::size(kNewEquationRows)> joined{};
    for (std::size_t i = 0; i < joined.size(); ++i) {
      const NewEquationRow& row = kNewEquationRows[i];
      const FallRateEquation equation = row.newCode >= 0
                                            ? FindFallRate(row.newCode)->Equation()
                                            : EquationOf(row.kind, row.code);
      joined[i] = {row.code, row.newCode, equation, row.kind, row.linear, row.source};
    }
    return joined;
  }();
  return table;
}

}  // namespace

double TimeAtDepth(const FallRateEquation& equation, double z) {
  const double a = equation.a;
  const double b = equation.b;
  if (!(a > 0.0) || !(b <= 0.0)) return kNoValue;
  const double discriminant = a * a + 4.0 * b * z;
  if (!(discriminant >= 0.0)) return kNoValue;
  // The smaller root written as 2z / (a + sqrt(...)): no cancellation near
  // the surface, and z / a when b is 0.
  return 2.0 * z / (a + std::sqrt(discriminant));
}

std::span<const FallRateRow> FallRateTable() { return Rows(); }

const FallRateRow* FindFallRate(int code) {
  const auto& rows = Rows();
  const auto row = std::lower_bound(rows.begin(), rows.end(), code,
                                    [](const FallRateRow& r, int c) { return r.code < c; });
  return row != rows.end() && row->code == code ? &*row : nullptr;
}

FallRateEquation EquationOf(DepthEquation kind, int probeCode) {
  const FallRateRow* row = FindFallRate(probeCode);
  if (row != nullptr && row->equation == kind) return row->Equation();
  switch (kind) {
    case kOriginal: return kOriginalEquation;
    case kHanawa1995: return kHanawa1995Equation;
    case kKizu2005: return kKizu2005Equation;
    default: return {};
  }
}

std::span<const NewEquation> NewEquations() { return NewEquationTable(); }

const NewEquation* FindNewEquation(int code) {
  for (const NewEquation& row : NewEquationTable())
    if (row.code == code) return &row;
  return nullptr;
}

double Hanawa1995Exact(double z) {
  return DepthAtTime(kHanawa1995Equation, TimeAtDepth(kOriginalEquation, z));
}

double Hanawa1995ClosedForm(double z) {
  return 1.0417 * z - 75.906 * (1.0 - std::sqrt(1.0 - 0.0002063 * z));
}

}  // namespace xbt::corrections
