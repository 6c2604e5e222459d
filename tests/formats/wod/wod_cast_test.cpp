// What each field of a WOD cast becomes in the cast model, what a reader
// names, and casts written as WOD casts and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/wod/wod_cast.h"
#include "tests/formats/cast_testing.h"
#include "tests/formats/wod/wod_testing.h"

namespace xbt::wod {
namespace {

using testing::EverySection;
using testing::Number;
using testing::OneTemperatureProfile;

// Fills the expected flag columns where a level has no value to flag. Zero would not do there,
// since 0 is a flag value in its own right.
constexpr std::uint8_t kNo = kNoFlag;

// Converts one filled-in cast and compares the result field by field. Version Q is needed: the
// uncertainties and the marks after values checked here are present in Q casts and absent from
// versions C and B.
TEST(CastOfWod, EveryFieldLandsInTheCastModel) {
  std::vector<std::string> notes;
  const Cast cast = CastOfWod(EverySection('Q'), notes);
  // gtest evaluates the streamed message only when the check fails, so front() is not called while
  // notes is empty.
  EXPECT_TRUE(notes.empty()) << notes.front();
  EXPECT_EQ(cast.format, "wod-ascii");
  const CastMetadata& m = cast.meta;
  EXPECT_EQ(m.wodUniqueCast, 12345);
  EXPECT_EQ(m.country, "AU");
  EXPECT_EQ(m.time.year, 2001);
  EXPECT_EQ(m.time.hour, 12);
  EXPECT_EQ(m.time.minute, 30);
  EXPECT_EQ(m.time.second, 0.0);
  // Compared exactly: the packed digits must turn into the very double that the decimal literal
  // gives, with no rounding error left over.
  EXPECT_EQ(m.latitude, -33.85);
  EXPECT_EQ(m.longitude, 151.21);
  EXPECT_EQ(m.cruise, "STOCS85A");
  EXPECT_EQ(m.wodProbeType, 2);
  EXPECT_EQ(m.profileFlag, 0);
  EXPECT_EQ(m.profileFlagScheme, FlagScheme::kWod);
  struct Coded {
    const char* code;
    const char* value;
  };
  // Beside the typed fields, the metadata answer to text keys built from a field's place in the
  // cast: v1.5 is metadata code 5 of variable 1, pi-5006 the investigator for variable -5006,
  // t1.27 code 27 of the first taxon, a bare number a secondary header. Being text, a value keeps
  // its decimals, as 18.00 does.
  const Coded codes[] = {
      {"version", "Q"},      {"cruise", "7"},      {"latitude uncertainty", "0.05"},
      {"station", "ST-7"},   {"pi0", "215"},       {"pi-5006", "217"},
      {"v1.flag", "0"},      {"v1.5", "4"},        {"v2.flag", "3"},
      {"v2.8", "29"},        {"v2.8.mark", "1"},   {"29", "2"},
      {"54", "-1"},          {"96", "3"},          {"b2", "18.00"},
      {"t1.1", "85272"},     {"t1.27", "4.8"},     {"t1.27.flags", "30"},
      {"t2.1", "79118"},
  };
  for (const Coded& c : codes) EXPECT_EQ(CodeValue(m, c.code), c.value) << c.code;
  EXPECT_EQ(CodeValue(m, "t1.1.flags"), "");      // "00" says nothing
  EXPECT_EQ(CodeValue(m, "v1.5.mark"), "");       // IQuOD's plain '0'
  // The latitude has an uncertainty in this cast and the longitude has none, so each must be
  // handled on its own.
  EXPECT_EQ(CodeValue(m, "longitude uncertainty"), "");

  const CastLevels& l = cast.levels;
  // The level missing whole still counts, so level numbers stay those of the file. The check is
  // fatal because the lines below index three rows.
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(CheckColumns(l), "");
  EXPECT_EQ(l.depth[0], 0.0);
  EXPECT_TRUE(std::isnan(l.depth[1]));  // the level missing whole
  EXPECT_EQ(l.depth[2], 25.5);
  // Missing entries are NaN, which is unequal even to itself, so columns go through this helper
  // and not through EXPECT_EQ.
  xbt::testing::ExpectSameColumn(l.temperature, {-1.23, kNoValue, 8.96}, "temperature");
  // Level 3 has a depth and a temperature but no salinity: a single value can be missing without
  // taking its level along.
  xbt::testing::ExpectSameColumn(l.salinity, {30.90, kNoValue, kNoValue}, "salinity");
  xbt::testing::ExpectSameColumn(l.depthUncertainty, {0.0, kNoValue, 0.0016}, "depth uncertainty");
  xbt::testing::ExpectSameColumn(l.temperatureUncertainty, {0.01, kNoValue, kNoValue},
                                 "temperature uncertainty");
  xbt::testing::ExpectSameColumn(l.salinityUncertainty, {kNoValue, kNoValue, kNoValue},
                                 "salinity uncertainty");
  struct Flags {
    const char* variable;
    FlagScheme scheme;
    FlagSource source;
    const char* origin;
    std::vector<std::uint8_t> values;
  };
  // The columns are compared by index, so their order counts: depth, temperature, salinity, and
  // for each the WOD flags before the originator's. An originator's flag of 0 is kept where the
  // level has a value, as in the last row.
  const Flags flags[] = {
      {"depth", FlagScheme::kWod, FlagSource::kAutomatic, "WOD depth flag", {1, kNo, 0}},
      {"depth", FlagScheme::kOriginator, FlagSource::kFile, "originator's depth flag (set 3)",
       {2, kNo, 0}},
      {"temperature", FlagScheme::kWod, FlagSource::kAutomatic, "WOD temperature flag",
       {0, kNo, 0}},
      {"temperature", FlagScheme::kOriginator, FlagSource::kFile,
       "originator's temperature flag (set 3)", {1, kNo, 0}},
      {"salinity", FlagScheme::kWod, FlagSource::kAutomatic, "WOD salinity flag", {3, kNo, kNo}},
      {"salinity", FlagScheme::kOriginator, FlagSource::kFile,
       "originator's salinity flag (set 3)", {0, kNo, kNo}},
  };
  ASSERT_EQ(l.flags.size(), std::size(flags));
  for (std::size_t k = 0; k < std::size(flags); ++k) {
    EXPECT_EQ(l.flags[k].variable, flags[k].variable) << k;
    EXPECT_EQ(l.flags[k].scheme, flags[k].scheme) << k;
    EXPECT_EQ(l.flags[k].source, flags[k].source) << k;
    EXPECT_EQ(l.flags[k].origin, flags[k].origin) << k;
    EXPECT_EQ(l.flags[k].values, flags[k].values) << k;
  }
}

// Variable 1 has its own column in the model, so two of the three variables land in extra. Code 3
// is known by name and units; 77 is not and gets a name made from its code.
TEST(CastOfWod, OtherVariablesAreExtraColumnsUnderTheirCodes) {
  WodCast wod = OneTemperatureProfile();
  wod.variables = {{1, 0, {}}, {3, 0, {}}, {77, 0, {}}};
  // Number takes significant digits, total characters, decimals and the digits themselves: 205
  // with 1 decimal is 20.5, and 675 with 2 decimals is 6.75.
  wod.levels[0].values = {{Number(3, 3, 1, 205), 0, 0, {}}, {Number(3, 3, 2, 675), 4, 0, {}},
                          {Number(1, 1, 0, 7), 0, 0, {}}};
  // Three default values, one for each variable, keep this level as wide as the variable list
  // while leaving it without data.
  wod.levels[1].values = {{}, {}, {}};
  std::vector<std::string> notes;
  const Cast cast = CastOfWod(wod, notes);
  ASSERT_EQ(cast.levels.extra.size(), 2u);
  const ExtraColumn& oxygen = cast.levels.extra[0];
  EXPECT_EQ(oxygen.name, "Oxygen");
  EXPECT_EQ(oxygen.units, "umol/kg");
  EXPECT_EQ(oxygen.code, 3);
  xbt::testing::ExpectSameColumn(oxygen.values, {6.75, kNoValue}, "oxygen");
  EXPECT_TRUE(oxygen.uncertainty.empty());  // WOD13/18 gives none
  EXPECT_EQ(cast.levels.extra[1].name, "variable 77");
  EXPECT_TRUE(cast.levels.salinity.empty());
  const FlagColumn* flags = FindFlags(cast.levels, "Oxygen");
  // Fatal, because the next line dereferences the pointer.
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->values, (std::vector<std::uint8_t>{4, kNo}));
  // No originator's flag set named and none set: no originator's columns.
  EXPECT_EQ(FindFlags(cast.levels, "Oxygen", FlagSource::kFile), nullptr);
}

// Each header is converted from the unit the file uses, while its text stays available under the
// header's code.
TEST(CastOfWod, SecondaryHeadersGiveTheFieldsInSiUnits) {
  WodCast wod = OneTemperatureProfile();
  wod.secondary = {{10, Number(2, 2, 0, 60), '0'},   {21, Number(2, 2, 0, 22), '0'},
                   {22, Number(2, 2, 0, 10), '0'},   {24, Number(3, 3, 1, 185), '0'},
                   {29, Number(1, 1, 0, 2), '0'},    {32, Number(2, 2, 0, 49), '0'},
                   {49, Number(2, 2, 0, 12), '0'}};
  std::vector<std::string> notes;
  const CastMetadata m = CastOfWod(wod, notes).meta;
  EXPECT_EQ(m.waterDepth, 60.0);
  EXPECT_EQ(m.windDirection, 220.0);  // WMO 0877: tens of degrees
  // Knots to m/s is a factor of 1852/3600, so 10 knots give 5.1444..., which has no finite decimal
  // to compare with exactly.
  EXPECT_NEAR(m.windSpeed, 5.14444, 1e-5);
  // 185 with 1 decimal is 18.5 degrees C, and adding 273.15 gives 291.65 K.
  EXPECT_NEAR(m.airTemperature, 291.65, 1e-9);
  EXPECT_EQ(m.wodProbeType, 2);
  EXPECT_EQ(m.recorderCode, 49);
  EXPECT_NEAR(m.shipSpeed, 6.17333, 1e-5);
  EXPECT_EQ(CodeValue(m, "22"), "10");  // and as the file gives them

  // Taken as tens of degrees, 99 would become a direction of 990 degrees; it must come out as
  // missing instead.
  wod.secondary = {{21, Number(2, 2, 0, 99), '0'}};  // 99: variable
  EXPECT_TRUE(std::isnan(CastOfWod(wod, notes).meta.windDirection));
}

// Observed levels are the depths their originator computed: header 54
// names the fix they still need. Standard levels are WOD's interpolation,
// for which 1, 2, 103 and 104 say a corrected equation was used.
TEST(CastOfWod, HeadersThirtyThreeAndFiftyFourGiveTheDepthCorrectionState) {
  struct Case {
    int correction, fix;  // -9: the header is absent
    int profileType;      // 0 observed levels, 1 standard levels
    DepthEquation equation;
    const char* applied;
    const char* basis;
  };
  // Header 54 decides where it names a fix: with 33 = 0 and 54 = 104 the basis cites 54. With 54 =
  // 0 header 33 decides. The same fix 1 leaves applied empty on observed levels and fills it on
  // standard levels, while fix 5 is not among the applied codes even there.
  const Case cases[] = {
      {-9, -9, 0, DepthEquation::kUnknown, "", "WOD cast without secondary headers 33 and 54"},
      {0, -9, 0, DepthEquation::kOriginal, "",
       "WOD secondary header 33 = 0 (the original depth-time equation)"},
      {1, 0, 0, DepthEquation::kHanawa1995, "",
       "WOD secondary header 33 = 1 (a corrected depth-time equation)"},
      {-9, -1, 0, DepthEquation::kUnknown, "",
       "WOD secondary header 54 = -1 (not enough information)"},
      {-9, 1, 0, DepthEquation::kOriginal, "",
       "WOD secondary header 54 = 1 (the depths need a corrected equation)"},
      {-9, 104, 0, DepthEquation::kOriginal, "",
       "WOD secondary header 54 = 104 (the depths need a corrected equation)"},
      {-9, 5, 0, DepthEquation::kOriginal, "",
       "WOD secondary header 54 = 5 (the depths need a corrected equation)"},
      {-9, 1, 1, DepthEquation::kOriginal, "wod-depth-fix-1",
       "WOD secondary header 54 = 1 (fix applied)"},
      {0, 104, 1, DepthEquation::kOriginal, "wod-depth-fix-104",
       "WOD secondary header 54 = 104 (fix applied)"},
      {-9, 5, 1, DepthEquation::kOriginal, "",
       "WOD secondary header 54 = 5 (the depths need a corrected equation)"},
      {7, -9, 0, DepthEquation::kUnknown, "", "WOD secondary header 33 = 7 (no code of the manual)"},
  };
  for (const Case& c : cases) {
    WodCast wod = OneTemperatureProfile();
    wod.profileType = c.profileType;
    // Adds a header unless the value is -9. That marker cannot be -1, which is a real value of
    // header 54 and has a row of its own.
    const auto add = [&](int code, int value) {
      WodNumber number;
      PackNumber(value, number);
      if (value != -9) wod.secondary.push_back({code, number, '0'});
    };
    add(33, c.correction);
    add(54, c.fix);
    std::vector<std::string> notes;
    const CorrectionState state = CastOfWod(wod, notes).meta.correction;
    SCOPED_TRACE(c.basis);
    EXPECT_EQ(state.equation, c.equation);
    EXPECT_EQ(state.basis, c.basis);
    // Holds for the unknown states too: a state read from the headers, or from their absence, does
    // not count as inferred.
    EXPECT_FALSE(state.inferred);
    // Tests the first character, so an empty string in the table means that no correction is
    // expected.
    if (*c.applied) {
      ASSERT_EQ(state.applied.size(), 1u);
      EXPECT_EQ(state.applied[0].scheme, c.applied);
    } else {
      EXPECT_TRUE(state.applied.empty());
    }
    if (c.equation == DepthEquation::kHanawa1995) {
      // The coefficients of depth = A t + B t^2 with t in seconds, so B carries the minus sign:
      // after 10 s the depth is 66.91 - 0.225 = 66.685 m.
      EXPECT_EQ(state.fallRateA, 6.691);
      EXPECT_EQ(state.fallRateB, -0.00225);
    }
  }
}

TEST(CastOfWod, ImpossibleValuesAreKeptAndNamed) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since lambdas without captures convert to it.
    void (*damage)(WodCast&);
    const char* note;  // empty: none
  };
  // Notes count levels from 1, so damage to levels[1] is reported as level 2. Numbers are quoted
  // with the decimals the file gave: 2500 with 2 decimals reads 25.00 h. An impossible temperature
  // is noted while its flag is 0 and passed over once it is flagged.
  const Case cases[] = {
      {"month 14", [](WodCast& w) { w.month = 14; }, "month 14 is out of range"},
      {"30 February", [](WodCast& w) { w.month = 2; w.day = 30; },
       "day 30 is out of range for month 2"},
      {"day 0, which WOD keeps for an unknown day", [](WodCast& w) { w.day = 0; }, ""},
      {"25 h", [](WodCast& w) { w.time = Number(4, 4, 2, 2500); }, "time 25.00 h is out of range"},
      {"latitude 95.2", [](WodCast& w) { w.latitude = Number(3, 3, 1, 952); },
       "latitude 95.2 is out of range"},
      {"longitude 481.119", [](WodCast& w) { w.longitude = Number(6, 6, 3, 481119); },
       "longitude 481.119 is out of range"},
      {"a negative depth", [](WodCast& w) { w.levels[1].depth = Number(1, 2, 0, -5); },
       "level 2: depth -5 m is negative"},
      {"a depth of 15 km", [](WodCast& w) { w.levels[1].depth = Number(5, 5, 0, 15000); },
       "level 2: depth 15000 m is deeper than any ocean"},
      {"99.9 degrees not flagged",
       [](WodCast& w) { w.levels[0].values[0].value = Number(3, 3, 1, 999); },
       "level 1: temperature 99.9 degrees C is impossible in the sea"},
      {"99.9 degrees flagged", [](WodCast& w) {
         w.levels[0].values[0].value = Number(3, 3, 1, 999);
         w.levels[0].values[0].flag = 1;
       }, ""},
  };
  for (const Case& c : cases) {
    WodCast wod = OneTemperatureProfile();
    c.damage(wod);
    std::vector<std::string> notes;
    const Cast cast = CastOfWod(wod, notes);
    if (*c.note) {
      // Exactly one note: the damage must not set off a second complaint about the same cast.
      ASSERT_EQ(notes.size(), 1u) << c.name;
      EXPECT_EQ(notes[0], c.note) << c.name;
    } else {
      EXPECT_TRUE(notes.empty()) << c.name << ": " << notes.front();
    }
  }
  // As the file has them: nothing repaired.
  WodCast wod = OneTemperatureProfile();
  // Two faults at once, to see that both values pass through unchanged beside their notes.
  wod.month = 14;
  wod.longitude = Number(6, 6, 3, 481119);
  std::vector<std::string> notes;
  const Cast cast = CastOfWod(wod, notes);
  EXPECT_EQ(cast.meta.time.month, 14);
  EXPECT_EQ(cast.meta.longitude, 481.119);
}

