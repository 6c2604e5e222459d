#include "converter/report_stage.h"

#include "converter/conversion.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/converter/converter_testing.h"
#include "tests/test_reports.h"

namespace xbt {
namespace {

RunOptions Ship() {
  RunOptions options;
  options.Ship = "AURORA AUSTRALIS";
  options.WMO_ID = "VNAA";
  options.lloyds = 8717283;
  return options;
}

Mk21File CompleteFile() {
  return {.year = 107, .mon = 3, .day = 12, .hr = 14, .min = 30, .sec = 5,
          .lat = -33.5f, .lon = 151.25f, .ProbeType = 52, .inData = true, .bannerSeen = true,
          .fileTemperatures = {22.5f, 22.25f, 21.0f}};
}

TEST(FillReport, StoresTheIdentityLaunchValuesAndSamples) {
  XbtReport report;
  FillReport(report, Ship(), CompleteFile());
  EXPECT_EQ(testing::DateTimeOf(report), "2007-03-12 14:30");
  EXPECT_EQ(report.GetCallSign(), "VNAA");
  EXPECT_EQ(report.GetShipName(), "AURORA AUSTRALIS");
  EXPECT_DOUBLE_EQ(report.GetLatitude(), -33.5);
  EXPECT_DOUBLE_EQ(report.GetLongitude(), 151.25);
  EXPECT_EQ(report.GetImoNumber(), 8717283);
  EXPECT_EQ(report.GetInstrumentType(), 52);
  EXPECT_EQ(report.GetRecorderType(), 6);
  EXPECT_EQ(report.GetTypeOfData(), 1);
  ASSERT_EQ(report.GetSampleCount(), 3);
  EXPECT_FLOAT_EQ(report.GetSampleTemperature(1), 22.25f);
  EXPECT_NE(report.GetUniqueTag(), -1);
  EXPECT_EQ(report.Pack(1).length, static_cast<int>(testing::RecordLength(3)));
}

// A conversion keeps only the record: tagged without the inflection
// selection, it is the same bytes, for a drop long enough to select points
// and for one without a usable fall rate.
TEST(FillReport, TheRecordOnlyIsTheSameRecordWithoutInflectionPoints) {
  for (const int probe : {52, 0}) {
    Mk21File file = CompleteFile();
    file.ProbeType = probe;
    file.fileTemperatures.clear();
    for (int i = 0; i < 3000; ++i)
      file.fileTemperatures.push_back(i < 400 ? 22.5f
                                              : 22.5f - 0.004f * static_cast<float>(i - 400));
    XbtReport whole;
    FillReport(whole, Ship(), file);
    XbtReport recordOnly;
    FillReport(recordOnly, Ship(), file, ReportUse::kRecordOnly);
    EXPECT_EQ(whole.packedBuffer, recordOnly.packedBuffer) << "probe " << probe;
    EXPECT_EQ(whole.GetUniqueTag(), recordOnly.GetUniqueTag());
    EXPECT_EQ(recordOnly.GetInflectionCount(), 0);
    if (probe == 52) {
      EXPECT_GT(whole.GetInflectionCount(), 1);
    }
  }
}

// Without quality control the record alone is packed from the samples' raw
// values, the report holding none: the same bytes for every kind of sample
// (absent, out of range either way, not a number, halves of a hundredth on
// both sides of zero) and for a file without the data marker.
TEST(FillReport, TheRecordOnlyHoldsEverySampleAsTheReportWould) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Mk21File file = CompleteFile();
  file.fileTemperatures = {std::nullopt, 22.5f, -4.0f,   -4.01f, 36.94f, 36.95f, nan,
                           -0.005f,      0.005f, 12.345f, -1.235f, 1e9f,   -1e9f, 0.0f};
  for (const bool inData : {true, false}) {
    file.inData = inData;
    XbtReport whole;
    FillReport(whole, Ship(), file);
    XbtReport recordOnly;
    FillReport(recordOnly, Ship(), file, ReportUse::kRecordOnly);
    EXPECT_EQ(whole.packedBuffer, recordOnly.packedBuffer) << "data marker " << inData;
    EXPECT_EQ(whole.GetUniqueTag(), recordOnly.GetUniqueTag());
    EXPECT_EQ(recordOnly.GetSampleCount(), 0);
    EXPECT_EQ(whole.packedBuffer.empty(), !inData);
  }
}

TEST(FillReport, TheRecordOnlyOfAnExportHoldsEverySampleAsTheReportWould) {
  RunOptions options = Ship();
  options.readExports = true;
  EdfExport file;
  file.year = 2017;
  file.month = 7;
  file.day = 14;
  file.hour = 19;
  file.minute = 24;
  file.latitude = -33.5;
  file.longitude = 151.25;
  file.dataBlock = true;
  file.columnNames = {"Depth", "Temperature"};
  // The first row starts late and one row after a gap; -99 and NaN cells
  // are missing samples, 40 is out of range, -2.535 a half away from zero.
  file.rowSamples = {3, 4, 5, 6, 9, 10, 11};
  file.columns = {{0.0, 0.1, 0.2, 0.3, 0.6, 0.7, 0.8},
                  {20.1, kEdfAbsent, std::numeric_limits<double>::quiet_NaN(), 40.0, -2.535,
                   -2.53, 36.94}};
  ASSERT_EQ(file.Column("Temperature"), 1);
  XbtReport whole;
  ASSERT_TRUE(FillReport(whole, options, file, 42));
  XbtReport recordOnly;
  ASSERT_TRUE(FillReport(recordOnly, options, file, 42, ReportUse::kRecordOnly));
  ASSERT_FALSE(whole.packedBuffer.empty());
  EXPECT_EQ(whole.GetSampleCount(), 12);
  EXPECT_EQ(whole.packedBuffer, recordOnly.packedBuffer);
  EXPECT_EQ(whole.GetUniqueTag(), recordOnly.GetUniqueTag());
  EXPECT_EQ(recordOnly.GetSampleCount(), 0);
}

TEST(FillReport, AbsentLaunchValuesLeaveTheirElementsMissing) {
  struct Case {
    const char* absent;
    void (*drop)(Mk21File&);
  };
  const Case cases[] = {
      {"year", [](Mk21File& f) { f.year.reset(); }},
      {"month", [](Mk21File& f) { f.mon.reset(); }},
      {"day", [](Mk21File& f) { f.day.reset(); }},
      {"hour", [](Mk21File& f) { f.hr.reset(); }},
      {"minute", [](Mk21File& f) { f.min.reset(); }},
      {"latitude", [](Mk21File& f) { f.lat.reset(); }},
      {"longitude", [](Mk21File& f) { f.lon.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.absent);
    Mk21File file = CompleteFile();
    c.drop(file);
    XbtReport report;
    FillReport(report, Ship(), file);
    EXPECT_FALSE(report.IsHeaderComplete());
    EXPECT_EQ(report.Pack(1).length, 0);
  }
  // Values present but out of range are left missing by the setters as well.
  Mk21File file = CompleteFile();
  file.mon = 13;
  XbtReport report;
  FillReport(report, Ship(), file);
  EXPECT_EQ(report.GetDateTime().tm_mon, -1);
  EXPECT_EQ(report.GetDateTime().tm_year, 107);
}

// The xbt program's --latitude and --longitude stand in for a position the
// file does not give, and only then, as for an EDF export.
TEST(FillReport, ARunsPositionStandsInForAnAbsentOne) {
  RunOptions options = Ship();
  options.latitude = -9.5;
  options.longitude = 150.25;
  Mk21File file = CompleteFile();
  XbtReport own;
  FillReport(own, options, file);
  EXPECT_DOUBLE_EQ(own.GetLatitude(), -33.5);
  EXPECT_DOUBLE_EQ(own.GetLongitude(), 151.25);
  file.lat.reset();
  file.lon.reset();
  XbtReport given;
  FillReport(given, options, file);
  EXPECT_DOUBLE_EQ(given.GetLatitude(), -9.5);
  EXPECT_DOUBLE_EQ(given.GetLongitude(), 150.25);
  EXPECT_TRUE(given.IsHeaderComplete());
}

TEST(FillReport, AbsentSecondsDoNotMatter) {
  Mk21File file = CompleteFile();
  file.sec.reset();
  XbtReport report;
  FillReport(report, Ship(), file);
  EXPECT_TRUE(report.IsHeaderComplete());
}

TEST(FillReport, AnAbsentTemperatureIsAMissingSample) {
  Mk21File file = CompleteFile();
  file.fileTemperatures = {std::nullopt, 20.0f};
  XbtReport report;
  FillReport(report, Ship(), file);
  ASSERT_EQ(report.GetSampleCount(), 2);
  EXPECT_FALSE(report.samples[0].IsSet());
  EXPECT_TRUE(report.samples[1].IsSet());
  const PackedReport record = report.Pack(1);
  const std::vector<std::uint8_t> bytes(record.bytes, record.bytes + record.length);
  EXPECT_EQ(testing::Field(bytes, testing::kProfileBit, 12), 0xFFFu);
  EXPECT_EQ(testing::Field(bytes, testing::kProfileBit + 12, 12), 2400u);
}

TEST(FillReport, WithoutTheDataMarkerOnlyTheBannerAndSamplesCount) {
  Mk21File file = CompleteFile();
  file.inData = false;
  XbtReport report;
  FillReport(report, Ship(), file);
  EXPECT_EQ(report.GetRecorderType(), 6);
  EXPECT_EQ(report.GetCallSign(), "");
  EXPECT_EQ(report.GetLatitude(), kMissingValue);
  EXPECT_EQ(report.GetInstrumentType(), -1);
  EXPECT_EQ(report.GetUniqueTag(), 0);  // the tag of a report that is not full resolution
  EXPECT_EQ(report.Pack(1).length, 0);
}

TEST(FillReport, NoBannerNoRecorderAndAnUnlistedProbeIsMissing) {
  Mk21File file = CompleteFile();
  file.bannerSeen = false;
  file.ProbeType = 0;
  XbtReport report;
  FillReport(report, Ship(), file);
  EXPECT_EQ(report.GetRecorderType(), -1);
  EXPECT_EQ(report.GetInstrumentType(), -1);
  EXPECT_TRUE(report.IsHeaderComplete());
}

TEST(FillReport, NotANumberLeavesElementsMissing) {
  Mk21File file = CompleteFile();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  file.lon = inf;
  file.fileTemperatures = {nan, inf, -inf, 18.0f};
  XbtReport report;
  FillReport(report, Ship(), file);
  EXPECT_EQ(report.GetLongitude(), kMissingValue);
  ASSERT_EQ(report.GetSampleCount(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(report.samples[i].IsSet()) << i;
}

// The reading that xbt convert packs and other subcommands take a report from.
TEST(ReadProfileReport, FillsTheReportOrSaysWhyNot) {
  testing::ScratchDirectory dir;
  RunOptions options = Ship();
  options.mapProbeNames = true;
  const auto drop = dir.Write("t5.prf", testing::CompleteDrop(testing::Samples(7),
                                                              "Probe Type             : T-5"));
  XbtReport report;
  const ProfileReading reading = ReadProfileReport(drop, options, report);
  ASSERT_TRUE(reading);
  EXPECT_TRUE(reading.dataMarker);
  EXPECT_TRUE(reading.unmappedProbeLines.empty());
  EXPECT_EQ(report.GetSampleCount(), 7);
  EXPECT_EQ(report.GetInstrumentType(), 11);
  EXPECT_EQ(report.GetCallSign(), "VNAA");
  EXPECT_NE(report.GetUniqueTag(), -1);

  XbtReport untouched;
  const ProfileReading missing = ReadProfileReport(dir / "missing.prf", options, untouched);
  EXPECT_FALSE(missing);
  EXPECT_EQ(DescribeReading(missing, dir / "missing.prf"),
            "File could not be read 2 (" + (dir / "missing.prf").string() +
                ": No such file or directory)");
  EXPECT_EQ(untouched.GetSampleCount(), 0);
}

}  // namespace
}  // namespace xbt
