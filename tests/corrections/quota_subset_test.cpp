// The XBT casts of AutoQC's quota subset (WOD ASCII, 1971), read in place:
// what their files and depths say of their state, h95 refusing the casts
// whose depths were re-computed, and h95 of the others giving what the
// archive's re-computed casts hold for the same original depths.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "corrections/corrections.h"
#include "corrections/fall_rate.h"
#include "formats/wod/wod_reader.h"
#include "tests/test_files.h"

namespace xbt::corrections {
namespace {

// The casts of WOD probe type 2 (XBT).
std::vector<Cast> XbtCasts(const std::string& path) {
  std::vector<Cast> casts;
  const ReadOutcome outcome = wod::ReadWodFile(
      path,
      [&](Cast& cast) {
        if (cast.meta.wodProbeType == 2) casts.push_back(std::move(cast));
        return true;
      },
      [](const std::string&) {});
  EXPECT_TRUE(outcome.ok) << outcome.reason;
  return casts;
}

bool Recomputed(const Cast& cast) {
  return cast.meta.correction.basis.find("WOD secondary header 33 = 1") != std::string::npos;
}

// How the archive re-computed a cast, told level by level without the
// inference: every depth 1.0336 x a whole metre to the millimetre (the
// product), the published closed form of a whole metre to its last digit,
// 0.1 mm, give or take one (the time form), or neither (a product rounded
// to the centimetre or more).
enum class Form { kProduct, kClosedForm, kOther };
Form FormOf(const std::vector<double>& depth) {
  bool product = true, closed = true;
  for (const double z : depth) {
    const double metres = std::round(z / kHanawa1995Factor);
    product = product && std::fabs(kHanawa1995Factor * metres - z) <= 0.0005;
    const double original =
        std::round(DepthAtTime(kOriginalEquation, TimeAtDepth(kHanawa1995Equation, z)));
    closed = closed && std::fabs(Hanawa1995ClosedForm(original) - z) <= 0.00015;
  }
  return product ? Form::kProduct : closed ? Form::kClosedForm : Form::kOther;
}

#define QUOTA_SUBSET(casts)                                                            \
  const std::string path = xbt::testing::SharedDataFile("wod/autoqc__quota_subset.dat"); \
  if (path.empty()) GTEST_SKIP() << "the quota subset is not in the shared data folder";  \
  const std::vector<Cast> casts = XbtCasts(path)

TEST(QuotaSubset, RecomputedCastsAreRecognisedAndRefused) {
  QUOTA_SUBSET(casts);
  ASSERT_EQ(casts.size(), 77u);
  std::map<Form, int> forms;
  std::map<std::string, int> inferred;  // scheme the depths show, "" none
  int recomputed = 0;
  for (const Cast& cast : casts) {
    if (!Recomputed(cast)) continue;
    ++recomputed;
    EXPECT_EQ(cast.meta.correction.equation, DepthEquation::kHanawa1995);
    for (const Scheme scheme : {Scheme::kH95, Scheme::kH95Linear}) {
      const CorrectionResult result = Correct(cast.meta, cast.levels, scheme);
      EXPECT_EQ(result.outcome, Outcome::kRefused) << cast.meta.wodUniqueCast;
      EXPECT_NE(result.reason.find("already on the new equation"), std::string::npos) << result.reason;
      EXPECT_NE(result.reason.find("WOD secondary header 33 = 1"), std::string::npos) << result.reason;
    }
    const Form form = FormOf(cast.levels.depth);
    ++forms[form];
    const auto state = InferState(cast.levels.depth);
    const std::string shown = state ? state->applied.front().scheme : "";
    ++inferred[shown];
    // The inference agrees with the level-by-level reading of the form.
    if (form == Form::kProduct) {
      EXPECT_EQ(shown, "h95-linear") << cast.meta.wodUniqueCast;
    } else if (form == Form::kClosedForm) {
      EXPECT_EQ(shown, "h95") << cast.meta.wodUniqueCast;
    }
  }
  // As the notes count them: 30 products, 15 time forms, 7 rounded products.
  EXPECT_EQ(recomputed, 52);
  EXPECT_EQ(forms[Form::kProduct], 30);
  EXPECT_EQ(forms[Form::kClosedForm], 15);
  EXPECT_EQ(forms[Form::kOther], 7);
  // Rounded to the centimetre a product is still recognised (0.0051 m); the
  // one rounded to the decimetre is not.
  EXPECT_EQ(inferred["h95-linear"], 36);
  EXPECT_EQ(inferred["h95"], 15);
  EXPECT_EQ(inferred[""], 1);
}

TEST(QuotaSubset, OtherCastsCorrectToWhatTheArchiveRecomputed) {
  QUOTA_SUBSET(casts);
  // What the archive holds for each original whole metre, by form, in every
  // re-computed cast.
  std::multimap<long, double> product, timeForm;
  for (const Cast& cast : casts) {
    if (!Recomputed(cast)) continue;
    const Form form = FormOf(cast.levels.depth);
    for (const double z : cast.levels.depth) {
      if (form == Form::kProduct) product.emplace(std::lround(z / kHanawa1995Factor), z);
      if (form == Form::kClosedForm)
        timeForm.emplace(
            std::lround(DepthAtTime(kOriginalEquation, TimeAtDepth(kHanawa1995Equation, z))), z);
    }
  }
  int others = 0, needingFix = 0, linearCompared = 0, timeCompared = 0;
  for (const Cast& cast : casts) {
    if (Recomputed(cast)) continue;
    ++others;
    const CorrectionResult linear = Correct(cast.meta, cast.levels, Scheme::kH95Linear);
    const CorrectionResult exact = Correct(cast.meta, cast.levels, Scheme::kH95);
    ASSERT_EQ(linear.outcome, Outcome::kApplied) << linear.reason;
    ASSERT_EQ(exact.outcome, Outcome::kApplied) << exact.reason;
    if (CodeValue(cast.meta, "54") == "1") {
      // Observed levels with header 54 = 1 (cast 66451017, its depths whole
      // metres): the fix the depths still need, not one applied.
      ++needingFix;
      EXPECT_EQ(cast.meta.wodUniqueCast, 66451017);
      EXPECT_EQ(exact.state.basis,
                "WOD secondary header 54 = 1 (the depths need a corrected equation)");
      EXPECT_FALSE(exact.state.inferred);
    } else {
      EXPECT_NE(exact.state.basis.find("assumed the original equation"), std::string::npos)
          << exact.state.basis;
    }
    for (std::size_t i = 0; i < cast.levels.size(); ++i) {
      const long metres = std::lround(cast.levels.depth[i]);
      if (metres == 0) continue;
      // The products the archive keeps to the millimetre or finer.
      const auto [firstProduct, lastProduct] = product.equal_range(metres);
      for (auto it = firstProduct; it != lastProduct; ++it, ++linearCompared)
        EXPECT_NEAR(linear.depth[i], it->second, 0.0005) << metres << " m";
      // The archive's time form is Hanawa et al.'s closed form with rounded
      // constants: within 0.009 m of the exact form to 280 m.
      const auto [firstTime, lastTime] = timeForm.equal_range(metres);
      for (auto it = firstTime; it != lastTime; ++it, ++timeCompared)
        EXPECT_NEAR(exact.depth[i], it->second, 0.009) << metres << " m";
    }
  }
  EXPECT_EQ(others, 25);
  EXPECT_EQ(needingFix, 1);
  EXPECT_GT(linearCompared, 100);
  EXPECT_GT(timeCompared, 100);
}

}  // namespace
}  // namespace xbt::corrections
