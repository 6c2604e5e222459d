/*
 * Finds launch dates that cannot be right and words the reason; an empty string means no
 * objection, which includes a date with an unknown part. The report form converts its calendar
 * fields and hands them to the form that takes plain numbers, which checks that the date exists
 * before comparing day numbers.
 */
#include "reports/launch_date.h"

#include <cstdio>

#include "reports/xbt_report.h"

namespace xbt {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysSinceEpoch(int year, int month, int day) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01, y is 1969, era 4,
  // year of era 369 and day of year 306, giving 584388 + 135080 - 719468 = 0.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Whole days before `seconds`, rounded down for instants before 1970 too.
std::int64_t DayOf(std::int64_t seconds) {
  // Division rounds towards zero, so -1 second would fall on day 0 without the correction to -1.
  return seconds / kSecondsPerDay - (seconds % kSecondsPerDay < 0 ? 1 : 0);
}

std::string IsoDate(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

}  // namespace

std::string ImpossibleLaunchDate(int year, int month, int day, std::int64_t now) {
  if (year < 0 || month < 0 || day < 0) return {};
  const std::string date = "launch date " + IsoDate(year, month, day);
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return date + " does not exist";
  // One day of leeway: tomorrow's date passes, the day after is reported.
  if (DaysSinceEpoch(year, month, day) > DayOf(now) + 1) return date + " lies in the future";
  return {};
}

std::string ImpossibleLaunchDate(const XbtReport& report, std::int64_t now) {
  const CalendarTime time = report.GetDateTime();
  // Tested before the offsets are added, which would turn an unknown month into month 0.
  if (time.tm_year == -1 || time.tm_mon == -1 || time.tm_mday == -1) return {};
  return ImpossibleLaunchDate(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, now);
}

}  // namespace xbt
