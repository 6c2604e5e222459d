// Fall-rate equations of expendable probes, z = a t + b t² (t in seconds
// since the probe entered the water, z in metres, b negative), the probes of
// WMO code table 1770 that have one (fall_rate_table.def: the kind of each,
// its coefficients the instrument table's) and the newer equations that
// replace the first ones: Hanawa et al. (1995) for the Sippican and TSK T-4,
// T-6, T-7 and Deep Blue, the table's second equation for the Sparton XBT-7,
// Kizu et al. (2005) for the TSK T-5.
#pragma once

#include <span>

#include "../cast/cast.h"

namespace xbt::corrections {

// One fall-rate equation: a in m/s, b in m/s² (negative; 0 for an AXBT).
struct FallRateEquation {
  double a = kNoValue;
  double b = kNoValue;
};

inline constexpr FallRateEquation kOriginalEquation{6.472, -2.16e-3};
inline constexpr FallRateEquation kHanawa1995Equation{6.691, -2.25e-3};
inline constexpr FallRateEquation kKizu2005Equation{6.54071, -0.0018691};

// The depth the equation gives after `t` seconds.
inline double DepthAtTime(const FallRateEquation& equation, double t) {
  return equation.a * t + equation.b * t * t;
}

// The time at which the equation reaches depth `z`: the smaller root, which
// is the probe's way down. NaN when the equation never reaches `z` (past
// its deepest point a²/4|b|) or has no usable coefficients (a not positive,
// b positive or not a number).
double TimeAtDepth(const FallRateEquation& equation, double z);

// One row of WMO code table 1770 with both coefficients, as the instrument
// table (0 22 067) holds them. `b` stays in the table's unit, 10⁻³ m/s².
struct FallRateRow {
  int code;
  double a;
  double b;
  DepthEquation equation;  // which kind of equation the coefficients are
  const char* name;

  FallRateEquation Equation() const { return {a, b / 1000.0}; }
};

// Every row, in table order.
std::span<const FallRateRow> FallRateTable();

// The row of `code`; null when the table gives no equation for it.
const FallRateRow* FindFallRate(int code);

// The coefficients of an equation of kind `kind` behind the depths of a
// probe `probeCode`: the probe's own row when it is of that kind, else the
// kind's standard ones (original, Hanawa et al. 1995, Kizu et al. 2005);
// NaN for any other kind.
FallRateEquation EquationOf(DepthEquation kind, int probeCode);

// A probe whose first equation a newer one replaces: its code, the code of
// the row with the new equation (-1 when the table has none), the new
// equation and where it comes from.
struct NewEquation {
  int code;
  int newCode;
  FallRateEquation equation;
  DepthEquation kind;  // kHanawa1995 or kKizu2005
  // Whether archives' linear form, depth x 1.0336, stands for the change
  // (only for the 6.472, -2.16 -> 6.691, -2.25 pairs).
  bool linear;
  const char* source;
};

// Every probe with a newer equation, in code order.
std::span<const NewEquation> NewEquations();

// The newer equation of `code`; null when there is none.
const NewEquation* FindNewEquation(int code);

// Hanawa et al. (1995): a depth `z` of the original equation on the new
// equation, through the time the original equation gives.
double Hanawa1995Exact(double z);

// The closed form Hanawa et al. (1995) publish, with their rounded
// constants: z' = 1.0417 z - 75.906 (1 - sqrt(1 - 0.0002063 z)). It is
// within 0.009 m of the exact form down to 280 m and 0.025 m at 750 m.
double Hanawa1995ClosedForm(double z);

// The linear form many archives applied: z' = 1.0336 z.
inline constexpr double kHanawa1995Factor = 1.0336;

}  // namespace xbt::corrections
