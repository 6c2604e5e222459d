// Launch dates that no drop can have.
#include "reports/launch_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "reports/xbt_report.h"
#include "tests/test_reports.h"

namespace xbt {
namespace {

// 2024-03-12 14:30 UTC.
constexpr std::int64_t kNow = 1710253800;

TEST(LaunchDate, DaysTheCalendarDoesNotHaveAndDaysToCome) {
  struct Case {
    int year, month, day;
    const char* why;
  };
  const Case cases[] = {
      {2023, 2, 28, ""},
      {2023, 2, 29, "launch date 2023-02-29 does not exist"},
      {2023, 2, 30, "launch date 2023-02-30 does not exist"},
      {2024, 2, 29, ""},  // a leap year
      {2000, 2, 29, ""},  // divisible by 400
      {1900, 2, 29, "launch date 1900-02-29 does not exist"},  // by 100 only
      {2023, 4, 31, "launch date 2023-04-31 does not exist"},
      {2023, 12, 31, ""},
      {2023, 13, 1, "launch date 2023-13-01 does not exist"},
      {2023, 0, 1, "launch date 2023-00-01 does not exist"},
      {2023, 1, 0, "launch date 2023-01-00 does not exist"},
      {1968, 7, 1, ""},
      // Today and tomorrow (a ship's clock ahead of UTC) are no future.
      {2024, 3, 12, ""},
      {2024, 3, 13, ""},
      {2024, 3, 14, "launch date 2024-03-14 lies in the future"},
      {2068, 1, 17, "launch date 2068-01-17 lies in the future"},
      // A date with a part missing is no impossible one.
      {-1, 2, 30, ""},
      {2023, -1, 30, ""},
      {2023, 2, -1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImpossibleLaunchDate(c.year, c.month, c.day, kNow), c.why)
        << c.year << "-" << c.month << "-" << c.day;
}

TEST(LaunchDate, OfAReportsHeader) {
  XbtReport report;
  EXPECT_EQ(ImpossibleLaunchDate(report, kNow), "");  // no date at all
  report.SetDateTime(testing::Calendar(2023, 2, 30, 12, 0));
  EXPECT_EQ(ImpossibleLaunchDate(report, kNow), "launch date 2023-02-30 does not exist");
  report.SetDateTime(testing::Calendar(2024, 3, 12, 23, 59));
  EXPECT_EQ(ImpossibleLaunchDate(report, kNow), "");
}

}  // namespace
}  // namespace xbt
