// Casts written to the cruise and archive layouts and read back, field by
// field: a cast of every kind of field the layouts hold, the real MQNC and
// WOD casts, and a drop of our own beside them, which keeps exactly the
// variables it always had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "cast/report_cast.h"
#include "formats/netcdf/netcdf_layout.h"
#include "tests/netcdf/netcdf_testing.h"

namespace xbt::netcdf {
namespace {

using testing::FileRead;
using testing::ReadAll;
using testing::Scratch;
using testing::SharedFile;

// A cast with a value in every field the layouts hold beyond our drops.
Cast EveryField() {
  Cast cast;
  // ExpectSameCast leaves format out, since it names the layout a cast was read from: the archive
  // file comes back as ncei-orthogonal.
  cast.format = "wod-ascii";
  CastMetadata& m = cast.meta;
  m.callSign = "VRDE7";
  m.shipName = "OOCL Houston";
  m.imoNumber = 8008872;
  m.wodUniqueCast = 12345678;
  m.id = "IOSS01-0042";  // longer than profile_id holds
  m.line = "PX02";
  m.cruise = "JM3403";
  m.country = "AU";
  m.latitude = -8.938;
  m.longitude = 131.186;
  m.time = {2023, 7, 16, 18, 47, 12.5};
  m.probeCode = 52;
  m.probeName = "Sippican Deep Blue";
  m.fallRateA = 6.691;
  m.fallRateB = -0.00225;
  m.recorderCode = 72;
  m.launcherType = 2;
  m.probeSerial = 1207856;
  m.wodProbeType = 2;
  m.softwareVersion = 3;
  m.digitization = 1;
  m.windDirection = 270;
  m.windSpeed = 5.14;
  m.airTemperature = 293.15;
  m.waterDepth = 4123;
  m.profileFlag = 1;
  m.profileFlagScheme = FlagScheme::kGtspp;
  m.correction.equation = DepthEquation::kOriginal;
  m.correction.fallRateA = 6.472;
  m.correction.fallRateB = -0.00216;
  // The two corrections leave different parts empty, one the version and one the last text.
  // ExpectSameCast compares scheme and version only, so the last text is not part of the check.
  m.correction.applied = {{"h95-linear", "", "z' = 1.0336 z"}, {"ch14", "2023", ""}};
  m.correction.basis = "WOD secondary header 33 = 1";
  m.codes = {{"29", "2"}, {"33", "1"}, {"DPC$", "04"}};
  m.comments = {"PostDropComments: wire break", "second comment"};
  CastLevels& l = cast.levels;
  // Each column filled here has five values, one a level. The missing ones sit at different
  // levels, temperature's at the third and salinity's at the last, so a gap taken over from
  // another column shows.
  l.depth = {0.67, 1.34, 2.01, 250.5, 477};
  l.temperature = {27.4, 27.402, kNoValue, 12.253, 8.2};
  l.salinity = {34.1, 34.1, 34.2, 34.6, kNoValue};
  l.soundSpeed = {1540.1, 1540.2, kNoValue, 1500.25, 1490};
  l.depthUncertainty = {0.0, 0.0016, 0.004, 5.01, 9.54};
  l.temperatureUncertainty = {0.1, 0.1, 0.1, 0.1, 0.1};
  l.salinityUncertainty = {0.02, 0.02, 0.02, 0.02, 0.02};
  // Depths divided by 1.0336 and rounded, in line with the h95-linear correction above: 250.5 /
  // 1.0336 = 242.357, kept as 242.36.
  l.depthRaw = {0.65, 1.3, 1.94, 242.36, 461.5};
  l.temperatureRaw = {27.5, 27.5, kNoValue, 12.3, 8.25};
  // Oxygen comes with units and uncertainty, pH with neither, so what is absent has to come back
  // empty and not as a column of missing values.
  l.extra = {{"Oxygen", "umol/kg", 3, {250.5, 251, kNoValue, 180.25, 170}, {2, 2, 2, 2, 2}},
             {"pH", "", 11, {8.1, 8.1, 8.05, 7.9, 7.8}, {}}};
  // Four columns belong to temperature and two of those share the IODE scheme, so it takes scheme,
  // source and origin to tell them apart. kNoFlag in the WOD column marks one level without a
  // flag.
  l.flags = {
      {"temperature", FlagScheme::kIode, FlagSource::kExpert, "TEMP_quality_control", {5, 1, 9, 4, 4}},
      {"temperature", FlagScheme::kIode, FlagSource::kAutomatic, kAutomaticFlagsOrigin, {3, 1, 9, 1, 1}},
      {"temperature", FlagScheme::kWod, FlagSource::kFile, "Temperature_WODflag", {0, 0, kNoFlag, 3, 0}},
      {"temperature", FlagScheme::kGtspp, FlagSource::kFile, "globalGtsppQualityFlag", {1, 1, 15, 4, 1}},
      {"depth", FlagScheme::kIquod, FlagSource::kFile, "z_IQUODflag", {0, 1, 0, 0, 2}},
  };
  HistoryEntry edit;
  edit.institution = "CS";
  edit.software = "CSCB";
  edit.version = "1.0";
  edit.date = "20180322";
  edit.action = "HB";
  edit.parameter = "TEMP";
  edit.depth = 250.5;
  edit.previousValue = "12.253";
  edit.flag = 3;
  // The second entry holds nothing but an action: its unset depth, flag and texts must come back
  // unset and not take the values of the first.
  cast.history = {edit, HistoryEntry{}};
  cast.history[1].action = "NG";
  return cast;
}

// The columns of flags, in one order; a cast without levels has none.
using FlagKey = std::tuple<std::string, int, int, std::string, std::vector<std::uint8_t>>;
std::vector<FlagKey> FlagsOf(const Cast& cast) {
  std::vector<FlagKey> keys;
  for (const FlagColumn& c : cast.levels.flags)
    if (!c.values.empty()) keys.emplace_back(c.variable, static_cast<int>(c.scheme), static_cast<int>(c.source), c.origin,
                      c.values);
  // The reader may return the columns in another order, so both sides are sorted. Duplicates are
  // kept, which makes a column that comes back twice show.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// NaN equal to NaN, for columns that hold missing values.
bool SameColumn(const std::vector<double>& a, const std::vector<double>& b) {
  // The sizes are compared first because std::equal with one end iterator reads as many elements
  // of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

// NaN stands for a missing value and is unequal to itself under ==. Otherwise the match is exact,
// with no tolerance: a value that comes back with a rounding tail fails.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Every field the layouts hold, as written and as read back.
void ExpectSameCast(const Cast& written, const Cast& read, const std::string& what) {
  const CastMetadata& a = written.meta;
  const CastMetadata& b = read.meta;
  SCOPED_TRACE(what);
  EXPECT_EQ(b.callSign, a.callSign);
  EXPECT_EQ(b.shipName, a.shipName);
  EXPECT_EQ(b.imoNumber, a.imoNumber);
  EXPECT_EQ(b.wodUniqueCast, a.wodUniqueCast);
  EXPECT_EQ(b.uniqueTag, a.uniqueTag);
  EXPECT_EQ(b.id, a.id);
  EXPECT_EQ(b.line, a.line);
  EXPECT_EQ(b.cruise, a.cruise);
  EXPECT_EQ(b.country, a.country);
  EXPECT_TRUE(Same(b.latitude, a.latitude)) << b.latitude;
  EXPECT_TRUE(Same(b.longitude, a.longitude)) << b.longitude;
  // Compared as seconds, not field by field; two times without a value are equal as empty
  // optionals.
  EXPECT_EQ(EpochSeconds(b.time), EpochSeconds(a.time));
  EXPECT_EQ(b.probeCode, a.probeCode);
  EXPECT_EQ(b.probeName, a.probeName);
  EXPECT_TRUE(Same(b.fallRateA, a.fallRateA)) << b.fallRateA;
  EXPECT_TRUE(Same(b.fallRateB, a.fallRateB)) << b.fallRateB;
  EXPECT_EQ(b.recorderCode, a.recorderCode);
  EXPECT_EQ(b.launcherType, a.launcherType);
  EXPECT_EQ(b.probeSerial, a.probeSerial);
  EXPECT_EQ(b.wodProbeType, a.wodProbeType);
  EXPECT_EQ(b.softwareVersion, a.softwareVersion);
  EXPECT_EQ(b.digitization, a.digitization);
  // The first pair names its type, and the braced ones after it take theirs from it. In each, x is
  // the written value and y the one read back.
  for (const auto& [x, y] : {std::pair{a.windDirection, b.windDirection}, {a.windSpeed, b.windSpeed},
                             {a.airTemperature, b.airTemperature}, {a.waterDepth, b.waterDepth},
                             {a.currentSpeed, b.currentSpeed}, {a.shipSpeed, b.shipSpeed}})
    EXPECT_TRUE(Same(x, y)) << x << " " << y;
  EXPECT_EQ(b.typeOfData, a.typeOfData);
  EXPECT_EQ(b.profileFlag, a.profileFlag);
  // Without a profile flag the scheme says nothing, so it may come back different.
  if (a.profileFlag >= 0) {
    EXPECT_EQ(b.profileFlagScheme, a.profileFlagScheme);
  }
  EXPECT_EQ(b.correction.equation, a.correction.equation);
  EXPECT_TRUE(Same(b.correction.fallRateA, a.correction.fallRateA));
  EXPECT_TRUE(Same(b.correction.fallRateB, a.correction.fallRateB));
  EXPECT_EQ(b.correction.applied.size(), a.correction.applied.size());
  // The size check above does not stop the function, so the loop runs to the shorter of the two
  // lists.
  for (std::size_t i = 0; i < std::min(a.correction.applied.size(), b.correction.applied.size()); ++i) {
    EXPECT_EQ(b.correction.applied[i].scheme, a.correction.applied[i].scheme);
    EXPECT_EQ(b.correction.applied[i].version, a.correction.applied[i].version);
  }
  EXPECT_EQ(b.correction.basis, a.correction.basis);
  EXPECT_EQ(b.correction.inferred, a.correction.inferred);
  // ASSERT leaves this function only: the caller goes on, and the comparisons below are left out
  // for this cast. It keeps the indexing in range.
  ASSERT_EQ(b.codes.size(), a.codes.size());
  for (std::size_t i = 0; i < a.codes.size(); ++i) {
    EXPECT_EQ(b.codes[i].code, a.codes[i].code);
    EXPECT_EQ(b.codes[i].value, a.codes[i].value);
  }
  EXPECT_EQ(b.comments, a.comments);
  ASSERT_EQ(read.history.size(), written.history.size());
  for (std::size_t i = 0; i < written.history.size(); ++i) {
    const HistoryEntry& x = written.history[i];
    const HistoryEntry& y = read.history[i];
    // depth stands apart from the tied fields because it can be NaN, which the tuple comparison
    // would call unequal.
    EXPECT_EQ(std::tie(y.institution, y.software, y.version, y.date, y.action, y.parameter,
                       y.previousValue, y.flag),
              std::tie(x.institution, x.software, x.version, x.date, x.action, x.parameter,
                       x.previousValue, x.flag));
    EXPECT_TRUE(Same(y.depth, x.depth));
  }
  const CastLevels& l = written.levels;
  const CastLevels& r = read.levels;
  EXPECT_TRUE(SameColumn(r.depth, l.depth));
  EXPECT_TRUE(SameColumn(r.temperature, l.temperature));
  EXPECT_TRUE(SameColumn(r.salinity, l.salinity));
  EXPECT_TRUE(SameColumn(r.soundSpeed, l.soundSpeed));
  EXPECT_TRUE(SameColumn(r.depthUncertainty, l.depthUncertainty));
  EXPECT_TRUE(SameColumn(r.temperatureUncertainty, l.temperatureUncertainty));
  EXPECT_TRUE(SameColumn(r.salinityUncertainty, l.salinityUncertainty));
  EXPECT_TRUE(SameColumn(r.depthRaw, l.depthRaw));
  EXPECT_TRUE(SameColumn(r.temperatureRaw, l.temperatureRaw));
  EXPECT_EQ(FlagsOf(read), FlagsOf(written));
  // Variables of the source's own, where a level has a value.
  std::vector<const ExtraColumn*> extras;
  // A column with no value present, as in a cast without levels, is not expected back. The others
  // keep their order, as they are compared by index.
  for (const ExtraColumn& extra : l.extra)
    if (std::any_of(extra.values.begin(), extra.values.end(), [](double v) { return !std::isnan(v); }))
      extras.push_back(&extra);
  ASSERT_EQ(r.extra.size(), extras.size());
  for (std::size_t i = 0; i < extras.size(); ++i) {
    EXPECT_EQ(r.extra[i].name, extras[i]->name);
    EXPECT_EQ(r.extra[i].units, extras[i]->units);
    EXPECT_EQ(r.extra[i].code, extras[i]->code);
    EXPECT_TRUE(SameColumn(r.extra[i].values, extras[i]->values));
    EXPECT_TRUE(SameColumn(r.extra[i].uncertainty, extras[i]->uncertainty));
  }
}

// A drop of our own recorder, with our automatic flags.
Cast OurDrop(XbtReport& report) {
  // The caller owns the report and keeps it, because CruiseWriter::Add is given it beside the cast
  // and its packed bytes are compared later.
  report.SetCallSign("ABCD1");
  report.SetShipName("TEST SHIP");
  report.SetLatitude(-33.51234);
  report.SetLongitude(151.25);
  CalendarTime when{};
  // Read as the fields of C's struct tm, years count from 1900 and months from 0: 107 and 2 are
  // March 2007.
  when.tm_year = 107;
  when.tm_mon = 2;
  when.tm_mday = 12;
  when.tm_hour = 14;
  when.tm_min = 30;
  report.SetDateTime(when);
  report.SetInstrumentType(52);
  report.SetRecorderType(6);
  report.SetTypeOfData(1);
  // Forty samples from 24.0 down to 22.05 in steps of 0.05; the count comes back as the size of
  // levels.elapsed.
  for (int i = 0; i < 40; ++i) report.AddTemperature(24.0f - 0.05f * static_cast<float>(i));
  bool ok = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&ok));
  return CastOfDrop(report, LevelsOf(report));
}

TEST(CastRoundTrip, EveryFieldComesBackFromACruiseBetweenDropsOfOurOwn) {
  const Scratch dir;
  const std::string path = dir.Path("cruise.nc");
  XbtReport first, last;
  const Cast before = OurDrop(first);
  const Cast after = OurDrop(last);
  const Cast cast = EveryField();
  CruiseWriter writer;
  std::string reason;
  std::vector<std::string> notes;
  ASSERT_TRUE(writer.Open(path, {"test", "2024-01-01T00:00:00Z"}, reason, true)) << reason;
  ASSERT_TRUE(writer.Add(before, &first, reason)) << reason;
  // The middle cast has no report behind it, hence nullptr, and stands between two drops so that
  // values carried from one row to the next would show on either side.
  ASSERT_TRUE(writer.Add(cast, nullptr, reason, &notes)) << reason;
  ASSERT_TRUE(writer.Add(after, &last, reason)) << reason;
  ASSERT_TRUE(writer.Finish(reason)) << reason;
  // profile_id takes IOSS01-0, the first 8 characters, yet ExpectSameCast compares id with the
  // whole IOSS01-0042, so the full id has to be in the file as well.
  EXPECT_EQ(notes, std::vector<std::string>{"profile id \"IOSS01-0042\" cut to 8 characters"});

  const FileRead read = ReadAll(path);
  ASSERT_TRUE(read.outcome.ok) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), 3u);
  ExpectSameCast(cast, read.casts[1], "the cast of every field");
  for (std::size_t i : {0u, 2u}) {
    ExpectSameCast(i == 0 ? before : after, read.casts[i], "a drop of our own");
    EXPECT_EQ(read.casts[i].levels.elapsed.size(), 40u);  // samples, a tenth of a second apart
  }
  EXPECT_TRUE(read.notes.empty()) << read.AllNotes();
  // A drop of our own reads back as its record: the same bytes.
  XbtReport again;
  std::vector<std::string> said;
  ReportOfNetcdfCast(read.casts[0], again, said);
  // Both records are packed with the same argument. The vectors made from them compare length and
  // bytes together, so a shorter record fails instead of being read past its end.
  const PackedReport a = first.Pack(1), b = again.Pack(1);
  EXPECT_EQ(std::vector<std::uint8_t>(a.bytes, a.bytes + a.length),
            std::vector<std::uint8_t>(b.bytes, b.bytes + b.length));
}

