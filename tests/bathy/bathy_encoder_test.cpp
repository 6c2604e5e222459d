#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "reports/xbt_report.h"
#include "tests/bathy/bathy_testing.h"
#include "tests/test_reports.h"

namespace xbt {
namespace {

using testing::FillWorkedExample;
using testing::kReferenceYear;

std::vector<std::string> GroupsOf(const std::string& message) {
  std::istringstream in(message);
  std::vector<std::string> groups;
  for (std::string group; in >> group;) groups.push_back(group);
  return groups;
}

// The message with its line breaks and trailing separators turned into single
// spaces, for comparing groups rather than layout.
std::string Joined(const std::string& message) {
  std::string joined;
  for (const std::string& group : GroupsOf(message)) joined += group + " ";
  return joined;
}

// Date, time, position and call sign only: the groups no message goes without.
void FillMinimal(XbtReport& report) {
  report.SetDateTime(testing::Calendar(2004, 3, 5, 14, 7));
  report.SetLatitude(45.1234);
  report.SetLongitude(-12.3456);
  report.SetInstrumentType(52);
  report.SetRecorderType(11);
  report.SetCallSign("ABCD");
}

const std::string kMinimalOpening = "JJVV 05034 1407/ 745123 012346 ";

// A level as a two-metre record leaves it: in the series, with the flag clear.
void PushLevel(XbtReport& report, float celsius) {
  FXY22042S level;
  level.SetValue(static_cast<int>(std::lround(celsius * 100.0)) + 400);
  report.levels.push_back(level);
}

// The points 20.75 and -1.25 degrees round half away from zero: 208 and 513.
TEST(EncodeBathy, WorkedExampleWithInflectionPoints) {
  XbtReport report;
  FillWorkedExample(report);
  EXPECT_EQ(report.EncodeBathy(2),
            "JJVV 05034 1407/ 745123 012346 12712 40215 88888 05211 02215\r\n"
            "48208 99901 05513 66666 13500 21812 ABCD=  ");
  EXPECT_EQ(report.inflections.size(), 3u);  // read only
}

TEST(EncodeBathy, WorkedExampleAtEverySecondMetre) {
  XbtReport report;
  FillWorkedExample(report);
  report.SetTypeOfData(1);
  // Levels 1 to 7 m; the last usable depth is 6 m.
  for (float t : {21.6f, 21.5f, 21.0f, -1.25f, 20.04f, 19.96f, 18.0f}) report.AddLevel(t);
  report.SetProfileEnd(6);
  // 21.5 -> 215; -1.25 rounds away from zero to -13 -> 513; 19.96 rounds up to 200.
  EXPECT_EQ(report.EncodeBathy(1),
            "JJVV 05034 1407/ 745123 012346 12712 40215 88887 05211 02215\r\n"
            "04513 06200 66666 13500 21812 ABCD=  ");
}

// Inflection points and levels alike: tenths rounded half away from zero,
// never truncated toward the cold side.
TEST(EncodeBathy, TemperaturesRoundedToTenthsForPointsAndLevels) {
  struct Case {
    float celsius;
    const char* group;  // the point, or the level, at 10 m
  };
  const Case cases[] = {
      {21.5f, "10215"},  {-1.25f, "10513"}, {20.75f, "10208"},    {20.74f, "10207"},
      {20.04f, "10200"}, {-0.05f, "10501"}, {-0.04f, "10000"},    {0.0f, "10000"},
      {36.94f, "10369"}, {-4.0f, "10540"},  {19.8f, "10198"},     {-0.1f, "10501"},
      {19.7999f, "10198"}, {19.76f, "10198"}, {19.799995f, "10198"},
  };
  for (const Case& c : cases) {
    XbtReport points;
    FillMinimal(points);
    points.inflections = {{10, c.celsius}};
    EXPECT_EQ(Joined(points.EncodeBathy(2)),
              kMinimalOpening + "88888 05211 " + c.group + " ABCD= ")
        << c.celsius;

    XbtReport levels;
    FillMinimal(levels);
    levels.SetTypeOfData(1);
    levels.inflectionsDone = true;
    for (int n = 1; n <= 10; ++n) levels.AddLevel(n == 10 ? c.celsius : 15.0f);
    levels.SetProfileEnd(10);
    const std::vector<std::string> groups = GroupsOf(levels.EncodeBathy(1));
    ASSERT_EQ(groups.size(), 13u) << c.celsius;
    EXPECT_EQ(groups[11], c.group) << c.celsius;
  }
}

TEST(EncodeBathy, QuadrantAndPositionGroups) {
  struct Case {
    double latitude, longitude;
    const char* latitudeGroup;
    const char* longitudeGroup;
  };
  const Case cases[] = {
      {0.0, 0.0, "700000", "000000"},   // latitude 0 is north, longitude 0 west
      {-0.5, 0.0, "300500", "000000"},  // ... but east in the south
      {10.0, -20.0, "710000", "020000"},
      {10.0, 20.0, "110000", "020000"},
      {-10.0, 20.0, "310000", "020000"},
      {-10.0, -20.0, "510000", "020000"},
      {45.12345, 179.9995, "145123", "180000"},
      {-90.0, -180.0, "590000", "180000"},
      {0.0005, 0.0004, "100001", "000000"},  // thousandths rounded half up
  };
  for (const Case& c : cases) {
    XbtReport report;
    FillMinimal(report);
    report.SetLatitude(c.latitude);
    report.SetLongitude(c.longitude);
    const std::vector<std::string> groups = GroupsOf(report.EncodeBathy(2));
    ASSERT_GE(groups.size(), 5u);
    EXPECT_EQ(groups[3], c.latitudeGroup) << c.latitude << " " << c.longitude;
    EXPECT_EQ(groups[4], c.longitudeGroup) << c.latitude << " " << c.longitude;
  }
}

TEST(EncodeBathy, WindGroup) {
  struct Case {
    int instrument, degrees;
    float knots;
    const char* group;  // group 5, "88888" when the wind group is left out
  };
  const Case cases[] = {
      // Instruments 1 and 0 measure in metres per second: 12.4 kn is 6.4 m/s.
      {3, 275, 12.4f, "12712"}, {1, 275, 12.4f, "02706"}, {0, 275, 12.4f, "22706"},
      {2, 275, 12.4f, "32712"}, {4, 275, 12.4f, "32712"}, {-1, 275, -1.0f, "327//"},
      {3, -1, 0.0f, "1//00"},   {3, 0, 99.4f, "10099"},   {3, 510, 150.0f, "151//"},
      {-1, -1, -1.0f, "88888"},
  };
  for (const Case& c : cases) {
    XbtReport report;
    FillMinimal(report);
    report.SetWindInstrumentType(c.instrument);
    report.SetWindDirection(c.degrees);
    if (c.knots != -1.0f) report.SetWindSpeed(c.knots);
    const std::vector<std::string> groups = GroupsOf(report.EncodeBathy(2));
    ASSERT_GE(groups.size(), 6u);
    EXPECT_EQ(groups[5], c.group) << c.instrument << " " << c.degrees << " " << c.knots;
  }
}

TEST(EncodeBathy, AirTemperatureGroup) {
  struct Case {
    float celsius;
    const char* group;
  };
  const Case cases[] = {
      {21.5f, "40215"}, {-1.25f, "41013"}, {0.0f, "40000"}, {-0.04f, "40000"},
      {99.9f, "40999"}, {-100.0f, "41///"},  // four digits do not fit TTT
  };
  for (const Case& c : cases) {
    XbtReport report;
    FillMinimal(report);
    report.SetDryBulbTemperature(c.celsius);
    const std::vector<std::string> groups = GroupsOf(report.EncodeBathy(2));
    ASSERT_GE(groups.size(), 6u);
    EXPECT_EQ(groups[5], c.group) << c.celsius;
  }
}

TEST(EncodeBathy, InstrumentAndRecorderGroup) {
  struct Case {
    int instrument, recorder;
    const char* group;
  };
  const Case cases[] = {
      {52, 11, "05211"}, {1, 0, "00100"}, {900, 99, "90099"},
      {-1, 11, "///11"}, {52, -1, "052//"}, {52, 126, "052//"},  // three digits do not fit XRXR
  };
  for (const Case& c : cases) {
    XbtReport report;
    FillMinimal(report);
    report.SetInstrumentType(c.instrument);
    report.SetRecorderType(c.recorder);
    const std::vector<std::string> groups = GroupsOf(report.EncodeBathy(2));
    ASSERT_GE(groups.size(), 7u);
    EXPECT_EQ(groups[6], c.group) << c.instrument << " " << c.recorder;
  }
}

TEST(EncodeBathy, HundredsGroups) {
  XbtReport points;
  FillMinimal(points);
  points.inflections = {{100, 10.0f}, {150, 9.0f}, {250, 8.0f}, {251, 7.5f}};
  EXPECT_EQ(Joined(points.EncodeBathy(2)),
            kMinimalOpening + "88888 05211 99901 00100 50090 99902 50080 51075 ABCD= ");

  // 00000 after a point of its hundreds would read back as the bottom mark:
  // the hundreds are given again before it.
  struct Case {
    std::vector<DepTemp> points;
    const char* groups;
  };
  const Case backUp[] = {
      {{{150, 10.0f}, {100, 0.0f}}, "99901 50100 99901 00000 "},
      {{{0, 5.0f}, {0, 0.0f}}, "00050 99900 00000 "},
      {{{0, 0.0f}, {100, 0.0f}}, "00000 99901 00000 "},
      {{{150, 10.0f}, {100, 0.1f}}, "99901 50100 00001 "},
  };
  for (const Case& c : backUp) {
    XbtReport report;
    FillMinimal(report);
    report.inflections = c.points;
    EXPECT_EQ(Joined(report.EncodeBathy(2)),
              kMinimalOpening + "88888 05211 " + c.groups + "ABCD= ")
        << c.groups;
  }

  XbtReport levels;
  FillMinimal(levels);
  levels.SetTypeOfData(1);
  levels.inflectionsDone = true;
  for (int n = 1; n <= 204; ++n) levels.AddLevel(n <= 100 ? 10.0f : 9.0f);
  levels.SetProfileEnd(202);
  const std::string joined = Joined(levels.EncodeBathy(1));
  EXPECT_NE(joined.find(" 98100 99901 00100 02090 "), std::string::npos);
  EXPECT_NE(joined.find(" 98090 99902 00090 02090 ABCD= "), std::string::npos);
  EXPECT_EQ(GroupsOf(joined).size(), 7u + 101u + 2u + 1u);
}

TEST(EncodeBathy, EverySecondMetreFollowsTheTypeOfData) {
  // Type 2: the series as a two-metre record left it, to its last level but one.
  XbtReport twoMetre;
  FillMinimal(twoMetre);
  twoMetre.SetTypeOfData(2);
  for (float t : {20.0f, 19.5f, 19.0f, 18.5f, 18.0f}) PushLevel(twoMetre, t);
  ASSERT_FALSE(twoMetre.AreLevelsBuilt());
  EXPECT_EQ(Joined(twoMetre.EncodeBathy(1)),
            kMinimalOpening + "88887 05211 02195 04185 ABCD= ");
  EXPECT_TRUE(twoMetre.AreLevelsBuilt());

  // Type 1 without a series, and type 3 with one: no profile groups.
  XbtReport noSeries;
  FillMinimal(noSeries);
  noSeries.SetTypeOfData(1);
  noSeries.inflectionsDone = true;
  noSeries.SetProfileEnd(10);
  EXPECT_EQ(Joined(noSeries.EncodeBathy(1)), kMinimalOpening + "88887 05211 ABCD= ");

  XbtReport pointsOnly;
  FillMinimal(pointsOnly);
  pointsOnly.SetTypeOfData(3);
  for (int n = 1; n <= 10; ++n) pointsOnly.AddLevel(15.0f);
  EXPECT_EQ(Joined(pointsOnly.EncodeBathy(1)), kMinimalOpening + "88887 05211 ABCD= ");
}

TEST(EncodeBathy, FullResolutionReportChoosesItsInflectionPointsOnce) {
  XbtReport report;
  FillMinimal(report);
  report.SetTypeOfData(1);
  for (int i = 0; i < 300; ++i) report.AddTemperature(20.0f);
  ASSERT_FALSE(report.inflectionsDone);
  const std::string message = report.EncodeBathy(2);
  ASSERT_TRUE(report.inflectionsDone);
  ASSERT_FALSE(report.inflections.empty());
  EXPECT_EQ(GroupsOf(message)[7], "02200");
  // A second call keeps the points it finds: one added by hand is written.
  report.inflections.push_back({report.inflections.back().depth + 1, 5.0f});
  EXPECT_NE(report.EncodeBathy(2), message);
}

TEST(EncodeBathy, Section3) {
  struct Case {
    int depth, method, degrees;
    float knots;
    const char* tail;  // the groups after the profile
  };
  const Case cases[] = {
      {3500, 2, 183, 1.26f, "66666 13500 21812 ABCD= "},
      {-1, 2, 183, 1.26f, "66666 1//// 21812 ABCD= "},
      {3500, -1, -1, -1.0f, "66666 13500 ABCD= "},
      {-1, -1, -1, -1.0f, "ABCD= "},
      {-1, 0, -1, -1.0f, "ABCD= "},  // methods 0 and 6 are written as a slash
      {-1, 6, 183, 1.26f, "66666 1//// /1812 ABCD= "},
      {0, 5, 355, 10.0f, "66666 10000 53699 ABCD= "},  // 10 knots reads back as 9.99
      // 0.3 knots reads back as 0.29 but is stored as 0.3 is: it keeps its tenth.
      {-1, 2, 180, 0.3f, "66666 1//// 21803 ABCD= "},
      {-1, 2, 180, 0.27f, "66666 1//// 21802 ABCD= "},  // stored apart from 0.3
      {9999, 1, 0, 12.0f, "66666 19999 100// ABCD= "},
      {10000, -1, -1, -1.0f, "66666 1//// ABCD= "},  // five digits do not fit
      {12000, -1, -1, -1.0f, "66666 1//// ABCD= "},
      {-1, -1, 4, -1.0f, "66666 1//// /00// ABCD= "},
  };
  for (const Case& c : cases) {
    XbtReport report;
    FillMinimal(report);
    report.SetTotalWaterDepth(c.depth);
    report.SetCurrentMethod(c.method);
    report.SetCurrentDirection(c.degrees);
    if (c.knots != -1.0f) report.SetCurrentSpeed(c.knots);
    EXPECT_EQ(Joined(report.EncodeBathy(3)), kMinimalOpening + "888805211 " + c.tail)
        << c.depth << " " << c.method << " " << c.degrees << " " << c.knots;
  }
}

TEST(EncodeBathy, OtherSelectionsRunTheDigitIntoTheInstrumentGroup) {
  for (int selection : {3, 0, -1}) {
    XbtReport report;
    FillWorkedExample(report);
    EXPECT_EQ(Joined(report.EncodeBathy(selection)),
              "JJVV 05034 1407/ 745123 012346 12712 40215 888805211 66666 13500 21812 ABCD= ")
        << selection;
  }
}

TEST(EncodeBathy, TenGroupsToALine) {
  XbtReport nine;
  FillMinimal(nine);
  nine.inflections = {{2, 21.5f}};
  EXPECT_EQ(nine.EncodeBathy(2), kMinimalOpening + "88888 05211 02215 ABCD= \r\n");

  XbtReport ten;
  FillMinimal(ten);
  ten.inflections = {{2, 21.5f}, {4, 21.0f}};
  EXPECT_EQ(ten.EncodeBathy(2), kMinimalOpening + "88888 05211 02215 04210 ABCD=\r\n ");

  XbtReport spaced;  // runs of spaces in the call sign count as one separator
  FillMinimal(spaced);
  spaced.SetCallSign("  AB  CD");
  EXPECT_EQ(spaced.EncodeBathy(3), kMinimalOpening + "888805211 AB CD=  ");

  XbtReport many;
  FillMinimal(many);
  for (int depth = 2; depth <= 50; depth += 2) many.inflections.push_back({depth, 10.0f});
  const std::string message = many.EncodeBathy(2);  // 7 + 25 + 1 = 33 groups
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = message.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(message.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_EQ(GroupsOf(line).size(), 10u) << line;
  EXPECT_TRUE(message.ends_with("\r\n48100 50100 ABCD=  "));
}

TEST(EncodeBathy, IncompleteDateTimePositionOrCallSignGivesTheEmptyText) {
  using Blank = void (*)(XbtReport&);
  const Blank blanks[] = {
      [](XbtReport& r) { r.obsYear.SetValue(-1); },
      [](XbtReport& r) { r.obsMonth.SetValue(-1); },
      [](XbtReport& r) { r.obsDay.SetValue(-1); },
      [](XbtReport& r) { r.obsHour.SetValue(-1); },
      [](XbtReport& r) { r.obsMinute.SetValue(-1); },
      [](XbtReport& r) { r.SetLatitude(91.0); },
      [](XbtReport& r) { r.SetLongitude(-181.0); },
      // A message ends in its call sign; a bare "=" would be refused.
      [](XbtReport& r) { r.SetCallSign(""); },
      [](XbtReport& r) { r.SetCallSign("   "); },
  };
  for (Blank blank : blanks) {
    XbtReport report;
    FillWorkedExample(report);
    // A profile the selection would reduce to other points.
    report.SetTypeOfData(1);
    for (int i = 0; i < 300; ++i) report.AddTemperature(20.0f);
    report.inflectionsDone = false;
    blank(report);
    EXPECT_EQ(report.EncodeBathy(2), "");
    EXPECT_FALSE(report.inflectionsDone);  // nothing was computed
    EXPECT_EQ(report.inflections.size(), 3u);
  }
}

// Only sea temperatures, -4.00 to 36.94, get a TTT: a missing, impossible or
// NaN temperature is written as slashes, and so no point can turn into the
// markers 66666 (66 m, -16.6) or 999hh (99 m, below -49.0).
TEST(EncodeBathy, ProfileTemperaturesOutsideTheSeaRangeAreSlashed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  XbtReport points;
  FillMinimal(points);
  points.inflections = {{2, -9999.0f}, {4, 50.0f}, {6, 50.2f},   {8, -49.9f},  {10, -50.0f},
                        {12, nan},     {14, 4.29e7f}, {16, 36.94f}, {18, 36.95f}, {20, -4.0f},
                        {22, -4.01f},  {66, -16.6f},  {88, -38.8f}, {99, -49.1f}};
  EXPECT_EQ(Joined(points.EncodeBathy(2)),
            kMinimalOpening +
                "88888 05211 02/// 04/// 06/// 08/// 10/// 12/// 14/// 16369 18/// 20540 "
                "22/// 66/// 88/// 99/// ABCD= ");

  // A missing level, and one past the series, is no measurement: no group.
  XbtReport levels;
  FillMinimal(levels);
  levels.SetTypeOfData(1);
  levels.inflectionsDone = true;
  for (float t : {15.0f, 15.0f, 15.0f, 40.0f, 15.0f, 15.0f}) levels.AddLevel(t);
  levels.SetProfileEnd(8);
  EXPECT_EQ(Joined(levels.EncodeBathy(1)), kMinimalOpening + "88887 05211 02150 06150 ABCD= ");
}

// Missing samples (unreadable lines, readings above the element's range) are
// no measurement: a gap of them gives neither a group of slashes nor a point
// of its own in either selection, and a profile of them alone gives no point.
TEST(EncodeBathy, MissingSamplesGiveNoGroup) {
  XbtReport gap;
  FillMinimal(gap);
  gap.SetInstrumentType(42);  // Sippican T-7
  gap.SetTypeOfData(1);
  for (int i = 0; i < 230; ++i) gap.AddTemperature(i < 100 ? 15.0f : i < 130 ? 40.0f : 14.0f);
  EXPECT_EQ(Joined(gap.EncodeBathy(2)),
            kMinimalOpening + "88888 04211 02150 87140 99901 50140 ABCD= ");
  // Every second metre: 15.0 above the gap, 14.0 below it, nothing within:
  // the levels 68 to 86 m lie next to a missing sample.
  const std::vector<std::string> groups = GroupsOf(gap.EncodeBathy(1));
  const auto first = std::find(groups.begin(), groups.end(), "88887");
  ASSERT_NE(first, groups.end());
  int levels = 0;
  for (auto group = first + 2; group + 1 < groups.end(); ++group) {
    if (*group == "99901") continue;
    EXPECT_TRUE(group->ends_with("150") || group->ends_with("140")) << *group;
    ++levels;
  }
  EXPECT_EQ(levels, 75 - 10);  // 75 levels of 2 m down to 150 m, those in the gap left out

  XbtReport none;
  FillMinimal(none);
  none.SetInstrumentType(42);
  none.SetTypeOfData(1);
  for (int i = 0; i < 40; ++i) none.AddTemperature(40.0f);
  EXPECT_EQ(Joined(none.EncodeBathy(2)), kMinimalOpening + "88888 04211 ABCD= ");
  EXPECT_EQ(Joined(none.EncodeBathy(1)), kMinimalOpening + "88887 04211 ABCD= ");
}

TEST(EncodeBathy, DepthsTheGroupsCannotCarryAreLeftOut) {
  XbtReport points;
  FillMinimal(points);
  points.inflections = {{-5, 10.0f}, {9899, 10.0f}, {9900, 10.0f}, {12000, 10.0f}};
  EXPECT_EQ(Joined(points.EncodeBathy(2)),
            kMinimalOpening + "88888 05211 99998 99100 ABCD= ");

  XbtReport levels;
  FillMinimal(levels);
  levels.SetTypeOfData(1);
  levels.inflectionsDone = true;
  for (int n = 1; n <= 10100; ++n) levels.AddLevel(10.0f);
  levels.SetProfileEnd(10100);
  const std::string joined = Joined(levels.EncodeBathy(1));
  EXPECT_TRUE(joined.ends_with(" 96100 98100 ABCD= ")) << joined.substr(joined.size() - 40);
  EXPECT_NE(joined.find(" 98100 99998 00100 "), std::string::npos);
  EXPECT_EQ(joined.find("99999"), std::string::npos);
}

}  // namespace
}  // namespace xbt
