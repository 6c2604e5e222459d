#include "reports/report_header.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace xbt {
namespace {

static_assert(!std::is_copy_constructible_v<ReportHeader>);
static_assert(!std::is_copy_assignable_v<ReportHeader>);
static_assert(!std::is_move_constructible_v<ReportHeader>);
static_assert(!std::is_move_assignable_v<ReportHeader>);

CalendarTime Time(int yearsSince1900, int month0, int day, int hour, int minute) {
  CalendarTime t{};
  t.tm_year = yearsSince1900;
  t.tm_mon = month0;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = 5;
  return t;
}

TEST(ReportHeader, FreshHeaderIsMissingEverywhere) {
  const ReportHeader header;
  EXPECT_EQ(header.headerBits, 172);
  ASSERT_EQ(header.headerList.size(), 10u);
  EXPECT_EQ(header.headerList[0], &header.callSign);
  EXPECT_EQ(header.headerList[9], &header.obsMinute);
  EXPECT_EQ(header.GetLatitude(), -9999.0);
  EXPECT_EQ(header.GetLongitude(), -9999.0);
  EXPECT_EQ(header.GetQuadrant(), -1);
  EXPECT_EQ(header.GetCallSign(), "");
  EXPECT_EQ(header.GetReportSubCategory(), -1);
  const CalendarTime t = header.GetDateTime();
  for (int field : {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year,
                    t.tm_wday, t.tm_yday, t.tm_isdst})
    EXPECT_EQ(field, -1);
}

TEST(ReportHeader, PositionIsTruncatedToTheElementResolution) {
  struct Case {
    double latitude;
    int raw;  // -1: rejected
    double readBack;
  };
  const Case cases[] = {
      {-33.5, 5650000, -33.5},
      {90.0, 18000000, 90.0},
      {-90.0, 0, -90.0},
      {90.00001, -1, -9999.0},
      {-90.00001, -1, -9999.0},
      // The float nearest -33.51234 is -33.5123405456543: truncation, not rounding.
      {static_cast<double>(-33.51234f), 5648765, -33.51235},
      {1e300, -1, -9999.0},
  };
  for (const Case& c : cases) {
    ReportHeader header;
    header.SetLatitude(c.latitude);
    EXPECT_EQ(header.latitude.GetRaw(), c.raw) << c.latitude;
    EXPECT_DOUBLE_EQ(header.GetLatitude(), c.readBack) << c.latitude;
  }
  ReportHeader header;
  header.SetLongitude(180.0);
  EXPECT_EQ(header.longitude.GetRaw(), 36000000);
  header.SetLongitude(-180.0);
  EXPECT_EQ(header.longitude.GetRaw(), 0);
  header.SetLongitude(-180.00001);
  EXPECT_FALSE(header.longitude.IsSet());
}

TEST(ReportHeader, DateAndTimeRoundTrip) {
  ReportHeader header;
  header.SetDateTime(Time(107, 2, 12, 14, 30));
  EXPECT_EQ(header.obsYear.GetRaw(), 2007);
  EXPECT_EQ(header.obsMonth.GetRaw(), 3);
  EXPECT_EQ(header.obsDay.GetRaw(), 12);
  EXPECT_EQ(header.obsHour.GetRaw(), 14);
  EXPECT_EQ(header.obsMinute.GetRaw(), 30);
  const CalendarTime t = header.GetDateTime();
  EXPECT_EQ(t.tm_year, 107);
  EXPECT_EQ(t.tm_mon, 2);
  EXPECT_EQ(t.tm_mday, 12);
  EXPECT_EQ(t.tm_hour, 14);
  EXPECT_EQ(t.tm_min, 30);
  EXPECT_EQ(t.tm_sec, -1);
}

TEST(ReportHeader, OutOfRangeMonthLeavesOnlyTheMonthMissing) {
  ReportHeader header;
  header.SetDateTime(Time(107, 11, 1, 0, 0));
  EXPECT_EQ(header.obsMonth.GetRaw(), 12);
  header.SetDateTime(Time(107, 12, 1, 0, 0));
  EXPECT_FALSE(header.obsMonth.IsSet());
  EXPECT_EQ(header.GetDateTime().tm_mon, -1);
  EXPECT_TRUE(header.obsYear.IsSet());
  EXPECT_TRUE(header.obsDay.IsSet());
  EXPECT_TRUE(header.obsHour.IsSet());
  EXPECT_TRUE(header.obsMinute.IsSet());
}

TEST(ReportHeader, QuadrantTieBreaks) {
  struct Case {
    double lat, lon;
    int quadrant;
  };
  const Case cases[] = {{0, 0, 7},     {-0.5, 0, 3},  {10, -20, 7},
                        {10, 20, 1},   {-10, 20, 3},  {-10, -20, 5},
                        {0, 0.5, 1},   {-10, -0.5, 5}};
  for (const Case& c : cases) {
    ReportHeader header;
    header.SetLatitude(c.lat);
    header.SetLongitude(c.lon);
    EXPECT_EQ(header.GetQuadrant(), c.quadrant) << c.lat << " " << c.lon;
  }
}

TEST(ReportHeader, CallSign) {
  ReportHeader header;
  header.SetCallSign("ABCDEFGHIJKL");
  EXPECT_EQ(header.GetCallSign(), "ABCDEFGHI");
  header.SetCallSign("");
  EXPECT_EQ(header.GetCallSign(), "");
  EXPECT_TRUE(header.callSign.IsSet());
}

}  // namespace
}  // namespace xbt
