// The real netCDF files of the shared folder, read in place, against the
// values the projects that published them assert: IMOS's conversion of the
// CSIRO MQNC drops, python-aodndata's FV01 file, wodpy's WOD collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "tests/netcdf/netcdf_testing.h"

namespace xbt::netcdf {
namespace {

using testing::FileRead;
using testing::ReadAll;
using testing::SharedFile;

// Tallies levels by flag value. A flag that does not occur gets no key, so comparing the map with
// an expected one also fails on a flag that should not be there.
std::map<int, int> Counts(const FlagColumn& column) {
  std::map<int, int> counts;
  for (std::uint8_t flag : column.values) ++counts[flag];
  return counts;
}

double Deepest(const Cast& cast) {
  // The cast needs at least one level: on an empty column max_element returns end(), which must
  // not be dereferenced.
  return *std::max_element(cast.levels.depth.begin(), cast.levels.depth.end());
}

double Warmest(const Cast& cast) {
  // Missing temperatures are NaN and are passed over; a cast with none but missing ones gives
  // -INFINITY.
  double warmest = -INFINITY;
  for (double t : cast.levels.temperature)
    if (!std::isnan(t)) warmest = std::max(warmest, t);
  return warmest;
}

TEST(RealMqnc, TheEditedDropsHoldWhatTheirConversionAsserts) {
  struct Expected {
    const char* file;
    const char* id;
    const char* callSign;
    const char* line;
    std::size_t levels;
    double deepest;
    double latitude, longitude;
    int year, month, day, hour, minute;
    std::map<int, int> flags;  // ProfQP digit: levels
    std::size_t history;
    const char* crc;
  };
  // In each row the flag counts add up to the levels: 5 + 1217 + 129 + 281 = 1632 in the last. The
  // first two are one drop edited and raw, with the same CRC$, and the raw one has only flag 0 and
  // no history.
  const Expected cases[] = {
      // IMOS's tests: 1747 levels, sum of TEMP flags 5763 = 410 x 1 + 1332 x 4 + 5 x 5,
      // LATITUDE -34.124, LONGITUDE 151.498, deepest 1100.25, max TEMP 25.131.
      {"xbt/mqnc_imos/aodn__CSIROXBT2018_89_00_97_78ed.nc", "89009778", "OWKF2", "PX34", 1747,
       1100.25, -34.12468, 151.49817, 2018, 3, 14, 9, 14, {{1, 410}, {4, 1332}, {5, 5}}, 9,
       "cf28aeed"},
      {"xbt/mqnc_imos/aodn__CSIROXBT2018_89_00_97_78raw.nc", "89009778", "OWKF2", "PX34", 1747,
       1100.25, -34.12468, 151.49817, 2018, 3, 14, 9, 14, {{0, 1747}}, 0, "cf28aeed"},
      {"xbt/mqnc_imos/aodn__CSIROXBT2018_other_86ed.nc", "157786", "9V8218", "IX01", 1632, 1032.04,
       -7.95, 105.55, 2019, 5, 19, 2, 49, {{5, 5}, {2, 1217}, {3, 129}, {4, 281}}, 12, "7cef99f1"},
  };
  for (const Expected& e : cases) {
    const std::string path = SharedFile(e.file);
    // A skip leaves the whole test, so one absent file also keeps the cases after it from running.
    if (path.empty()) GTEST_SKIP() << e.file << " is not in the shared folder";
    const FileRead read = ReadAll(path);
    ASSERT_TRUE(read.outcome.ok) << e.file << ": " << read.outcome.reason;
    ASSERT_EQ(read.casts.size(), 1u) << e.file;
    const Cast& cast = read.casts[0];
    const CastMetadata& m = cast.meta;
    EXPECT_EQ(cast.format, "mqnc");
    EXPECT_EQ(m.id, e.id) << e.file;
    EXPECT_EQ(m.callSign, e.callSign) << e.file;
    EXPECT_EQ(m.line, e.line) << e.file;
    EXPECT_EQ(m.probeCode, 52) << e.file;
    EXPECT_EQ(m.recorderCode, 72) << e.file;
    EXPECT_EQ(cast.levels.size(), e.levels) << e.file;
    EXPECT_DOUBLE_EQ(Deepest(cast), e.deepest) << e.file;
    EXPECT_DOUBLE_EQ(m.latitude, e.latitude) << e.file;
    EXPECT_DOUBLE_EQ(m.longitude, e.longitude) << e.file;
    EXPECT_EQ(std::vector<int>({m.time.year, m.time.month, m.time.day, m.time.hour, m.time.minute}),
              std::vector<int>({e.year, e.month, e.day, e.hour, e.minute}))
        << e.file;
    EXPECT_EQ(m.time.second, 0.0) << e.file;
    // A cast can hold several temperature columns, so the source is asked for as well: these have
    // to be the expert's flags from ProfQP.
    const FlagColumn* flags = FindFlags(cast.levels, "temperature", FlagSource::kExpert);
    ASSERT_NE(flags, nullptr) << e.file;
    EXPECT_EQ(flags->scheme, FlagScheme::kMqnc);
    EXPECT_EQ(flags->origin, "ProfQP");
    EXPECT_EQ(Counts(*flags), e.flags) << e.file;
    EXPECT_EQ(cast.history.size(), e.history) << e.file;
    EXPECT_EQ(CodeValue(m, "CRC$"), e.crc) << e.file;
    EXPECT_EQ(m.correction.equation, DepthEquation::kHanawa1995) << e.file;
    EXPECT_TRUE(read.notes.empty()) << read.AllNotes();
  }
}

TEST(RealMqnc, TheEditedDropKeepsTheExpertsThousandthsHistoryAndCodes) {
  const std::string path = SharedFile("xbt/mqnc_imos/aodn__CSIROXBT2018_89_00_97_78ed.nc");
  if (path.empty()) GTEST_SKIP() << "no MQNC files in the shared folder";
  // The cast is copied out because the FileRead is a temporary that ends with this line; a
  // reference to its element would dangle. at() throws if the file gave no cast.
  const Cast cast = ReadAll(path).casts.at(0);
  // The expert removed the first five levels (99.99 in the file, flag 5).
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(cast.levels.temperature[i])) << i;
  // The first level the expert kept is also the warmest. The comparison is exact, so a thousandth
  // lost or a tail added by float storage fails it.
  EXPECT_EQ(cast.levels.temperature[5], 25.131);
  EXPECT_EQ(Warmest(cast), 25.131);
  EXPECT_EQ(cast.levels.depth[0], 0.67);
  // IMOS: calibration SCALE 0.99931, OFFSET -8.1, launch height 30.
  EXPECT_EQ(CodeValue(cast.meta, "SCAL"), "0.99931");
  EXPECT_EQ(CodeValue(cast.meta, "OFFS"), "-8.1");
  // Codes are compared as text: 30.0 keeps its decimal, and 30 would fail.
  EXPECT_EQ(CodeValue(cast.meta, "HTL$"), "30.0");
  // The index relies on the nine entries the test above asserts for this file; operator[] checks
  // nothing itself.
  const HistoryEntry& hitBottom = cast.history[6];
  EXPECT_EQ(hitBottom.institution, "CS");
  EXPECT_EQ(hitBottom.software, "CSCB");
  EXPECT_EQ(hitBottom.date, "20180322");
  EXPECT_EQ(hitBottom.action, "HB");
  EXPECT_EQ(hitBottom.parameter, "TEMP");
  EXPECT_DOUBLE_EQ(hitBottom.depth, 274.45);
  // The previous value is text, which lets one field serve a temperature here and a latitude in
  // the last entry.
  EXPECT_EQ(hitBottom.previousValue, "12.253");
  EXPECT_EQ(hitBottom.flag, 3);
  EXPECT_EQ(cast.history.back().parameter, "LATI");
  // The value before the edit; the latitude of the cast itself is asserted above as -34.12468.
  EXPECT_EQ(cast.history.back().previousValue, "-34.1");
  ASSERT_EQ(cast.meta.comments.size(), 1u);
  EXPECT_EQ(cast.meta.comments[0], "PostDropComments: QC: QCed profile length is very short");
  const FlagColumn* depthFlags = FindFlags(cast.levels, "depth");
  ASSERT_NE(depthFlags, nullptr);
  EXPECT_EQ(Counts(*depthFlags), (std::map<int, int>{{0, 1747}}));  // IMOS: sum(DEPTH_QC) = 0
}

TEST(RealMqnc, TheKeysIndexIsNoDrop) {
  const std::string path = SharedFile("xbt/mqnc_imos/aodn__CSIROXBT2018_keys.nc");
  if (path.empty()) GTEST_SKIP() << "no MQNC files in the shared folder";
  const FileRead read = ReadAll(path);
  // Refusal is the right result here, and the reason is checked too, so that a file refused for
  // some other cause does not pass.
  EXPECT_FALSE(read.outcome.ok);
  EXPECT_NE(read.outcome.reason.find("no known layout"), std::string::npos) << read.outcome.reason;
}

TEST(RealImos, TheDelayedModeProfileHoldsWhatItsPublisherAsserts) {
  const std::string path =
      SharedFile("xbt/imos_fv01/aodn__IMOS_SOOP-XBT_T_20160106T110100Z_PX02_FV01_ID-150739.nc");
  if (path.empty()) GTEST_SKIP() << "no IMOS file in the shared folder";
  const FileRead read = ReadAll(path);
  ASSERT_TRUE(read.outcome.ok) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), 1u);
  const Cast& cast = read.casts[0];
  const CastMetadata& m = cast.meta;
  EXPECT_EQ(cast.format, "imos-fv01");
  EXPECT_EQ(cast.levels.size(), 1577u);
  EXPECT_EQ(cast.levels.depth.front(), 0.67);
  EXPECT_EQ(cast.levels.depth.back(), 999.21);
  const FlagColumn* flags = FindFlags(cast.levels, "temperature", FlagSource::kExpert);
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->scheme, FlagScheme::kIode);
  EXPECT_EQ(flags->origin, "TEMP_quality_control");
  // 721 + 851 + 5 = 1577, the count of levels, so each level carries a flag and none other than 2,
  // 4 and 5.
  EXPECT_EQ(Counts(*flags), (std::map<int, int>{{2, 721}, {4, 851}, {5, 5}}));
  EXPECT_EQ(m.latitude, -6.283333);
  EXPECT_EQ(m.longitude, 116.6167);
  EXPECT_EQ(std::vector<int>({m.time.year, m.time.month, m.time.day, m.time.hour, m.time.minute}),
            std::vector<int>({2016, 1, 6, 11, 1}));
  // Not compared exactly because a time counted in days cannot hold 11:01 exactly: 661/1440 is no
  // finite binary fraction.
  EXPECT_NEAR(m.time.second, 0.0, 0.001);
  EXPECT_EQ(m.probeCode, 52);
  EXPECT_EQ(m.recorderCode, 71);
  EXPECT_EQ(m.id, "150739");
  EXPECT_EQ(m.callSign, "VRDU8");
  EXPECT_EQ(m.shipName, "OOCL-Panama");
  EXPECT_EQ(m.line, "PX02");
  EXPECT_EQ(m.probeSerial, 1243954);
  EXPECT_EQ(CodeValue(m, "XBT_calibration_SCALE"), "0.996");
  EXPECT_EQ(CodeValue(m, "circular_redundancy_code"), "c1d08413");
  // The history text of the global attribute, one entry a line.
  ASSERT_EQ(cast.history.size(), 19u);
  EXPECT_EQ(cast.history[0].date, "20160418");
  EXPECT_EQ(cast.history[0].software, "CSIRO QC Cookbook");
  EXPECT_EQ(cast.history[0].version, "1.0");
  EXPECT_EQ(cast.history[0].previousValue, "30.203");
  EXPECT_EQ(cast.history.back().action, "NG");
  EXPECT_DOUBLE_EQ(cast.history.back().depth, 474.54);
  EXPECT_TRUE(cast.levels.depthRaw.empty());  // this older file has no raw levels
  EXPECT_TRUE(read.notes.empty()) << read.AllNotes();
}