// All 25 levels are bad: ten get a note each, and an eleventh note counts the other 25 - 10 = 15.
TEST(CastOfWod, LevelNotesStopAtTenAndCountTheRest) {
  WodCast wod = OneTemperatureProfile();
  wod.levels.assign(25, wod.levels[0]);
  for (WodLevel& level : wod.levels) level.values[0].value = Number(3, 3, 1, 999);
  std::vector<std::string> notes;
  CastOfWod(wod, notes);
  ASSERT_EQ(notes.size(), 11u);
  EXPECT_EQ(notes[9], "level 10: temperature 99.9 degrees C is impossible in the sea");
  EXPECT_EQ(notes[10], "and 15 more levels with impossible values");
}

// A WOD cast through the cast model and back gives the same cast.
TEST(WodOfCast, AWodCastComesBackTheSame) {
  // The version has to survive the cast model, which has no typed field for it here but keeps it
  // under the code "version".
  for (const char version : {'C', 'Q'}) {
    SCOPED_TRACE(version);
    std::vector<std::string> notes;
    const Cast first = CastOfWod(EverySection(version), notes);
    WodCast wod;
    std::string reason;
    ASSERT_TRUE(WodOfCast(first, wod, notes, reason)) << reason;
    EXPECT_TRUE(notes.empty()) << notes.front();
    EXPECT_EQ(wod.version, version);
    // The cast also goes through text, so the comparison at the end covers the writer and the
    // parser as well as the two conversions.
    std::string text;
    ASSERT_TRUE(FormatWodCast(wod, text, reason)) << reason;
    WodCast read;
    WodError error;
    ASSERT_TRUE(ParseWodCast(text, read, error)) << error.what;
    // Compares in the cast model, the form in which other code sees a cast.
    xbt::testing::ExpectSameCast(first, CastOfWod(read, notes), "through WOD ASCII");
  }
}