TEST(CastRoundTrip, EveryFieldComesBackFromAnArchiveFile) {
  const Scratch dir;
  const std::string path = dir.Path("archive.nc");
  const Cast cast = EveryField();
  std::string reason;
  ASSERT_TRUE(WriteNceiProfile(path, cast, nullptr, {"test", "2024-01-01T00:00:00Z"}, reason)) << reason;
  const FileRead read = ReadAll(path);
  ASSERT_TRUE(read.outcome.ok) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), 1u);
  EXPECT_EQ(read.casts[0].format, "ncei-orthogonal");
  ExpectSameCast(cast, read.casts[0], "the archive file");
  // The name is made of the call sign and the time to whole seconds: the 12.5 seconds show as 12.
  EXPECT_EQ(NceiFileName(cast), "XBT_VRDE7_20230716T184712Z.nc");
}

TEST(CastRoundTrip, RealMqncAndWodCastsComeBackWithTheirFlagsHistoryAndCodes) {
  const std::string mqnc = SharedFile("xbt/mqnc_imos/aodn__CSIROXBT2018_89_00_97_78ed.nc");
  const std::string wod = SharedFile("wod/wodpy__ocldb1570984477.6279_OSD.nc");
  if (mqnc.empty() || wod.empty()) GTEST_SKIP() << "no MQNC or WOD files in the shared folder";
  const Scratch dir;
  const std::string path = dir.Path("cruise.nc");
  std::vector<Cast> written = ReadAll(mqnc).casts;
  // The loop may move the casts out of a temporary: its range is a member of the FileRead, which
  // keeps the whole object alive until the loop ends.
  for (Cast& cast : ReadAll(wod).casts) written.push_back(std::move(cast));
  CruiseWriter writer;
  std::string reason;
  ASSERT_TRUE(writer.Open(path, {"test", ""}, reason)) << reason;
  std::vector<std::string> notes;
  for (const Cast& cast : written) ASSERT_TRUE(writer.Add(cast, nullptr, reason, &notes)) << reason;
  ASSERT_TRUE(writer.Finish(reason)) << reason;
  const FileRead read = ReadAll(path);
  ASSERT_TRUE(read.outcome.ok) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), written.size());
  // What the layout cannot hold as the casts have it, each named: ship
  // names past 30 characters, water depths between whole metres.
  std::size_t cut = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    Cast expected = written[i];
    if (expected.meta.shipName.size() > 30) {
      // A cut can end on a space, and spaces at the end do not come back, so they are taken off
      // here as well.
      expected.meta.shipName.resize(30);
      while (expected.meta.shipName.back() == ' ') expected.meta.shipName.pop_back();
      ++cut;
    }
    const double depth = expected.meta.waterDepth;
    // isfinite keeps an absent depth out: NaN differs from its own rounding and would be counted
    // as cut.
    if (std::isfinite(depth) && depth != std::round(depth)) {
      expected.meta.waterDepth = std::round(expected.meta.waterDepth);
      ++cut;
    }
    ExpectSameCast(expected, read.casts[i], "cast " + std::to_string(i + 1));
  }
  // One note for each change and no other: a cast with both a long name and a fractional depth
  // counts twice.
  EXPECT_EQ(notes.size(), cut);
}

}  // namespace
}  // namespace xbt::netcdf
