// The state each kind of file gives a cast's depths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corrections/correction_state.h"

namespace xbt::corrections {
namespace {

using enum DepthEquation;

// Coefficients are compared with exact equality, so the expected values must be the very literals
// the table holds, not rounded or computed ones.
TEST(CorrectionState, OfAProbeCode) {
  struct Case {
    int code;
    DepthEquation equation;
    // kNoValue here means the state must carry no coefficient, as for 700, 830 and the unset code
    // -1.
    double a;
  };
  for (const Case& c : {Case{41, kOriginal, 6.472}, Case{42, kHanawa1995, 6.691},
                        Case{11, kManufacturer, 6.828}, Case{462, kHanawa1995, 6.705},
                        Case{700, kUnknown, kNoValue}, Case{830, kNotFallRate, kNoValue},
                        Case{-1, kUnknown, kNoValue}}) {
    const CorrectionState state = StateOfProbe(c.code);
    EXPECT_EQ(state.equation, c.equation) << c.code;
    // NaN never compares equal, not even to itself, so rows without a coefficient need their own
    // check.
    if (std::isnan(c.a)) {
      EXPECT_TRUE(std::isnan(state.fallRateA)) << c.code;
    } else {
      EXPECT_EQ(state.fallRateA, c.a) << c.code;
    }
    EXPECT_TRUE(state.applied.empty());
    EXPECT_FALSE(state.inferred);
  }
  // A file's own coefficients win over the table's (our recorder's Fast
  // Deep rate, where a file may give WMO's).
  EXPECT_EQ(StateOfProbe(21).fallRateA, 6.39);
  EXPECT_EQ(StateOfProbe(21, 6.346, -1.82e-3).fallRateA, 6.346);
  EXPECT_EQ(StateOfProbe(41).basis, "the probe code's equation");
}

TEST(CorrectionState, OfWodSecondaryHeaders) {
  struct Case {
    // kNoValue stands for a header the cast lacks; 0 is a real code in both headers and must not
    // be used for absence.
    double h33, h54;
    // Decides the equation only where the headers leave it open: with header 54 = 0, probe 11
    // gives kManufacturer, and with neither header, probe 42 gives kHanawa1995.
    int probe;
    // The same header 54 = 1 means a correction still to be made on observed levels, but one
    // already made on standard levels.
    bool standardLevels;
    DepthEquation equation;
    const char* applied;  // scheme of the one applied correction, or nullptr
    const char* basis;
  };
  // A fix in `applied` leaves the equation at kOriginal: the equation tells what the depths
  // started from, the list what was done to them since.
  const Case cases[] = {
      {1, 0, -1, false, kHanawa1995, nullptr, "WOD secondary header 33 = 1 (a corrected depth-time equation)"},
      {0, kNoValue, 41, false, kOriginal, nullptr, "WOD secondary header 33 = 0 (the original depth-time equation)"},
      {kNoValue, -1, -1, false, kUnknown, nullptr, "WOD secondary header 54 = -1 (not enough information)"},
      {kNoValue, 1, -1, false, kOriginal, nullptr, "WOD secondary header 54 = 1 (the depths need a corrected equation)"},
      {kNoValue, 1, -1, true, kOriginal, "wod-depth-fix-1", "WOD secondary header 54 = 1 (fix applied)"},
      // On standard levels header 54 speaks over header 33 of the observed depths.
      {0, 104, -1, true, kOriginal, "wod-depth-fix-104", "WOD secondary header 54 = 104 (fix applied)"},
      {7, kNoValue, -1, false, kUnknown, nullptr, "WOD secondary header 33 = 7 (no code of the manual)"},
      {kNoValue, 0, 11, false, kManufacturer, nullptr, "WOD secondary header 54 = 0 (no depth correction needed)"},
      {kNoValue, kNoValue, 42, false, kHanawa1995, nullptr, "the probe code's equation"},
      {kNoValue, kNoValue, -1, false, kUnknown, nullptr, "WOD cast without secondary headers 33 and 54"},
  };
  for (const Case& c : cases) {
    const CorrectionState state = StateOfWodHeaders(c.h33, c.h54, c.probe, c.standardLevels);
    EXPECT_EQ(state.equation, c.equation) << c.basis;
    EXPECT_EQ(state.basis, c.basis);
    if (c.applied == nullptr) {
      EXPECT_TRUE(state.applied.empty()) << c.basis;
    } else {
      // Stops the test before applied[0] would read from an empty vector.
      ASSERT_EQ(state.applied.size(), 1u) << c.basis;
      EXPECT_EQ(state.applied[0].scheme, c.applied);
    }
  }
}

TEST(CorrectionState, OfGtsppDepthCodesAndWodTexts) {
  struct Case {
    CorrectionState state;
    DepthEquation equation;
  };
  // A depth code can overrule the probe: "03" gives kUnknown although probe 41 has the original
  // equation, while an empty code falls back on the probe.
  const Case cases[] = {
      {StateOfGtsppDepthCode("01", 41), kOriginal},
      {StateOfGtsppDepthCode("02", 52), kHanawa1995},
      {StateOfGtsppDepthCode("02", -1), kManufacturer},  // needs none, equation not known
      {StateOfGtsppDepthCode("03", 41), kUnknown},
      {StateOfGtsppDepthCode("04", 41), kHanawa1995},
      {StateOfGtsppDepthCode("05", -1), kHanawa1995},
      {StateOfGtsppDepthCode("", 52), kHanawa1995},
      {StateOfWodTexts("needs Hanawa et al.; 1994 applied (XBT)", "original", -1), kOriginal},
      {StateOfWodTexts("not enough information", "", -1), kUnknown},
      {StateOfWodTexts("", "Hanawa et al. 1994", -1), kHanawa1995},
  };
  for (const Case& c : cases) EXPECT_EQ(c.state.equation, c.equation) << c.state.basis;
}

TEST(CorrectionState, OfDepthsBesideRawDepths) {
  const std::vector<double> raw = {0.67, 10.0, 100.0, 500.0};
  std::vector<double> linear, exact;
  for (const double z : raw) {
    // Rounding to centimetres shifts the ratio at shallow levels: 0.67 m becomes 0.692512, stored
    // as 0.69, a ratio of about 1.030. The match to 1.0336 therefore has to allow for rounding.
    linear.push_back(std::round(1.0336 * z * 100) / 100);
    // A constant factor too, but not 1.0336 (500 m becomes 510 m, not 516.8 m), so it must be
    // reported as the file's own correction, "file".
    exact.push_back(z * 1.02);
  }
  // Identical columns mean that nothing was applied.
  EXPECT_TRUE(StateOfRawDepths(raw, raw, 52).applied.empty());
  const CorrectionState corrected = StateOfRawDepths(linear, raw, 41);
  ASSERT_EQ(corrected.applied.size(), 1u);
  EXPECT_EQ(corrected.applied[0].scheme, "h95-linear");
  // The equation still comes from probe 41, since the factor is recorded as a correction on top of
  // it.
  EXPECT_EQ(corrected.equation, kOriginal);
  const CorrectionState other = StateOfRawDepths(exact, raw, 41);
  ASSERT_EQ(other.applied.size(), 1u);
  EXPECT_EQ(other.applied[0].scheme, "file");
}

}  // namespace
}  // namespace xbt::corrections
