// The preparation of a drop before it is written, on small drops: a wire
// break's clamped tail that quality control cuts from BATHY and flags in
// BUFR, the refusals and their reasons, the survey profile's facts taken from
// the request where the drop lacks them, the columns a netCDF file adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cast/report_cast.h"
#include "exchange/background_folders.h"
#include "exchange/bathy_drop.h"
#include "exchange/bufr_drop.h"
#include "exchange/netcdf_drop.h"
#include "exchange/survey_drop.h"
#include "formats/bufr/bufr_reader.h"
#include "tests/test_reports.h"

namespace xbt::exchange {
namespace {

using testing::Calendar;

constexpr std::int64_t kCheckedAt = 1700000000;  // November 2023
// Also the index of the first clamped sample, since the good ones are 0 to 599.
constexpr int kGood = 600;

// A Deep Blue drop of 600 samples through a thermocline, then `clamped`
// samples held at the recorder's 35.5 after a wire break.
void FillWireBreakDrop(XbtReport& report, int clamped) {
  report.SetCallSign("ABCD1");
  report.SetDateTime(Calendar(2007, 3, 12, 14, 30));
  report.SetLatitude(-33.51234);
  report.SetLongitude(151.25);
  report.SetInstrumentType(52);
  report.SetRecorderType(6);
  report.SetTypeOfData(1);
  // Falls from about 32 degrees at the first sample through 24 at sample 300 to about 16 at the
  // last, so the clamped 35.5 is a jump of more than 19 degrees.
  for (int i = 0; i < kGood; ++i) report.AddTemperature(24.0f - 8.0f * std::tanh((i - 300) / 60.0f));
  for (int i = 0; i < clamped; ++i) report.AddTemperature(35.5f);
}

// With nothing from the source, quality control has only the drop itself to go by.
std::optional<qc::Background> NoBackground(const XbtReport&) { return std::nullopt; }

TEST(BathyOfDrop, QualityControlCutsTheWireBreakTailAndTellsWhere) {
  XbtReport checked, unchecked;
  FillWireBreakDrop(checked, 80);
  FillWireBreakDrop(unchecked, 80);
  // Read before the call, because BathyOfDrop shortens the report it is given and this sample is
  // then gone.
  const double breakDepth = checked.GetSampleDepth(kGood);
  const BathyMessage cut = BathyOfDrop(checked, false, true, kCheckedAt, NoBackground, "HINT");
  ASSERT_TRUE(cut.refusal.empty()) << cut.refusal;
  EXPECT_TRUE(cut.leftOut.ended);
  // The cut may come somewhat above the break but not below it; the millimetre only absorbs
  // rounding.
  EXPECT_LE(cut.leftOut.endDepth, breakDepth + 1e-3);
  EXPECT_LE(checked.GetSampleCount(), kGood) << "the samples kept";
  // Both reports hold the same samples and only the third argument, quality control, differs, so a
  // difference between the two messages comes from the check.
  const BathyMessage whole = BathyOfDrop(unchecked, false, false, kCheckedAt, NoBackground, "HINT");
  ASSERT_TRUE(whole.refusal.empty()) << whole.refusal;
  EXPECT_FALSE(whole.leftOut.ended);
  ASSERT_FALSE(cut.lines.empty());
  // rfind with position 0 can match only at the start, which makes this a test of the prefix.
  EXPECT_EQ(cut.lines.front().rfind("JJVV", 0), 0u) << cut.lines.front();
  EXPECT_NE(cut.lines, whole.lines) << "the clamped 35.5 never becomes an inflection point";
  for (const std::string& line : cut.lines)
    EXPECT_TRUE(!line.empty() && line.back() != ' ' && line.find('\n') == std::string::npos) << line;
}

TEST(BathyOfDrop, RefusesByEveryMissingPartAndWhenNoLevelIsLeft) {
  XbtReport anonymous;
  FillWireBreakDrop(anonymous, 0);
  anonymous.SetCallSign("");
  const char* const hint = "--call-sign gives one";
  // The caller's hint follows the missing part in parentheses. WhyNoBathyMessage gives the same
  // reason without the leading "no BATHY message: ", so a change of wording touches both
  // expectations.
  EXPECT_EQ(BathyOfDrop(anonymous, false, true, kCheckedAt, NoBackground, hint).refusal,
            "no BATHY message: no call sign (--call-sign gives one)");
  EXPECT_EQ(WhyNoBathyMessage(anonymous, "HINT"), "no call sign (HINT)");

  XbtReport noFallRate;
  FillWireBreakDrop(noFallRate, 0);
  // Without an instrument type there is no fall rate, so no sample has a depth. Quality control is
  // off in the call below, so it cannot be what removed the levels.
  noFallRate.SetInstrumentType(-1);
  const std::string refusal =
      BathyOfDrop(noFallRate, false, false, kCheckedAt, NoBackground, "HINT").refusal;
  EXPECT_EQ(refusal.rfind("no BATHY message", 0), 0u) << refusal;
}

// The GTSPP flags a BUFR message carries for its levels, read back.
std::vector<std::uint8_t> GtsppFlagsOf(const std::vector<std::uint8_t>& message, int& profileFlag) {
  // Decodes the message with the reader and picks the temperature column of the GTSPP scheme. The
  // result is empty when the message does not hold exactly one cast or the cast has no such
  // column.
  std::vector<Cast> casts;
  std::vector<std::string> notes;
  std::string reason;
  EXPECT_TRUE(bufr::CastsOfBufrMessage(message.data(), message.size(), casts, notes, reason))
      << reason;
  if (casts.size() != 1) return {};
  // Set before the columns are searched, so the caller gets the profile flag even when the list of
  // level flags comes back empty; without exactly one cast it keeps its old value.
  profileFlag = casts[0].meta.profileFlag;
  for (const FlagColumn& column : casts[0].levels.flags)
    if (column.variable == "temperature" && column.scheme == FlagScheme::kGtspp)
      return column.values;
  return {};
}

TEST(EncodeBufrDrop, FlagsTheLevelsQualityControlRejectsOrNoneWithoutIt) {
  XbtReport report;
  FillWireBreakDrop(report, 80);
  bufr::BufrEncoder encoder;
  std::vector<std::uint8_t> message;
  std::string reason, noLevels;
  bufr::BufrOptions options;
  options.profileFlag = 3;  // the request's own is replaced
  ASSERT_TRUE(EncodeBufrDrop(encoder, report, nullptr, true, NoBackground, options, message, reason,
                             noLevels))
      << reason;
  EXPECT_EQ(noLevels, "");
  int profileFlag = -1;
  const std::vector<std::uint8_t> flags = GtsppFlagsOf(message, profileFlag);
  // Needed before indexing and back() below; it also shows that one cast was read, so profileFlag
  // no longer holds its initial -1.
  ASSERT_FALSE(flags.empty());
  // Sample 300 is where the temperature falls fastest, about 0.13 degrees a sample; a real
  // gradient must not be taken for a fault.
  EXPECT_EQ(flags[kGood / 2], 1) << "good in the thermocline";
  EXPECT_NE(flags.back(), 1) << "the clamped tail is not good";
  EXPECT_NE(profileFlag, 0);

  ASSERT_TRUE(EncodeBufrDrop(encoder, report, nullptr, false, NoBackground, options, message,
                             reason, noLevels));
  const std::vector<std::uint8_t> unchecked = GtsppFlagsOf(message, profileFlag);
  // Holds for a column filled with kNoFlag and also for no column at all, as none_of is true of an
  // empty list.
  EXPECT_TRUE(std::none_of(unchecked.begin(), unchecked.end(),
                           [](std::uint8_t flag) { return flag != kNoFlag; }));
  EXPECT_EQ(profileFlag, 0) << "unqualified: no quality control";

  // A cast of another source goes from its own levels, the same flags.
  const Cast cast = CastOfReport(report);
  ASSERT_TRUE(EncodeBufrDrop(encoder, report, &cast, true, NoBackground, options, message, reason,
                             noLevels));
  EXPECT_EQ(GtsppFlagsOf(message, profileFlag).back(), flags.back());
}

// Each writer checks a drop against the background the source it is given
// gives (here a sea floor at 100 m under a drop to about 390 m, so that the
// levels below the floor are bad), and asks for it only when it checks.
TEST(WrittenFlags, ComeFromTheBackgroundTheSourceGivesAskedOnlyWhenChecking) {
  XbtReport report;
  FillWireBreakDrop(report, 0);
  qc::Background floor;
  floor.depth = {0, 100, 500};
  floor.temperature = {24.0, 20.0, 10.0};
  floor.salinity = {35.0, 35.0, 35.0};
  // The floor is a range, 90 to 100 m, so levels below 100 m lie under even its deepest estimate.
  floor.seaFloorShallowest = 90;
  floor.seaFloorDeepest = 100;
  int asked = 0;
  // Counts its calls through a reference to asked, so the total covers all three writers.
  const qc::BackgroundSource shallow = [&](const XbtReport&) {
    ++asked;
    return std::optional(floor);
  };
  const Cast cast = CastOfReport(report);

  // The deepest level's automatic flag in a netCDF file, and in BUFR.
  const auto netcdfLast = [&](bool checked, const qc::BackgroundSource& source) {
    // The last level is at about 390 m, far below the floor, so its flag shows whether the
    // background was used.
    return static_cast<int>(AutomaticFlags(cast, report, checked, source).values.back());
  };
  bufr::BufrEncoder encoder;
  const auto bufrLast = [&](bool checked, const qc::BackgroundSource& source) {
    std::vector<std::uint8_t> message;
    std::string reason, noLevels;
    int profileFlag = -1;
    EXPECT_TRUE(EncodeBufrDrop(encoder, report, nullptr, checked, source, {}, message, reason,
                               noLevels))
        << reason;
    const std::vector<std::uint8_t> flags = GtsppFlagsOf(message, profileFlag);
    // -1 stands for no flags read back, which keeps it apart from a flag of 0.
    return flags.empty() ? -1 : static_cast<int>(flags.back());
  };
  // Whether BATHY quality control cut the drop short.
  const auto bathyCut = [&](bool checked, const qc::BackgroundSource& source) {
    // A new drop for each call, since a report cut by one call would already be short for the
    // next.
    XbtReport drop;  // BATHY cuts the report it is given
    FillWireBreakDrop(drop, 0);
    return BathyOfDrop(drop, false, checked, kCheckedAt, source, "HINT").leftOut.ended;
  };

  EXPECT_EQ(netcdfLast(true, NoBackground), 1);
  EXPECT_EQ(netcdfLast(true, shallow), 4);
  EXPECT_EQ(bufrLast(true, NoBackground), 1);
  EXPECT_NE(bufrLast(true, shallow), 1);
  EXPECT_FALSE(bathyCut(true, NoBackground));
  EXPECT_TRUE(bathyCut(true, shallow));
  // Three checked calls were given the counting source, one for each writer; those with
  // NoBackground do not add to it.
  EXPECT_EQ(asked, 3);

  EXPECT_EQ(netcdfLast(false, shallow), 0);
  // Its flag is not looked at; the call is made only for the count below.
  bufrLast(false, shallow);
  EXPECT_FALSE(bathyCut(false, shallow));
  EXPECT_EQ(asked, 3) << "no quality control, no background asked for";
}

TEST(EncodeBufrDrop, SaysWhyARecordsMessageHasNoLevels) {
  XbtReport report;
  FillWireBreakDrop(report, 0);
  report.SetInstrumentType(-1);
  bufr::BufrEncoder encoder;
  std::vector<std::uint8_t> message;
  std::string reason, noLevels;
  // The return value is not tested: what matters is noLevels, which explains a message without
  // levels and is kept apart from reason, the text for a failure.
  EncodeBufrDrop(encoder, report, nullptr, true, NoBackground, {}, message, reason, noLevels);
  EXPECT_EQ(noLevels, "no usable fall rate (instrument type missing): message has no levels");
}

TEST(WhatBufrLacks, NamesEachPartTheTemplateNeeds) {
  Cast whole;
  whole.meta.latitude = -10.0;
  whole.meta.longitude = 20.0;
  whole.meta.time = {2020, 5, 6, 7, 8, 0.0};
  whole.levels.depth = {1.0, 2.0};
  whole.levels.temperature = {20.0, 19.0};
  EXPECT_EQ(WhatBufrLacks(whole), "");
  // Each case starts again from the whole cast, so only the parts changed since then can be named.
  Cast lacking = whole;
  // One missing coordinate is enough to lose the position; the longitude is still 20.
  lacking.meta.latitude = NAN;
  lacking.levels.depth = {NAN, NAN};
  EXPECT_EQ(WhatBufrLacks(lacking), "no position, no level with a depth");
  lacking = whole;
  // The date stays complete, yet a missing hour alone makes the launch time unusable.
  lacking.meta.time.hour = -1;
  EXPECT_EQ(WhatBufrLacks(lacking), "no launch date and time");
}

TEST(BuildSurveyProfile, TakesTheRequestsTimeAndPlaceOnlyWhereTheDropHasNone) {
  XbtReport report;
  FillWireBreakDrop(report, 0);
  SurveyRequest request;
  // Quality control is off, so the outcome depends only on where time and place are taken from.
  request.checked = false;
  request.time = survey::CastTime{2021, 1, 2, 3, 4, 5};
  request.latitude = 10.0;
  request.longitude = 20.0;
  survey::SoundSpeedProfile profile;
  // The report's date goes down to the minute, so the second is handed over separately. The
  // profile must show 42, not the request's 5.
  SurveyOutcome outcome = BuildSurveyProfile({.report = report, .launchSecond = 42}, request,
                                             "T5_1", NoBackground, profile);
  ASSERT_EQ(outcome.refusal, "");
  EXPECT_EQ(profile.name, "T5_1");
  EXPECT_EQ(profile.time.year, 2007);
  EXPECT_EQ(profile.time.second, 42);
  EXPECT_NEAR(profile.latitude, -33.51234, 1e-4);

  XbtReport unplaced;
  FillWireBreakDrop(unplaced, 0);
  // -1 in every part marks the date as missing, which lets the request's 2021 through.
  unplaced.SetDateTime(Calendar(-1, -1, -1, -1, -1));
  unplaced.SetLatitude(kMissingValue);
  unplaced.SetLongitude(kMissingValue);
  outcome = BuildSurveyProfile({.report = unplaced}, request, "T5_2", NoBackground, profile);
  ASSERT_EQ(outcome.refusal, "");
  EXPECT_TRUE(profile.hasTime && profile.hasPosition);
  EXPECT_EQ(profile.time.year, 2021);
  EXPECT_EQ(profile.latitude, 10.0);
}

TEST(BuildSurveyProfile, KeepsTheUsableLevelsAndTheCastsOwnSalinity) {
  XbtReport report;
  FillWireBreakDrop(report, 80);
  Cast cast = CastOfReport(report);
  // 34.25 differs from the request's 30, so the salinity in the profile tells which of the two was
  // used.
  cast.levels.salinity.assign(cast.levels.size(), 34.25);
  survey::SoundSpeedProfile profile;
  SurveyRequest request;
  request.salinity = 30.0;  // for levels without their own: none here
  const SurveyOutcome outcome = BuildSurveyProfile(
      {.report = report, .ownReport = false, .cast = &cast}, request, "d", NoBackground, profile);
  ASSERT_EQ(outcome.refusal, "");
  EXPECT_TRUE(outcome.kept.ended);
  ASSERT_FALSE(profile.levels.empty());
  // The cast has all 680 levels, the clamped tail included, so a shorter profile shows that the
  // tail was left out.
  EXPECT_LT(profile.levels.size(), cast.levels.size());
  // The break depth can be read after the call here: the report is not shortened, unlike in
  // BathyOfDrop.
  EXPECT_LT(profile.levels.back().depth, report.GetSampleDepth(kGood) + 1e-3);
  for (const survey::SoundSpeedLevel& level : profile.levels) EXPECT_EQ(level.salinity, 34.25);
}

TEST(BuildSurveyProfile, RefusesWhatGivesNoProfile) {
  XbtReport levels;
  FillWireBreakDrop(levels, 0);
  levels.SetTypeOfData(4);
  XbtReport noFallRate;
  FillWireBreakDrop(noFallRate, 0);
  noFallRate.SetInstrumentType(-1);
  XbtReport sound;
  FillWireBreakDrop(sound, 0);
  // Extending to the sea floor needs a background to know its depth. With none the profile is
  // refused, and noSeaFloor lets the caller tell this refusal from the others.
  SurveyRequest toFloor;
  toFloor.extendToFloor = true;
  struct Case {
    const XbtReport* report;
    SurveyRequest request;
    const char* refusal;
    bool noSeaFloor;
  };
  // report       request   refusal                                              floor
  const Case cases[] = {
      {&levels,     {},       "no profile: the type of data is not 1, 2 or 3",     false},
      {&noFallRate, {},       "no depths: the probe type has no fall rate",        false},
      {&sound,      toFloor,  "no sea floor known here (no background)",           true},
  };
  for (const Case& c : cases) {
    survey::SoundSpeedProfile profile;
    const SurveyOutcome outcome =
        BuildSurveyProfile({.report = *c.report}, c.request, "d", NoBackground, profile);
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_EQ(outcome.noSeaFloor, c.noSeaFloor) << c.refusal;
  }
}

TEST(AddNetcdfColumns, AddsTheAutomaticFlagsUnlessTheCastHasItsOwnAndNoneAreAsked) {
  XbtReport report;
  FillWireBreakDrop(report, 80);
  const Cast plain = CastOfReport(report);
  Cast flagged = plain;
  // A column that came with the file, every level marked 1, so it cannot be mistaken for the
  // automatic one that ends in 4 or 0.
  flagged.levels.flags.push_back({"temperature", FlagScheme::kIode, FlagSource::kFile, "",
                                  std::vector<std::uint8_t>(plain.levels.size(), 1)});
  struct Case {
    const Cast* cast;
    bool checked;
    std::size_t columns;  // after
    int lastFlag;         // of the column added; -1 none added
  };
  // cast      checked columns last flag
  const Case cases[] = {
      {&plain,   true,   1,      4},
      {&plain,   false,  1,      0},
      {&flagged, true,   2,      4},
      {&flagged, false,  1,      -1},
  };
  for (const Case& c : cases) {
    // Works on a copy, because AddNetcdfColumns changes the cast it is given and the same casts
    // serve several cases.
    Cast cast = *c.cast;
    AddNetcdfColumns(cast, report, c.checked, NoBackground, false, std::nullopt);
    ASSERT_EQ(cast.levels.flags.size(), c.columns) << c.checked;
    // With no column added, back() would be the file's own flags, to which the checks below do not
    // apply.
    if (c.lastFlag < 0) continue;
    const FlagColumn& added = cast.levels.flags.back();
    EXPECT_EQ(added.source, FlagSource::kAutomatic);
    // An unchecked drop still gets a column, with 0 at its levels, while a checked one has 1 in
    // the thermocline.
    EXPECT_EQ(added.values[kGood / 2], c.checked ? 1 : 0);
    EXPECT_EQ(added.values.back(), c.lastFlag);
    EXPECT_TRUE(cast.levels.soundSpeed.empty());
  }
}

TEST(AddNetcdfColumns, SoundSpeedAtTheStatedSalinityElse35) {
  XbtReport report;
  FillWireBreakDrop(report, 0);
  // The copies are taken before any sound speed is added, so the three casts start out equal.
  Cast unstated = CastOfReport(report), at35 = unstated, at30 = unstated;
  AddNetcdfColumns(unstated, report, false, NoBackground, true, std::nullopt);
  AddNetcdfColumns(at35, report, false, NoBackground, true, 35.0);
  AddNetcdfColumns(at30, report, false, NoBackground, true, 30.0);
  ASSERT_EQ(unstated.levels.soundSpeed.size(), unstated.levels.size());
  EXPECT_EQ(unstated.levels.soundSpeed, at35.levels.soundSpeed);
  // Sound travels faster in saltier water, so at the same temperature and depth 30 must give less
  // than 35.
  EXPECT_GT(unstated.levels.soundSpeed[0], at30.levels.soundSpeed[0]);
}

TEST(BackgroundFolders, LoadsEachFolderOnceAndKeepsWhyOneFailed) {
  BackgroundFolders folders;
  // Asking for no background gives null, whereas a folder that cannot be loaded gives an entry
  // with loaded false and a reason.
  EXPECT_EQ(folders.Of(climatology::kNoBackground), nullptr);
  const BackgroundFolder* missing = folders.Of("/nonexistent/climatology");
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->loaded);
  EXPECT_NE(missing->reason, "");
  // The same pointer means that the failed entry was kept and handed out again.
  EXPECT_EQ(folders.Of("/nonexistent/climatology"), missing) << "not tried again";

