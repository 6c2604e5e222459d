// The compact record decoder: its fields, the date it works out from the
// minute of the month, the fields that make a record unusable, and records
// that are short or carry nonsense.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include "reports/xbt_report.h"
#include "tests/codec/record_testing.h"
#include "tests/test_reports.h"

namespace xbt {
namespace {

using testing::Bytes;
using testing::View;

constexpr std::uint32_t kMinutesPerDay = 1440;

// The fields of a compact record; Build lays them out with the test's own
// bit writer. The defaults decode to KXYZ9 on day 12 at 14:30, at -33.5
// 151.25, with a Deep Blue probe on an MK-21.
struct CompactRecord {
  std::string callSign = "KXYZ9    ";
  std::uint32_t unused = 0x2A;
  std::uint32_t minute = 11 * kMinutesPerDay + 14 * 60 + 30;
  std::uint32_t latitude = 5650;
  std::uint32_t longitude = 33125;
  std::uint32_t instrument = 52;
  std::uint32_t recorder = 6;
  std::uint32_t points = 0;

  Bytes Build() const {
    testing::BitWriter writer;
    writer.AppendText(callSign, 9);
    writer.Append(6, unused);
    writer.Append(16, minute);
    writer.Append(15, latitude);
    writer.Append(16, longitude);
    writer.Append(10, instrument);
    writer.Append(7, recorder);
    writer.Append(5, points);
    for (std::uint32_t k = 0; k < points; ++k) {
      writer.Append(11, 10 * k);
      writer.Append(9, 2900 - 2682);
    }
    return writer.Finish();
  }
};

// Decoded on 20 March 2007, unless a test gives another date.
bool Decode(XbtReport& report, const Bytes& record, int month = 3, int day = 20,
            int year = 7) {
  return report.DecodeCompactReport(View(record), month, day, year);
}

Bytes Shortened(Bytes record, std::size_t by) {
  record.resize(record.size() - by);
  return record;
}

TEST(CompactRecord, EveryFieldIsDecoded) {
  XbtReport report;
  report.SetShipName("KEPT");
  report.SetReportSubCategory(5);
  report.AddTemperature(10.0f);
  report.levels.resize(2);
  report.inflections = {{5, 1.0f}};
  report.inflectionsDone = true;
  report.levelsBuilt = true;
  report.profileEnd = 200;
  report.filtered = {1.0f};
  EXPECT_TRUE(Decode(report, CompactRecord{}.Build()));

  EXPECT_EQ(report.GetCallSign(), "KXYZ9");
  EXPECT_EQ(testing::DateTimeOf(report), "2007-03-12 14:30");
  EXPECT_DOUBLE_EQ(report.GetLatitude(), -33.5);
  EXPECT_DOUBLE_EQ(report.GetLongitude(), 151.25);
  EXPECT_EQ(report.GetInstrumentType(), 52);
  EXPECT_EQ(report.GetRecorderType(), 6);
  EXPECT_EQ(report.GetReportSubCategory(), 1);
  EXPECT_TRUE(report.samples.empty());
  EXPECT_TRUE(report.sampleValues.empty());
  EXPECT_TRUE(report.levels.empty());
  EXPECT_TRUE(report.inflections.empty());
  EXPECT_FALSE(report.inflectionsDone);
  EXPECT_FALSE(report.levelsBuilt);
  EXPECT_EQ(report.profileEnd, -1);
  // What the compact record does not carry is left alone.
  EXPECT_EQ(report.GetShipName(), "KEPT");
  EXPECT_EQ(report.filtered.size(), 1u);
  EXPECT_EQ(report.reportList.size(), 19u);
}

TEST(CompactRecord, NineteenBytesAreTheLeast) {
  const Bytes record = CompactRecord{}.Build();
  ASSERT_EQ(record.size(), 19u);
  XbtReport report;
  report.SetCallSign("OLD");
  report.SetReportSubCategory(5);
  report.AddTemperature(1.0f);
  EXPECT_FALSE(Decode(report, Shortened(record, 1)));
  EXPECT_EQ(report.GetCallSign(), "OLD");
  EXPECT_EQ(report.GetDateTime().tm_year, -1);
  EXPECT_EQ(report.GetReportSubCategory(), 1);
  EXPECT_TRUE(report.samples.empty());
  EXPECT_FALSE(report.DecodeCompactReport(PackedReport{}, 3, 20, 7));
  EXPECT_TRUE(Decode(report, record));
}

TEST(CompactRecord, TrailingBlanksOfTheCallSignAreDropped) {
  const std::pair<std::string, std::string> cases[] = {
      {"AB       ", "AB"},
      {"         ", " "},  // the first character always stays
      {"A B      ", "A B"},
      {"AB  C    ", "AB  C"},
      {"ABCDEFGHI", "ABCDEFGHI"},
      {" AB      ", " AB"},
  };
  for (const auto& [bytes, expected] : cases) {
    CompactRecord fields;
    fields.callSign = bytes;
    XbtReport report;
    EXPECT_TRUE(Decode(report, fields.Build())) << bytes;
    EXPECT_EQ(report.GetCallSign(), expected) << '"' << bytes << '"';
  }
}

TEST(CompactRecord, MinuteOfTheMonth) {
  struct Case {
    std::uint32_t minute;
    int day;  // -1: the day element is missing
    int hour;
    int minuteOfHour;
  };
  for (const Case c : {Case{0, 1, 0, 0}, Case{44639, 31, 23, 59}, Case{44640, -1, 0, 0},
                       Case{1439, 1, 23, 59}, Case{1440, 2, 0, 0}}) {
    CompactRecord fields;
    fields.minute = c.minute;
    XbtReport report;
    EXPECT_TRUE(Decode(report, fields.Build(), 3, 40, 7)) << c.minute;
    const CalendarTime time = report.GetDateTime();
    EXPECT_EQ(time.tm_mday, c.day) << c.minute;
    EXPECT_EQ(time.tm_hour, c.hour) << c.minute;
    EXPECT_EQ(time.tm_min, c.minuteOfHour) << c.minute;
    EXPECT_EQ(time.tm_mon, 2) << c.minute;
  }
  for (const std::uint32_t beyond : {44641u, 65535u}) {
    CompactRecord fields;
    fields.minute = beyond;
    XbtReport report;
    EXPECT_FALSE(Decode(report, fields.Build())) << beyond;
    EXPECT_EQ(report.GetCallSign(), "KXYZ9");
    EXPECT_EQ(report.GetDateTime().tm_mday, -1);
    EXPECT_EQ(report.GetLatitude(), kMissingValue);
  }
}

TEST(CompactRecord, ADayStillToComeLiesInTheMonthBefore) {
  struct Case {
    int recordDay;
    int currentMonth;
    int currentDay;
    int currentYear;
    int yearsSince1900;
    int month;  // 0 to 11
  };
  const Case cases[] = {
      {28, 1, 5, 6, 105, 11},   // back over the new year
      {28, 1, 28, 6, 106, 0},   // today
      {2, 3, 1, 7, 107, 1},
      {1, 3, 1, 7, 107, 2},
      {31, 12, 30, 0, 100, 10},
  };
  for (const Case& c : cases) {
    CompactRecord fields;
    fields.minute = static_cast<std::uint32_t>(c.recordDay - 1) * kMinutesPerDay;
    XbtReport report;
    EXPECT_TRUE(Decode(report, fields.Build(), c.currentMonth, c.currentDay, c.currentYear));
    const CalendarTime time = report.GetDateTime();
    EXPECT_EQ(time.tm_year, c.yearsSince1900) << c.recordDay << " on " << c.currentDay;
    EXPECT_EQ(time.tm_mon, c.month) << c.recordDay << " on " << c.currentDay;
    EXPECT_EQ(time.tm_mday, c.recordDay);
  }
}

TEST(CompactRecord, ExtremeDecodingDatesLeaveTheDateMissing) {
  for (const int extreme : {INT_MIN, INT_MAX}) {
    XbtReport report;
    EXPECT_TRUE(Decode(report, CompactRecord{}.Build(), extreme, extreme, extreme));
    EXPECT_FALSE(report.obsYear.IsSet());
    EXPECT_FALSE(report.obsMonth.IsSet());
    EXPECT_EQ(report.GetDateTime().tm_mday, 12);
  }
}

TEST(CompactRecord, Positions) {
  struct Case {
    std::uint32_t latitude;
    std::uint32_t longitude;
    double degreesNorth;
    double degreesEast;
  };
  for (const Case c : {Case{9000, 18000, 0.0, 0.0}, Case{0, 0, -90.0, -180.0},
                       Case{18000, 36000, 90.0, 180.0}, Case{18001, 36001, kMissingValue, kMissingValue},
                       Case{32766, 65534, kMissingValue, kMissingValue}}) {
    CompactRecord fields;
    fields.latitude = c.latitude;
    fields.longitude = c.longitude;
    XbtReport report;
    EXPECT_TRUE(Decode(report, fields.Build())) << c.latitude;
    EXPECT_DOUBLE_EQ(report.GetLatitude(), c.degreesNorth) << c.latitude;
    EXPECT_DOUBLE_EQ(report.GetLongitude(), c.degreesEast) << c.longitude;
  }
}

TEST(CompactRecord, CodesOutsideTheirTablesAreMissingNotFailures) {
  CompactRecord fields;
  fields.instrument = 3;
  fields.recorder = 126;
  XbtReport report;
  EXPECT_TRUE(Decode(report, fields.Build()));
  EXPECT_EQ(report.GetInstrumentType(), -1);
  EXPECT_EQ(report.GetRecorderType(), 126);
}

// A field of all ones ends the decoding; what came before it is stored.
TEST(CompactRecord, AllOnesFieldsAreFailures) {
  struct Case {
    const char* field;
    void (*spoil)(CompactRecord&);
    int storedAfterDate;  // latitude, longitude, instrument stored in turn
  };
  const Case cases[] = {
      {"latitude", [](CompactRecord& r) { r.latitude = 32767; }, 0},
      {"longitude", [](CompactRecord& r) { r.longitude = 65535; }, 1},
      {"instrument", [](CompactRecord& r) { r.instrument = 1023; }, 2},
      {"recorder", [](CompactRecord& r) { r.recorder = 127; }, 3},
  };
  for (const Case& c : cases) {
    CompactRecord fields;
    c.spoil(fields);
    XbtReport report;
    EXPECT_FALSE(Decode(report, fields.Build())) << c.field;
    EXPECT_EQ(report.GetCallSign(), "KXYZ9") << c.field;
    EXPECT_EQ(report.GetDateTime().tm_mday, 12) << c.field;
    EXPECT_EQ(report.latitude.IsSet(), c.storedAfterDate > 0) << c.field;
    EXPECT_EQ(report.longitude.IsSet(), c.storedAfterDate > 1) << c.field;
    EXPECT_EQ(report.instrumentType.IsSet(), c.storedAfterDate > 2) << c.field;
    EXPECT_FALSE(report.recorderType.IsSet()) << c.field;
  }
}

TEST(CompactRecord, PointsMustAllBeInTheRecord) {
  struct Case {
    std::uint32_t points;
    std::size_t length;
    std::size_t cut;
    bool decodes;
  };
  const Case cases[] = {
      {29, 91, 0, true},  {29, 91, 1, false}, {3, 26, 0, true},
      {3, 26, 1, false},  {1, 21, 0, true},   {1, 21, 1, false},
  };
  for (const Case& c : cases) {
    CompactRecord fields;
    fields.points = c.points;
    const Bytes full = fields.Build();
    ASSERT_EQ(full.size(), c.length) << c.points;
    XbtReport report;
    EXPECT_EQ(Decode(report, Shortened(full, c.cut)), c.decodes) << c.points << " " << c.cut;
    EXPECT_EQ(report.GetRecorderType(), 6);
    EXPECT_TRUE(report.inflections.empty());
  }
}

TEST(CompactRecord, ThirtyPointsOrMoreAreRefused) {
  for (const std::uint32_t points : {30u, 31u}) {
    CompactRecord fields;
    fields.points = points;
    XbtReport report;
    EXPECT_FALSE(Decode(report, fields.Build())) << points;
    EXPECT_EQ(report.GetRecorderType(), 6) << points;
  }
}

// Random and truncated records must come back with a result, never reading
// outside the record (the sanitizer build checks the reads).
TEST(CompactRecordRobustness, AnyBytesGiveAResult) {
  std::mt19937 random(44640);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> date(-3, 40);
  int decoded = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes record(static_cast<std::size_t>(random() % 100));
    for (std::uint8_t& b : record) b = static_cast<std::uint8_t>(byte(random));
    XbtReport report;
    const bool complete =
        report.DecodeCompactReport(View(record), date(random), date(random), date(random));
    if (record.size() < 19) {
      EXPECT_FALSE(complete);
    }
    decoded += complete ? 1 : 0;
  }
  EXPECT_GT(decoded, 0);  // some random records are whole, so the points are walked
  CompactRecord fields;
  fields.points = 29;
  const Bytes full = fields.Build();
  for (std::size_t length = 0; length <= full.size(); ++length) {
    XbtReport report;
    EXPECT_EQ(Decode(report, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length))),
              length == full.size())
        << length;
  }
}

}  // namespace
}  // namespace xbt
