// Cheng et al. (2014) with the 2023 tables: the check rows (arithmetic from
// the formula and the tables), the year's clamping and the groups.
#include <gtest/gtest.h>

#include <string>

#include "corrections/ch14.h"
#include "corrections/fall_rate.h"

namespace xbt::corrections {
namespace {

// Inputs: group, year, the equation that produced the depth, T100, the
// level's depth and temperature; then the terms and the corrected level,
// each to its printed precision.
struct Ch14Check {
  int group;
  int year;
  FallRateEquation equation;
  double meanTemperature100;
  double z;
  double temperature;
  double a, b, offset, t, zCorrected, temperatureCorrected;
};
constexpr FallRateEquation kT5{6.828, -1.82e-3};
constexpr Ch14Check kChecks[] = {
//   G  year  equation              T100  z     T    A        B         Offset   t         z_cor     T_cor
    {1, 2011, kHanawa1995Equation,  20,   500,  10,  6.74100, 0.003187, 2.6910,  76.7058,  495.631,  9.9389},
    {1, 2011, kHanawa1995Equation,  20,   0,    25,  6.74100, 0.003187, 2.6910,  0,        -2.691,   24.9179},
    {1, 1975, kHanawa1995Equation,  20,   500,  10,  6.40310, 0.000822, 0.5364,  76.7058,  485.784,  9.9482},
    {3, 1975, kHanawa1995Equation,  15,   300,  12,  6.42300, 0.000819, -0.0868, 45.5335,  290.851,  11.9170},
    {6, 1990, kT5,                  10,   1500, 3,   6.65200, 0.001299, 0.6880,  234.3186, 1486.667, 2.9665},
    {9, 2000, kHanawa1995Equation,  25,   700,  8,   6.97350, 0.003310, 2.2568,  108.5829, 715.921,  7.8931},
};

TEST(Ch14, CheckRowsComeOutToTheirPrintedPrecision) {
  for (const Ch14Check& c : kChecks) {
    const std::string row = "G" + std::to_string(c.group) + " " + std::to_string(c.year) +
                            " z " + std::to_string(c.z);
    const Ch14Terms terms = Ch14TermsFor(c.group, c.year, c.meanTemperature100);
    EXPECT_NEAR(terms.a, c.a, 0.000005) << row;
    EXPECT_NEAR(terms.b, c.b, 0.0000005) << row;
    EXPECT_NEAR(terms.offset, c.offset, 0.00005) << row;
    const double t = TimeAtDepth(c.equation, c.z);
    EXPECT_NEAR(t, c.t, 0.00005) << row;
    EXPECT_NEAR(Ch14Depth(terms, t), c.zCorrected, 0.0005) << row;
    EXPECT_NEAR(Ch14Temperature(terms, c.temperature), c.temperatureCorrected, 0.00005) << row;
  }
}

// Only G1's constants are confirmed by a second published implementation;
// those of G3, G6 and G9 come from one source, and the groups say so.
TEST(Ch14, GroupConstantsSayHowManySourcesGiveThem) {
  for (const Ch14Group& group : Ch14Groups()) {
    const std::string source = group.source;
    if (group.number == 1) {
      EXPECT_NE(source.find("two published"), std::string::npos);
    } else if (group.hasConstants) {
      EXPECT_NE(source.find("one published"), std::string::npos) << "G" << group.number;
    }
  }
  int withConstants = 0;
  for (const Ch14Group& group : Ch14Groups()) withConstants += group.hasConstants;
  EXPECT_EQ(withConstants, 4);  // G1, G3, G6, G9
}

TEST(Ch14, YearTakesTheNearestRowOfTheTables) {
  EXPECT_EQ(Ch14TableYear(1950), 1966);
  EXPECT_EQ(Ch14TableYear(1966), 1966);
  EXPECT_EQ(Ch14TableYear(1990), 1990);
  EXPECT_EQ(Ch14TableYear(2023), 2023);
  EXPECT_EQ(Ch14TableYear(2031), 2023);
  // A launch outside the range takes the end row's terms.
  const Ch14Terms early = Ch14TermsFor(1, 1958, 20);
  const Ch14Terms first = Ch14TermsFor(1, 1966, 20);
  EXPECT_EQ(early.a, first.a);
  EXPECT_EQ(early.temperatureTerm, first.temperatureTerm);
  EXPECT_EQ(early.tableYear, 1966);
}

TEST(Ch14, UnknownProbesAreGroupedByTheirDeepestLevel) {
  struct Case {
    double deepest;
    int group;
  };
  for (const Case& c : {Case{250, 4}, Case{550, 4}, Case{550.1, 2}, Case{900, 2}, Case{900.5, 6},
                        Case{1800, 6}})
    EXPECT_EQ(Ch14GroupOfUnknownProbe(c.deepest), c.group) << c.deepest;
}

TEST(Ch14, ProbesOutsideEveryGroup) {
  for (const int code : {21, 71, 81, 421, 461, 741, 900, -1, 3})
    EXPECT_EQ(Ch14GroupOfProbe(code), 0) << code;
}

}  // namespace
}  // namespace xbt::corrections