// A cast that came from elsewhere: the fields WOD has a place for come back,
// and what it has none for is named.
TEST(WodOfCast, ACastOfAnotherFormatKeepsWhatWodHoldsAndNamesTheRest) {
  Cast cast;
  cast.format = "record";
  cast.meta.callSign = "VLMJ";
  // WOD holds the time as decimal hours, here 14.5, which has no way to say that the seconds are
  // unknown. They come back as 0.
  cast.meta.time = {2024, 3, 12, 14, 30, kNoValue};
  cast.meta.latitude = -42.90519;
  cast.meta.longitude = 147.33;
  // 5.1 m/s is about 9.9136069 knots, so the value is rounded on its way out and can only be
  // compared within a tolerance.
  cast.meta.windSpeed = 5.1;
  cast.meta.windDirection = 270.0;
  // Written as 18.45 degrees C. Subtracting and adding 273.15 may leave a tiny error, hence the
  // tolerance further down.
  cast.meta.airTemperature = 291.6;
  cast.meta.waterDepth = 4200.0;
  cast.meta.recorderCode = 6;
  cast.meta.wodProbeType = 2;
  cast.meta.correction.equation = DepthEquation::kOriginal;
  // The third level has no depth, so its temperature, sound speed and oxygen have nowhere to go in
  // a WOD cast.
  cast.levels.depth = {0.67, 1.34, kNoValue};
  cast.levels.temperature = {16.93, 16.9, 16.8};
  cast.levels.soundSpeed = {1510.0, 1510.0, 1510.0};
  cast.levels.flags.push_back({"temperature", FlagScheme::kGtspp, FlagSource::kAutomatic, "", {1, 1, 4}});
  // Code -1 means that no WOD code is known. Oxygen is then found by its name and gets code 3;
  // Turbidity is not found and is dropped with a note.
  cast.levels.extra.push_back({"Oxygen", "umol/kg", -1, {200.0, 201.0, 202.0}, {}});
  cast.levels.extra.push_back({"Turbidity", "NTU", -1, {1.0, 1.0, 1.0}, {}});

  WodCast wod;
  std::vector<std::string> notes;
  std::string reason;
  ASSERT_TRUE(WodOfCast(cast, wod, notes, reason)) << reason;
  EXPECT_EQ(wod.version, 'C');
  EXPECT_EQ(wod.country, "99");  // no country: WOD's unknown
  const std::vector<std::string> expected = {
      "Turbidity left out: no WOD variable code",
      "sound speed left out: WOD has no variable for it",
      "temperature flags (gtspp, automatic) left out: not WOD flags",
      "1 levels without a depth written as missing levels, their values left out",
  };
  // Compares whole vectors, so the order of the notes is fixed as well as their wording.
  EXPECT_EQ(notes, expected);
  // Temperature and oxygen. Fatal, because the next line indexes the second one.
  ASSERT_EQ(wod.variables.size(), 2u);
  EXPECT_EQ(wod.variables[1].code, 3);  // oxygen, by its name

  std::string text;
  ASSERT_TRUE(FormatWodCast(wod, text, reason)) << reason;
  WodCast read;
  WodError error;
  ASSERT_TRUE(ParseWodCast(text, read, error)) << error.what;
  // Drops the four notes from writing, so that the check after reading sees new ones alone.
  notes.clear();
  const Cast back = CastOfWod(read, notes);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(back.meta.time.hour, 14);
  EXPECT_EQ(back.meta.time.minute, 30);
  EXPECT_EQ(back.meta.time.second, 0.0);
  // Exact: 4290519 has seven digits, which fit a packed number without rounding.
  EXPECT_EQ(back.meta.latitude, -42.90519);
  EXPECT_EQ(back.meta.longitude, 147.33);
  EXPECT_NEAR(back.meta.windSpeed, 5.1, 1e-6);  // through knots to 7 decimals
  EXPECT_EQ(back.meta.windDirection, 270.0);
  EXPECT_NEAR(back.meta.airTemperature, 291.6, 1e-6);
  EXPECT_EQ(back.meta.waterDepth, 4200.0);
  EXPECT_EQ(back.meta.recorderCode, 6);
  EXPECT_EQ(back.meta.wodProbeType, 2);
  EXPECT_EQ(back.meta.correction.equation, DepthEquation::kOriginal);
  xbt::testing::ExpectSameColumn(back.levels.depth, cast.levels.depth, "depth");
  // The 16.8 is gone together with its level's missing depth, and so is the oxygen of 202.0 below.
  xbt::testing::ExpectSameColumn(back.levels.temperature, {16.93, 16.9, kNoValue}, "temperature");
  xbt::testing::ExpectSameColumn(back.levels.extra.at(0).values, {200.0, 201.0, kNoValue}, "oxygen");
}