  // Only the rest needs real climatology files; the checks above have already run without them.
  if (!std::filesystem::exists(XBT_CLIMATOLOGY_DIR)) GTEST_SKIP() << "no " << XBT_CLIMATOLOGY_DIR;
  const BackgroundFolder* debian = folders.Of(XBT_CLIMATOLOGY_DIR);
  ASSERT_TRUE(debian != nullptr && debian->loaded) << (debian ? debian->reason : "");
  XbtReport placed, unplaced;
  FillWireBreakDrop(placed, 0);
  FillWireBreakDrop(unplaced, 0);
  // The longitude is left in place: a missing latitude alone must give no background.
  unplaced.SetLatitude(kMissingValue);
  EXPECT_FALSE(BackgroundOfReport(debian->fields, unplaced));
  // The second asking, remembered, is the first's; another place asks again.
  const std::optional<qc::Background> first = BackgroundOfReport(debian->fields, placed);
  ASSERT_TRUE(first);
  EXPECT_EQ(BackgroundOfReport(debian->fields, placed)->temperature, first->temperature);
  placed.SetLatitude(40.0);
  placed.SetLongitude(-30.0);
  // Read straight from the fields, past anything BackgroundOfReport remembers, to have an
  // independent value for the new place.
  const qc::Background elsewhere = debian->fields.At(placed.GetLatitude(), placed.GetLongitude());
  EXPECT_EQ(BackgroundOfReport(debian->fields, placed)->temperature, elsewhere.temperature);
  // Makes the check above count: were the two places alike, a remembered answer for the old place
  // would pass it too.
  EXPECT_NE(elsewhere.temperature, first->temperature);
}

}  // namespace
}  // namespace xbt::exchange
