// Correcting casts: what each scheme applies, what it passes and refuses
// with which reason, the state a cast carries afterwards, and the edge
// cases decided for CH14.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corrections/corrections.h"
#include "corrections/fall_rate.h"

namespace xbt::corrections {
namespace {

// Whether `text` holds `part`, saying what it holds when not.
::testing::AssertionResult Has(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not hold \"" << part << "\"";
}

// A drop as our recorder gives it: ten samples a second for `seconds`,
// depths from the probe code's equation, the state the probe code says, a
// warm mixed layer over a thermocline (at the depths of the new equation, so
// that one fall recorded on either equation reads the same temperatures).
Cast Drop(int probeCode, int year, double seconds = 120.0) {
  Cast cast;
  cast.meta.probeCode = probeCode;
  cast.meta.time.year = year;
  cast.meta.correction = StateOfProbe(probeCode);
  const FallRateEquation equation = FindFallRate(probeCode)->Equation();
  for (double t = 0.0; t <= seconds + 1e-9; t += 0.1) {
    const double z = DepthAtTime(equation, t);
    cast.levels.elapsed.push_back(t);
    cast.levels.depth.push_back(z);
    const double zTrue = DepthAtTime(kHanawa1995Equation, t);
    cast.levels.temperature.push_back(zTrue < 50 ? 24.0 : 24.0 - 0.02 * (zTrue - 50));
  }
  return cast;
}

// An archived XBT of unknown type whose file says nothing of its state.
Cast Archived(const std::vector<double>& depth, int year = 1971) {
  Cast cast;
  cast.meta.wodProbeType = 2;
  cast.meta.time.year = year;
  cast.levels.depth = depth;
  for (const double z : depth) cast.levels.temperature.push_back(z < 60 ? 22.0 : 15.0);
  return cast;
}

std::vector<double> Times(double factor, const std::vector<double>& depth) {
  std::vector<double> out;
  for (const double z : depth) out.push_back(factor * z);
  return out;
}

const std::vector<double> kStandardDepths = {0, 10, 20, 30, 50, 75, 100, 125, 150, 200, 250};

TEST(H95, PutsAnOldEquationDropOnTheNewEquationThroughItsTimes) {
  Cast cast = Drop(41, 1990);
  const std::vector<double> before = cast.levels.depth;
  const CorrectionResult result = CorrectCast(cast, Scheme::kH95);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_EQ(result.timeSource, "each level's elapsed time");
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(cast.levels.depth[i], DepthAtTime(kHanawa1995Equation, cast.levels.elapsed[i]), 1e-9);
    // The same as the exact form over the depth alone.
    EXPECT_NEAR(cast.levels.depth[i], Hanawa1995Exact(before[i]), 1e-9);
  }
  EXPECT_EQ(cast.levels.depthRaw, before);
  EXPECT_EQ(cast.levels.temperatureRaw, cast.levels.temperature);
  EXPECT_GT(result.largestDepthChange, 20.0);  // about 3 % at 750 m
  EXPECT_EQ(result.group, "042 Hanawa et al. (1995)");
  ASSERT_EQ(cast.meta.correction.applied.size(), 1u);
  EXPECT_EQ(cast.meta.correction.applied[0].scheme, "h95");
  EXPECT_EQ(cast.meta.correction.equation, DepthEquation::kOriginal);
}

TEST(H95, WithoutElapsedTimesInvertsTheOriginalEquation) {
  Cast cast = Drop(1, 1980, 60);
  cast.levels.elapsed.clear();
  const std::vector<double> before = cast.levels.depth;
  const CorrectionResult result = CorrectCast(cast, Scheme::kH95);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_TRUE(Has(result.timeSource, "original equation (6.472, -0.00216)"));
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_NEAR(cast.levels.depth[i], Hanawa1995Exact(before[i]), 1e-9);
}

TEST(H95, LinearMultipliesEveryDepth) {
  Cast cast = Drop(221, 1985, 30);
  const std::vector<double> before = cast.levels.depth;
  ASSERT_EQ(CorrectCast(cast, Scheme::kH95Linear).outcome, Outcome::kApplied);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_DOUBLE_EQ(cast.levels.depth[i], 1.0336 * before[i]);
}

TEST(H95, OtherProbesWithANewEquation) {
  // TSK T-5 onto Kizu et al. (2005).
  Cast t5 = Drop(231, 2001, 60);
  CorrectionResult result = CorrectCast(t5, Scheme::kH95);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_NEAR(t5.levels.depth.back(), DepthAtTime(kKizu2005Equation, 60.0), 1e-9);
  EXPECT_EQ(result.group, "Kizu et al. (2005)");
  // Sparton XBT-7 onto the table's second equation (462).
  Cast sparton = Drop(461, 1999, 60);
  result = CorrectCast(sparton, Scheme::kH95);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_NEAR(sparton.levels.depth.back(), DepthAtTime(FindFallRate(462)->Equation(), 60.0), 1e-9);
}

struct Unchanged {
  int probeCode;
  Scheme scheme;
  Outcome outcome;
  const char* reason;
};
constexpr Unchanged kUnchanged[] = {
  {42,  Scheme::kH95,       Outcome::kRefused, "the depths are already on the new equation (042 Sippican T-7: the probe code's equation)"},
  {252, Scheme::kH95Linear, Outcome::kRefused, "the depths are already on the new equation (252 TSK Deep Blue: the probe code's equation)"},
  {11,  Scheme::kH95,       Outcome::kPassed,  "011 Sippican T-5 keeps its own equation: Hanawa et al. (1995) covers the T-4, T-6, T-7 and Deep Blue"},
  {421, Scheme::kH95,       Outcome::kPassed,  "WMO table 1770 has no new equation for 421 Sparton XBT-4"},
  {231, Scheme::kH95Linear, Outcome::kPassed,  "depth x 1.0336 stands for the 6.472 -> 6.691 equations only: 231 TSK T-5 moves onto Kizu et al. (2005) with h95"},
  {61,  Scheme::kCh14,      Outcome::kPassed,  "CH14 has no constants for T-10 (061)"},
  {202, Scheme::kCh14,      Outcome::kPassed,  "CH14 has no constants for TSK T-4/T-6 (202)"},
  {231, Scheme::kCh14,      Outcome::kPassed,  "CH14 has no constants for TSK T-5 (231)"},
  {21,  Scheme::kCh14,      Outcome::kPassed,  "CH14 has no group for 021 Sippican Fast Deep"},
  {71,  Scheme::kCh14,      Outcome::kPassed,  "CH14 has no group for 071 Sippican T-11"},
};

TEST(Corrections, ProbesASchemeDoesNotCoverPassOrAreRefusedWithTheReason) {
  for (const Unchanged& c : kUnchanged) {
    Cast cast = Drop(c.probeCode, 2005, 20);
    const Cast before = cast;
    const CorrectionResult result = CorrectCast(cast, c.scheme);
    EXPECT_EQ(result.outcome, c.outcome) << c.probeCode << " " << SchemeName(c.scheme);
    EXPECT_EQ(result.reason, c.reason) << c.probeCode << " " << SchemeName(c.scheme);
    EXPECT_EQ(cast.levels.depth, before.levels.depth);
    EXPECT_TRUE(cast.levels.depthRaw.empty());
    EXPECT_TRUE(cast.meta.correction.applied.empty());
  }
}

TEST(Corrections, ACorrectionTheCastCarriesIsRefusedByName) {
  Cast cast = Drop(41, 1990, 30);
  ASSERT_EQ(CorrectCast(cast, Scheme::kH95).outcome, Outcome::kApplied);
  const std::vector<double> once = cast.levels.depth;
  for (const Scheme again : {Scheme::kH95, Scheme::kH95Linear}) {
    const CorrectionResult result = CorrectCast(cast, again);
    EXPECT_EQ(result.outcome, Outcome::kRefused);
    EXPECT_TRUE(Has(result.reason, "already corrected by h95: original equation (6.472, -0.00216) -> 042"));
  }
  EXPECT_EQ(cast.levels.depth, once);

  ASSERT_EQ(CorrectCast(cast, Scheme::kCh14).outcome, Outcome::kApplied);
  EXPECT_EQ(CorrectCast(cast, Scheme::kCh14).reason, "already corrected by ch14 (2023)");
  EXPECT_EQ(CorrectCast(cast, Scheme::kH95).reason,
            "already corrected by ch14 (2023), which replaces the fall-rate equation");
  // The raw columns still hold the recorder's depths.
  EXPECT_EQ(cast.levels.depthRaw, Drop(41, 1990, 30).levels.depth);
  ASSERT_EQ(cast.meta.correction.applied.size(), 2u);
  EXPECT_EQ(cast.meta.correction.applied[1].version, "2023");
}

// CH14 starts from each level's time, so a drop corrected by h95 (or its
// linear form) before gets what the raw drop gets: the earlier correction
// is taken back through, never stacked.
TEST(Ch14Casts, EarlierDepthCorrectionsAreTakenBackThroughToTheTime) {
  for (const bool withElapsed : {true, false}) {
    Cast raw = Drop(41, 1978, 80);
    if (!withElapsed) raw.levels.elapsed.clear();
    Cast viaH95 = raw;
    Cast viaLinear = raw;
    ASSERT_EQ(CorrectCast(raw, Scheme::kCh14).outcome, Outcome::kApplied);
    ASSERT_EQ(CorrectCast(viaH95, Scheme::kH95).outcome, Outcome::kApplied);
    ASSERT_EQ(CorrectCast(viaLinear, Scheme::kH95Linear).outcome, Outcome::kApplied);
    const CorrectionResult a = CorrectCast(viaH95, Scheme::kCh14);
    const CorrectionResult b = CorrectCast(viaLinear, Scheme::kCh14);
    ASSERT_EQ(a.outcome, Outcome::kApplied) << a.reason;
    ASSERT_EQ(b.outcome, Outcome::kApplied) << b.reason;
    for (std::size_t i = 0; i < raw.levels.size(); ++i) {
      EXPECT_NEAR(viaH95.levels.depth[i], raw.levels.depth[i], 1e-9) << withElapsed;
      EXPECT_NEAR(viaLinear.levels.depth[i], raw.levels.depth[i], 1e-9) << withElapsed;
    }
  }
}

// A drop recorded on the original equation and the same fall recorded on
// the new one give one corrected profile: the time is the probe's, and the
// group's reference fall rate is the same for both.
TEST(Ch14Casts, OldAndNewEquationRecordingsOfOneFallAgree) {
  Cast old = Drop(51, 2003, 100);
  Cast recent = Drop(52, 2003, 100);
  old.levels.elapsed.clear();
  recent.levels.elapsed.clear();
  ASSERT_EQ(CorrectCast(old, Scheme::kCh14).outcome, Outcome::kApplied);
  ASSERT_EQ(CorrectCast(recent, Scheme::kCh14).outcome, Outcome::kApplied);
  for (std::size_t i = 0; i < old.levels.size(); ++i)
    EXPECT_NEAR(old.levels.depth[i], recent.levels.depth[i], 1e-9);
}

TEST(Ch14Casts, AppliesTheGroupsTermsToEveryLevel) {
  Cast cast = Drop(42, 2011, 110);
  const Cast raw = cast;
  const CorrectionResult result = CorrectCast(cast, Scheme::kCh14);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  ASSERT_TRUE(result.ch14.has_value());
  EXPECT_EQ(result.group, "G1 Sippican T-7/Deep Blue");
  double sum = 0;
  int shallow = 0;
  for (std::size_t i = 0; i < raw.levels.size(); ++i)
    if (raw.levels.depth[i] < 100) sum += raw.levels.temperature[i], ++shallow;
  EXPECT_DOUBLE_EQ(result.ch14->meanTemperature100, sum / shallow);
  const Ch14Terms terms = Ch14TermsFor(1, 2011, result.ch14->meanTemperature100);
  for (std::size_t i = 0; i < raw.levels.size(); ++i) {
    EXPECT_DOUBLE_EQ(cast.levels.depth[i], Ch14Depth(terms, raw.levels.elapsed[i]));
    EXPECT_DOUBLE_EQ(cast.levels.temperature[i], Ch14Temperature(terms, raw.levels.temperature[i]));
  }
  EXPECT_EQ(cast.levels.temperatureRaw, raw.levels.temperature);
  EXPECT_LT(result.largestTemperatureChange, 0.0);  // 2011's G1 probes read warm
  EXPECT_TRUE(Has(cast.meta.correction.applied.back().detail, "G1 Sippican T-7/Deep Blue, year 2011: A "));
}

// Levels near the surface go above it (-Offset at t = 0): they keep the
// depth the formula gives, in step with the raw column, and are counted.
TEST(Ch14Casts, LevelsAboveTheSurfaceKeepTheirDepthAndAreCounted) {
  Cast cast = Drop(42, 2011, 20);
  const CorrectionResult result = CorrectCast(cast, Scheme::kCh14);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_NEAR(cast.levels.depth[0], -result.ch14->offset, 1e-12);
  EXPECT_LT(cast.levels.depth[0], 0.0);
  std::size_t above = 0;
  for (const double z : cast.levels.depth) above += z < 0.0;
  EXPECT_EQ(result.levelsAboveSurface, above);
  EXPECT_GT(above, 1u);
  EXPECT_EQ(cast.levels.depth.size(), cast.levels.depthRaw.size());
}

TEST(Ch14Casts, MeanTemperatureAbove100Metres) {
  // A profile that ends at 47 m takes the mean of what it has, and says so.
  Cast shallow = Drop(42, 2011, 7);
  CorrectionResult result = CorrectCast(shallow, Scheme::kCh14);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_DOUBLE_EQ(result.ch14->meanTemperature100, 24.0);
  EXPECT_TRUE(Has(shallow.meta.correction.applied.back().detail, "the profile ending at 46."));

  // Levels flagged bad are left out of the mean.
  Cast flagged = Drop(42, 2011, 7);
  FlagColumn flags{"temperature", FlagScheme::kWod, FlagSource::kFile, "Temperature_WODflag",
                   std::vector<std::uint8_t>(flagged.levels.size(), 0)};
  flagged.levels.temperature[3] = 99.9;  // as archives hold a rejected level
  flags.values[3] = 4;
  flagged.levels.flags.push_back(flags);
  result = Correct(flagged.meta, flagged.levels, Scheme::kCh14);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_DOUBLE_EQ(result.ch14->meanTemperature100, 24.0);

  // No level above 100 m with a temperature: no T100, no correction.
  Cast deep = Archived({120, 200, 300});
  deep.meta.probeCode = 42;
  result = Correct(deep.meta, deep.levels, Scheme::kCh14);
  EXPECT_EQ(result.outcome, Outcome::kRefused);
  EXPECT_EQ(result.reason, "no level shallower than 100 m holds a good temperature for T100");
}

TEST(Ch14Casts, UnknownProbesTakeTheirGroupFromTheirDeepestLevel) {
  // G4, unknown and shallow: no constants.
  Cast shallow = Archived(kStandardDepths);
  CorrectionResult result = Correct(shallow.meta, shallow.levels, Scheme::kCh14);
  EXPECT_EQ(result.outcome, Outcome::kPassed);
  EXPECT_EQ(result.reason,
            "CH14 has no constants for G4 unknown type, shallow (an XBT of unknown type to 250.0 m)");
  // Deeper than 900 m: the T-5 group, the time from the Hanawa et al. equation.
  Cast deep = Archived({0, 10, 100, 500, 950});
  result = Correct(deep.meta, deep.levels, Scheme::kCh14);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_EQ(result.group, "G6 Sippican T-5");
  EXPECT_TRUE(Has(result.timeSource, "Hanawa et al. (1995) equation (the cast's equation is unknown)"));
}

TEST(Ch14Casts, RefusalsForWhatTheCorrectionNeeds) {
  Cast noYear = Drop(42, -1, 10);
  EXPECT_EQ(Correct(noYear.meta, noYear.levels, Scheme::kCh14).reason, "no launch year");
  Cast unknown = Archived(kStandardDepths);
  unknown.meta.wodProbeType = 4;  // a CTD of WOD
  EXPECT_EQ(Correct(unknown.meta, unknown.levels, Scheme::kCh14).reason,
            "not an XBT (WOD probe type 4)");
  // A correction of a file's own that cannot be taken back through.
  Cast foreign = Drop(41, 1990, 10);
  foreign.levels.elapsed.clear();
  foreign.meta.correction.applied.push_back({"wod-depth-fix-2", "", "WOD's depth fix 2"});
  EXPECT_TRUE(Has(Correct(foreign.meta, foreign.levels, Scheme::kCh14).reason, "carries the correction wod-depth-fix-2"));
  Cast ragged = Drop(41, 1990, 10);
  ragged.levels.temperature.pop_back();
  EXPECT_TRUE(Has(Correct(ragged.meta, ragged.levels, Scheme::kCh14).reason, "the levels do not fit"));
}

// Depths of an archive whose file says nothing: the 0.1 m grid of the
// original equation multiplied by 1.0336, or put through Hanawa et al.
TEST(Inference, RecognisesTheCorrectedFormsOfAnArchive) {
  struct Case {
    const char* what;
    std::vector<double> depth;
    const char* scheme;  // nullptr: no form
  };
  std::vector<double> exact, closed, rounded;
  for (const double z : kStandardDepths) {
    exact.push_back(std::round(Hanawa1995Exact(z) * 1e4) / 1e4);
    closed.push_back(std::round(Hanawa1995ClosedForm(z) * 1e4) / 1e4);
    rounded.push_back(std::round(1.0336 * z * 100) / 100);
  }
  const Case cases[] = {
      {"x 1.0336", Times(1.0336, kStandardDepths), "h95-linear"},
      {"x 1.0336 of decimetres", {0, 1.0336 * 0.3, 1.0336 * 7.4, 1.0336 * 123.9, 1.0336 * 250.1}, "h95-linear"},
      {"x 1.0336 to the centimetre", rounded, "h95-linear"},
      {"exact form", exact, "h95"},
      {"closed form", closed, "h95"},
      {"the grid itself", kStandardDepths, nullptr},
      {"x 1.035", Times(1.035, kStandardDepths), nullptr},
      {"two levels only", {0, 10.336, 20.672}, nullptr},
      {"a recorder's samples", Drop(41, 1990, 5).levels.depth, nullptr},
  };
  for (const Case& c : cases) {
    const auto state = InferState(c.depth);
    if (c.scheme == nullptr) {
      EXPECT_FALSE(state.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(state.has_value()) << c.what;
    EXPECT_TRUE(state->inferred);
    EXPECT_EQ(state->equation, DepthEquation::kOriginal);
    ASSERT_EQ(state->applied.size(), 1u);
    EXPECT_EQ(state->applied[0].scheme, c.scheme) << c.what;
    EXPECT_TRUE(Has(state->basis, "inferred from the depths"));
  }
}

TEST(Inference, H95RefusesAnArchiveWhoseDepthsShowACorrection) {
  Cast cast = Archived(Times(1.0336, kStandardDepths));
  const CorrectionResult result = CorrectCast(cast, Scheme::kH95);
  EXPECT_EQ(result.outcome, Outcome::kRefused);
  EXPECT_EQ(result.reason,
            "already corrected: depth x 1.0336 (inferred), inferred from the depths: every level "
            "within 0.0051 m of 1.0336 x a 0.1 m grid");
  // The cast now says what it was found to carry.
  EXPECT_TRUE(cast.meta.correction.inferred);
  EXPECT_EQ(cast.meta.correction.applied.at(0).scheme, "h95-linear");
}

TEST(Inference, AnArchiveThatShowsNoFormIsTakenAsTheOriginalEquationBefore1996) {
  Cast cast = Archived(kStandardDepths, 1971);
  CorrectionResult result = CorrectCast(cast, Scheme::kH95);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_TRUE(Has(cast.meta.correction.basis, "assumed the original equation"));
  EXPECT_TRUE(cast.meta.correction.inferred);
  for (std::size_t i = 0; i < kStandardDepths.size(); ++i)
    EXPECT_NEAR(cast.levels.depth[i], Hanawa1995Exact(kStandardDepths[i]), 1e-9);

  Cast recent = Archived(kStandardDepths, 1999);
  result = Correct(recent.meta, recent.levels, Scheme::kH95);
  EXPECT_EQ(result.outcome, Outcome::kRefused);
  EXPECT_TRUE(Has(result.reason, "for a drop of 1999, when both equations were in use"));

  Cast deep = Archived({0, 100, 500, 900}, 1980);
  result = Correct(deep.meta, deep.levels, Scheme::kH95);
  EXPECT_EQ(result.outcome, Outcome::kPassed);
  EXPECT_TRUE(Has(result.reason, "reaches 900.0 m, deeper than any probe on the original"));

  Cast notXbt = Archived(kStandardDepths, 1971);
  notXbt.meta.wodProbeType = -1;
  EXPECT_EQ(Correct(notXbt.meta, notXbt.levels, Scheme::kH95).reason,
            "the probe is unknown and not known to be an XBT");
}

TEST(Inference, AProbeCodeTellsTheEquationOfACastThatDoesNotSayIt) {
  Cast cast = Drop(41, 1990, 20);
  cast.meta.correction = {};
  const CorrectionResult result = CorrectCast(cast, Scheme::kH95);
  ASSERT_EQ(result.outcome, Outcome::kApplied) << result.reason;
  EXPECT_EQ(cast.meta.correction.basis,
            "the probe code's equation; the file does not say");
}

TEST(Corrections, SchemesByName) {
  for (const Scheme scheme : {Scheme::kH95, Scheme::kH95Linear, Scheme::kCh14})
    EXPECT_EQ(SchemeNamed(SchemeName(scheme)), scheme);
  EXPECT_FALSE(SchemeNamed("H95").has_value());
  EXPECT_FALSE(SchemeNamed("gr10").has_value());
}

}  // namespace
}  // namespace xbt::corrections
