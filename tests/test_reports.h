// Calendar helpers shared by the tests of every folder.
#pragma once

#include <cstdio>
#include <string>

#include "reports/report_header.h"

namespace xbt::testing {

// The calendar record of a date and time as written (month 1 to 12).
inline CalendarTime Calendar(int year, int month, int day, int hour, int minute) {
  CalendarTime when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  return when;
}

// A report's date and time as "2007-03-12 14:30", with -1 for a missing field
// ("-1-03-12 14:30" for a missing year).
inline std::string DateTimeOf(const ReportHeader& header) {
  const CalendarTime t = header.GetDateTime();
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d",
                t.tm_year == -1 ? -1 : t.tm_year + 1900, t.tm_mon == -1 ? -1 : t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min);
  return text;
}

}  // namespace xbt::testing
