#include "corrections/ch14.h"

#include <algorithm>
#include <cassert>

namespace xbt::corrections {

namespace {

constexpr const char* kTwoSources =
    "two published implementations agree on these constants";
constexpr const char* kOneSource =
    "one published implementation gives these constants; no second confirms them";
constexpr const char* kNoSource = "no published constants";

// The groups and their constants. NCEI's method page names the groups; the
// constants are those the published implementations give.
constexpr Ch14Group kGroups[] = {
//  G  name                          has    a0     b0        kA      b1      b2      o1       o2       c1       c2      source
    {1, "Sippican T-7/Deep Blue",    true,  6.691, -2.25e-3, 0.0025, 0.0070, 0.0440, 6.3765,  40.293,  0.0014,  0.0139, kTwoSources},
    {2, "unknown type, deep",        false, 0,     0,        0,      0,      0,      0,       0,       0,       0,      kNoSource},
    {3, "Sippican T-4/T-6",          true,  6.691, -2.25e-3, 0.0050, 0.0069, 0.0435, 5.7914,  37.285,  0.00167, 0.0115, kOneSource},
    {4, "unknown type, shallow",     false, 0,     0,        0,      0,      0,      0,       0,       0,       0,      kNoSource},
    {5, "T-10",                      false, 0,     0,        0,      0,      0,      0,       0,       0,       0,      kNoSource},
    {6, "Sippican T-5",              true,  6.828, -1.82e-3, 0.0044, 0.0046, 0.0293, 10.093,  66.4506, 0.0026,  0.0227, kOneSource},
    {7, "TSK T-4/T-6",               false, 0,     0,        0,      0,      0,      0,       0,       0,       0,      kNoSource},
    {8, "TSK T-5",                   false, 0,     0,        0,      0,      0,      0,       0,       0,       0,      kNoSource},
    {9, "TSK T-7",                   true,  6.691, -2.25e-3, 0.0025, 0.0034, 0.0204, 8.3176,  55.746,  0.0014,  0.0139, kOneSource},
};

// The group of each probe code. A Deep Blue is a T-7 on a longer wire: TSK's
// joins the TSK T-7 group as Sippican's joins G1.
constexpr Ch14ProbeGroup kProbeGroups[] = {
//  code group
    {1,   3},  // Sippican T-4
    {2,   3},
    {11,  6},  // Sippican T-5
    {31,  3},  // Sippican T-6
    {32,  3},
    {41,  1},  // Sippican T-7
    {42,  1},
    {51,  1},  // Sippican Deep Blue
    {52,  1},
    {61,  5},  // Sippican T-10
    {201, 7},  // TSK T-4
    {202, 7},
    {211, 7},  // TSK T-6
    {212, 7},
    {221, 9},  // TSK T-7
    {222, 9},
    {231, 8},  // TSK T-5
    {241, 5},  // TSK T-10
    {251, 9},  // TSK Deep Blue
    {252, 9},
};

constexpr Ch14YearRow kFallRateTerms[] = {
#define XBT_CH14_YEAR(year, g1, g2, g3, g4, g5, g6, g7, g8, g9) \
  {year, {g1, g2, g3, g4, g5, g6, g7, g8, g9}},
#include "corrections/ch14_fall_rate_terms.def"
#undef XBT_CH14_YEAR
};

constexpr Ch14YearRow kTemperatureTerms[] = {
#define XBT_CH14_YEAR(year, g1, g2, g3, g4, g5, g6, g7, g8, g9) \
  {year, {g1, g2, g3, g4, g5, g6, g7, g8, g9}},
#include "corrections/ch14_temperature_terms.def"
#undef XBT_CH14_YEAR
};

constexpr int kFirstYear = 1966;
constexpr int kLastYear = 2023;

constexpr bool OneRowPerYear(std::span<const Ch14YearRow> rows) {
  if (rows.size() != kLastYear - kFirstYear + 1) return false;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].year != kFirstYear + static_cast<int>(i)) return false;
  return true;
}
static_assert(OneRowPerYear(kFallRateTerms), "fall-rate terms: one row per year, 1966-2023");
static_assert(OneRowPerYear(kTemperatureTerms), "temperature terms: one row per year, 1966-2023");

}  // namespace

std::span<const Ch14Group> Ch14Groups() { return kGroups; }

const Ch14Group& Ch14GroupOf(int number) {
  assert(number >= 1 && number <= 9);
  return kGroups[number - 1];
}

std::span<const Ch14ProbeGroup> Ch14ProbeGroups() { return kProbeGroups; }

int Ch14GroupOfProbe(int code) {
  for (const Ch14ProbeGroup& row : kProbeGroups)
    if (row.code == code) return row.group;
  return 0;
}

int Ch14GroupOfUnknownProbe(double deepest) {
  if (deepest > 900.0) return 6;
  if (deepest > 550.0) return 2;
  return 4;
}

std::span<const Ch14YearRow> Ch14FallRateTerms() { return kFallRateTerms; }
std::span<const Ch14YearRow> Ch14TemperatureTerms() { return kTemperatureTerms; }

int Ch14TableYear(int year) { return std::clamp(year, kFirstYear, kLastYear); }

Ch14Terms Ch14TermsFor(int group, int year, double meanTemperature100) {
  const Ch14Group& g = Ch14GroupOf(group);
  Ch14Terms terms;
  terms.group = group;
  terms.tableYear = Ch14TableYear(year);
  terms.meanTemperature100 = meanTemperature100;
  const std::size_t row = static_cast<std::size_t>(terms.tableYear - kFirstYear);
  const std::size_t column = static_cast<std::size_t>(group - 1);
  terms.a = g.a0 + kFallRateTerms[row].term[column] + g.kA * meanTemperature100;
  terms.b = g.b1 * terms.a - g.b2;
  terms.offset = g.o1 * terms.a - g.o2;
  terms.temperatureTerm = kTemperatureTerms[row].term[column];
  terms.c1 = g.c1;
  terms.c2 = g.c2;
  return terms;
}

}  // namespace xbt::corrections