TEST(WodOfCast, RefusesWhatAWodCastCannotHold) {
  struct Case {
    const char* name;
    void (*damage)(Cast&);
    const char* reason;
  };
  // The flag must be a single digit because the layout gives it one character. A depth of 1e10
  // needs more than the nine digits a packed number can hold. The one-entry salinity is refused
  // because the cast has two depths.
  const Case cases[] = {
      {"no year", [](Cast& c) { c.meta.time.year = -1; },
       "no date (a WOD cast needs its year and month)"},
      {"no month", [](Cast& c) { c.meta.time.month = -1; },
       "no date (a WOD cast needs its year and month)"},
      {"three-letter country", [](Cast& c) { c.meta.country = "AUS"; },
       "country code \"AUS\" is not 2 characters"},
      {"flag of two digits", [](Cast& c) { c.levels.flags[0].values[0] = 12; },
       "depth flag 12 at level 1 is not one digit"},
      {"depth of ten digits", [](Cast& c) { c.levels.depth[0] = 1e10; },
       "depth 1e+10 does not fit its field"},
      {"columns of other lengths", [](Cast& c) { c.levels.salinity = {35.0}; },
       "salinity has a length other than depth's"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    // Starts from a cast that converts, so the one damaged field is what causes the refusal.
    Cast cast = CastOfWod(OneTemperatureProfile(), notes);
    c.damage(cast);
    WodCast wod;
    std::string reason;
    EXPECT_FALSE(WodOfCast(cast, wod, notes, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

}  // namespace
}  // namespace xbt::wod
