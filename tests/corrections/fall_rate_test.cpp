// Fall-rate equations: depth and time of every probe of the table back and
// forth, and the Hanawa et al. (1995) forms against their check values.
#include <gtest/gtest.h>

#include <cmath>

#include "corrections/fall_rate.h"

namespace xbt::corrections {
namespace {

// Arithmetic from the formulas: the exact form through time, the closed
// form with Hanawa et al.'s rounded constants, and the linear form, each
// to the precision it is printed with (NaN: not printed).
struct H95Check {
  double z;
  double exact;
  double exactPrecision;
  double closedForm;
  double closedPrecision;
  double linear;
};
constexpr double kNone = kNoValue;
constexpr H95Check kH95Checks[] = {
//    z    exact      to        closed form  to      x 1.0336
    {5,    5.16918,   0.000005, kNone,       0,      5.168},
    {25,   25.8457,   0.00005,  25.8465,     0.00005, 25.84},
    {100,  103.3797,  0.00005,  103.3829,    0.00005, 103.36},
    {130,  134.39203, 0.000005, kNone,       0,      134.368},
    {450,  465.1414,  0.00005,  465.1558,    0.00005, 465.12},
    {750,  775.1320,  0.00005,  775.1561,    0.00005, 775.20},
};

TEST(Hanawa1995, FormsGiveTheCheckValuesToTheirPrintedPrecision) {
  for (const H95Check& check : kH95Checks) {
    EXPECT_NEAR(Hanawa1995Exact(check.z), check.exact, check.exactPrecision) << check.z;
    if (!std::isnan(check.closedForm)) {
      EXPECT_NEAR(Hanawa1995ClosedForm(check.z), check.closedForm, check.closedPrecision) << check.z;
    }
    EXPECT_NEAR(kHanawa1995Factor * check.z, check.linear, 1e-9) << check.z;
  }
}

// The archives' closed form stays within 0.009 m of the exact form to the
// deepest level of the re-computed archive casts (284 m), and drifts apart
// beyond: the tolerance is a property of the depth range.
TEST(Hanawa1995, ClosedFormDriftsFromTheExactFormWithDepth) {
  EXPECT_LT(std::fabs(Hanawa1995ClosedForm(275) - Hanawa1995Exact(275)), 0.009);
  EXPECT_GT(std::fabs(Hanawa1995ClosedForm(750) - Hanawa1995Exact(750)), 0.02);
}

// z -> t -> z and t -> z -> t for every probe of the table, from the
// surface to near the deepest point of its equation or 2000 m.
TEST(FallRateTable, DepthAndTimeRoundTripForEveryProbe) {
  ASSERT_FALSE(FallRateTable().empty());
  for (const FallRateRow& row : FallRateTable()) {
    const FallRateEquation equation = row.Equation();
    const double apex = equation.b < 0 ? equation.a * equation.a / (-4.0 * equation.b) : 1e9;
    const double deepest = std::min(2000.0, 0.95 * apex);
    for (double z = 0.0; z <= deepest; z += deepest / 37.0) {
      const double t = TimeAtDepth(equation, z);
      ASSERT_TRUE(std::isfinite(t)) << row.code << " at " << z << " m";
      EXPECT_GE(t, 0.0) << row.code;
      EXPECT_NEAR(DepthAtTime(equation, t), z, 1e-9 * (1.0 + z)) << row.code << " at " << z << " m";
    }
    for (double t = 0.0; t < 200.0; t += 7.3) {
      const double z = DepthAtTime(equation, t);
      if (z > 0.95 * apex) break;
      EXPECT_NEAR(TimeAtDepth(equation, z), t, 1e-9 * (1.0 + t)) << row.code << " at " << t << " s";
    }
  }
}

TEST(FallRate, TimeAtDepthEdges) {
  // An AXBT's equation has no quadratic term: t = z / a.
  EXPECT_DOUBLE_EQ(TimeAtDepth({1.524, 0.0}, 300.0), 300.0 / 1.524);
  // Past the deepest point of the equation there is no time.
  const FallRateEquation t11 = FindFallRate(71)->Equation();
  EXPECT_TRUE(std::isnan(TimeAtDepth(t11, 3200.0)));
  // Coefficients that are no equation.
  EXPECT_TRUE(std::isnan(TimeAtDepth({kNoValue, -2.25e-3}, 10.0)));
  EXPECT_TRUE(std::isnan(TimeAtDepth({-6.691, -2.25e-3}, 10.0)));
  EXPECT_TRUE(std::isnan(TimeAtDepth({6.691, 2.25e-3}, 10.0)));
  // A level a little above the surface keeps a (negative) time.
  EXPECT_NEAR(DepthAtTime(kHanawa1995Equation, TimeAtDepth(kHanawa1995Equation, -0.5)), -0.5, 1e-12);
}

TEST(FallRateTable, LooksUpCodes) {
  ASSERT_NE(FindFallRate(42), nullptr);
  EXPECT_STREQ(FindFallRate(42)->name, "Sippican T-7");
  EXPECT_EQ(FindFallRate(42)->equation, DepthEquation::kHanawa1995);
  // The instrument table's coefficients and name: Fast Deep falls at our
  // recorder's 6.39 m/s, where WMO lists 6.346.
  EXPECT_EQ(FindFallRate(21)->a, 6.39);
  EXPECT_STREQ(FindFallRate(900)->name, "Sippican T-12 (LMP5-T1)");
  EXPECT_EQ(FindFallRate(700), nullptr);  // Sippican XCTD: no coefficients in the table
  EXPECT_EQ(FindFallRate(3), nullptr);
  EXPECT_EQ(FindNewEquation(231)->kind, DepthEquation::kKizu2005);
  EXPECT_EQ(FindNewEquation(461)->newCode, 462);
  EXPECT_EQ(FindNewEquation(421), nullptr);  // Sparton XBT-4: one equation only
}

}  // namespace
}  // namespace xbt::corrections