TEST(RealWod, TheCollectionOfWodpyHoldsItsCasts) {
  const std::string path = SharedFile("wod/wodpy__ocldb1570984477.6279_OSD.nc");
  if (path.empty()) GTEST_SKIP() << "no WOD netCDF file in the shared folder";
  const FileRead read = ReadAll(path);
  ASSERT_TRUE(read.outcome.ok) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), 105u);
  std::size_t levels = 0;
  // Summed over the casts, because a row size read wrongly would leave levels over or run past
  // them.
  for (const Cast& cast : read.casts) levels += cast.levels.size();
  EXPECT_EQ(levels, 666u);  // the length of z_obs
  // wodpy's tests/netcdf_test.py, cast index 55.
  const Cast& cast = read.casts[55];
  const CastMetadata& m = cast.meta;
  EXPECT_EQ(cast.format, "wod-ragged");
  EXPECT_EQ(m.wodUniqueCast, 67064);
  EXPECT_NEAR(m.latitude, 61.93, 0.01);
  EXPECT_NEAR(m.longitude, -172.27, 0.01);
  // 7 goes with the dataset text checked at the end of this test, as 2 goes with XBT in the single
  // cast of layouts_test.cpp.
  EXPECT_EQ(m.wodProbeType, 7);
  EXPECT_EQ(cast.levels.depth, (std::vector<double>{0, 10, 25, 50}));
  EXPECT_EQ(cast.levels.temperature, (std::vector<double>{8.96, 8.95, 0.90, -1.23}));
  const FlagColumn* iquod = FindFlags(cast.levels, "temperature");
  ASSERT_NE(iquod, nullptr);
  EXPECT_EQ(iquod->scheme, FlagScheme::kIquod);
  EXPECT_EQ(iquod->origin, "Temperature_IQUODflag");
  EXPECT_EQ(iquod->values, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // Looks at each column and not only temperature's: here the flags are to be IQuOD ones, with
  // none labelled as WOD's own.
  for (const FlagColumn& column : cast.levels.flags) EXPECT_NE(column.scheme, FlagScheme::kWod);
  const std::optional<double> when = EpochSeconds(m.time);
  ASSERT_TRUE(when.has_value());
  CastTime expected{1934, 8, 7, 10, 22, 12.0};
  // 10:22:12 is 10.37 hours, and 18 seconds are 0.005 hour, half a step of a time given to
  // hundredths of an hour; the tolerance takes in that rounding.
  EXPECT_NEAR(*when, *EpochSeconds(expected), 18.0);
  // Salinity beside the temperature, other variables kept by name.
  EXPECT_EQ(cast.levels.salinity, (std::vector<double>{30.9, 30.9, 31.91, 32.41}));
  // Searched by name, so the test does not depend on the order of the extra columns; the ASSERT
  // guards the dereference below.
  const auto oxygen = std::find_if(cast.levels.extra.begin(), cast.levels.extra.end(),
                                   [](const ExtraColumn& c) { return c.name == "Oxygen"; });
  ASSERT_NE(oxygen, cast.levels.extra.end());
  EXPECT_EQ(oxygen->units, "umol/kg");
  EXPECT_EQ(oxygen->values.size(), 4u);
  EXPECT_EQ(CodeValue(m, "dataset"), "bottle/rossette/net");
}

}  // namespace
}  // namespace xbt::netcdf
