// Shared by the BATHY tests: the worked-example report and its message, and an
// element-by-element comparison of two reports.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "reports/xbt_report.h"
#include "tests/test_reports.h"

namespace xbt::testing {

// The reference year against which the tests resolve the year digit.
inline constexpr int kReferenceYear = 2024;

// 5 March 2004 14:07, 45.1234 N 12.3456 W, wind 275 degrees at 12.4 knots
// from instrument 3, air 21.5 C, probe 52 on recorder 11, three inflection
// points, water depth 3500 m, current 183 degrees at 1.26 knots by method 2,
// call sign ABCD.
inline void FillWorkedExample(XbtReport& report) {
  report.SetDateTime(Calendar(2004, 3, 5, 14, 7));
  report.SetLatitude(45.1234);
  report.SetLongitude(-12.3456);
  report.SetWindInstrumentType(3);
  report.SetWindDirection(275);
  report.SetWindSpeed(12.4f);
  report.SetDryBulbTemperature(21.5f);
  report.SetInstrumentType(52);
  report.SetRecorderType(11);
  report.SetTotalWaterDepth(3500);
  report.SetCurrentMethod(2);
  report.SetCurrentDirection(183);
  report.SetCurrentSpeed(1.26f);
  report.SetCallSign("ABCD");
  report.inflections = {{2, 21.5f}, {48, 20.75f}, {105, -1.25f}};
  report.inflectionsDone = true;
}

// The worked example's message as the code form lays it out (CR LF after
// the tenth group, two spaces after the last): the points read as (2, 21.5),
// (48, 20.7) and (105, -1.2).
inline const std::string kWorkedExampleMessage =
    "JJVV 05034 1407/ 745123 012346 12712 40215 88888 05211 02215\r\n"
    "48207 99901 05512 66666 13500 21812 ABCD=  ";

// Every header and report element of `actual` holds the value it holds in
// `expected`; a difference names the element.
inline void ExpectSameElements(const XbtReport& actual, const XbtReport& expected) {
  for (std::size_t i = 0; i < expected.headerList.size(); ++i)
    EXPECT_EQ(actual.headerList[i]->GetValue(), expected.headerList[i]->GetValue())
        << expected.headerList[i]->GetName();
  for (std::size_t i = 0; i < expected.reportList.size(); ++i)
    EXPECT_EQ(actual.reportList[i]->GetValue(), expected.reportList[i]->GetValue())
        << expected.reportList[i]->GetName();
}

}  // namespace xbt::testing
