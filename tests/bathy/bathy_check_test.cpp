// What a decoded message says beyond its report, and the values no real
// message holds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bathy/bathy_reading.h"
#include "reports/xbt_report.h"
#include "tests/bathy/bathy_testing.h"

namespace xbt {
namespace {

using testing::kReferenceYear;

// A possible message; group k of it is replaced by each case.
const std::vector<std::string> kGroups = {
    "JJVV",  "05034", "1407/", "745123", "012346", "12712", "88888", "05211",
    "02215", "99901", "50210", "70205",  "66666",  "13500", "21812", "ABCD="};

std::string Joined(const std::vector<std::string>& groups) {
  std::string text;
  for (const std::string& group : groups) text += (text.empty() ? "" : " ") + group;
  return text;
}

std::vector<BathyFinding> FindingsOf(const std::string& text) {
  XbtReport report;
  BathyReading reading;
  EXPECT_TRUE(DecodeBathyMessage(report, text, kReferenceYear, reading)) << text;
  return ImpossibleValues(reading);
}

// A message cut short decodes as far as it goes; what it lacks is named.
TEST(MissingParts, AMessageCutShortLacksItsLevelsOrCallSign) {
  const std::string opening = "JJVV 21034 2207/ 747188 032505";
  struct Case {
    std::string text;
    std::vector<std::string> missing;
  };
  const Case cases[] = {
      {Joined(kGroups), {}},
      {opening + " 88888 04206 02124 VLMJ=", {}},
      {opening + " 12712 40215 88888 04206 02124 VLMJ=", {}},  // section 2 in group 7
      {opening + "=", {"no profile section (8888k1)", "no call sign"}},
      // Without its section the message has no place for a call sign either.
      {opening + " VLMJ=", {"no profile section (8888k1)", "no call sign"}},
      {opening + " 88888 04206 66666", {"no level", "no call sign"}},
      {opening + " 88888 04206 02124 66666", {"no call sign"}},
      {opening + " 88888 04206 02/// VLMJ=", {"no level"}},  // a level without a temperature
      {opening + " 88888 04206 VLMJ=", {"no level"}},
  };
  for (const Case& c : cases) {
    XbtReport report;
    BathyReading reading;
    ASSERT_TRUE(DecodeBathyMessage(report, c.text, kReferenceYear, reading)) << c.text;
    EXPECT_EQ(MissingParts(report), c.missing) << c.text;
  }
}

TEST(ImpossibleValues, EachIsNamedWithItsGroup) {
  struct Case {
    int group;
    std::string replacement;
    const char* what;
  };
  const Case cases[] = {
      {1, "32034", "day 32 is not 1 to 31"},
      {1, "05134", "month 13 is not 1 to 12"},
      {1, "00034", "day 0 is not 1 to 31"},
      {1, "31044", "day 31 is not in month 4, which has 30 days"},
      {1, "30024", "day 30 is not in month 2, which has 29 days"},
      {2, "2507/", "hour 25 is not 0 to 23"},
      {2, "1460/", "minute 60 is not 0 to 59"},
      {3, "945123", "quadrant 9 is not 1, 3, 5 or 7"},
      {3, "045123", "quadrant 0 is not 1, 3, 5 or 7"},
      {3, "Q45123", "the quadrant is not a digit"},
      {3, "790001", "latitude 90.001 is not 0 to 90 degrees"},
      {4, "194785", "longitude 194.785 is not 0 to 180 degrees"},
      {5, "13712", "wind direction 37 is not 0 to 36 tens of degrees or 99"},
      {8, "02450", "temperature 45.0 is not -4.00 to 36.94 degrees Celsius"},
      {8, "02541", "temperature -4.1 is not -4.00 to 36.94 degrees Celsius"},
      {11, "20205", "depth 120 m goes back up from 150 m"},
      {14, "23712", "current direction 37 is not 0 to 36 tens of degrees or 99"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> groups = kGroups;
    groups[static_cast<std::size_t>(c.group)] = c.replacement;
    const std::vector<BathyFinding> findings = FindingsOf(Joined(groups));
    ASSERT_EQ(findings.size(), 1u) << c.replacement;
    EXPECT_EQ(findings[0].group, c.group) << c.replacement;
    EXPECT_EQ(findings[0].what, c.what) << c.replacement;
  }
}

TEST(ImpossibleValues, TheEdgesOfEachRangeArePossible) {
  EXPECT_TRUE(FindingsOf(Joined(kGroups)).empty());
  const std::pair<int, std::string> possible[] = {
      {1, "29024"},  {1, "31124"},  {1, "01014"},  {2, "0000/"},  {2, "2359/"},
      {3, "790000"}, {3, "100000"}, {3, "345123"}, {3, "545123"}, {4, "180000"},
      {5, "19912"},  {5, "13612"},  {8, "02540"},  {8, "02369"},
      {11, "50205"},  // a depth given twice does not go back up
      {14, "29912"}, {14, "20012"},
  };
  for (const auto& [group, replacement] : possible) {
    std::vector<std::string> groups = kGroups;
    groups[static_cast<std::size_t>(group)] = replacement;
    EXPECT_TRUE(FindingsOf(Joined(groups)).empty()) << replacement;
  }
}

TEST(ImpossibleValues, DegreesAndMinutesOfTheOlderEditions) {
  struct Case {
    std::string position;
    int group;
    const char* what;
  };
  const Case cases[] = {
      {"74575 01220", 3, "latitude minutes 75 is not 0 to 59"},
      {"74510 01260", 4, "longitude minutes 60 is not 0 to 59"},
      {"79030 01220", 3, "latitude 90.500 is not 0 to 90 degrees"},
      {"74510 18101", 4, "longitude 181.017 is not 0 to 180 degrees"},
  };
  for (const Case& c : cases) {
    const std::vector<BathyFinding> findings =
        FindingsOf("JJYY 05034 1407/ " + c.position + " 88888 05211 02215 ABCD=");
    ASSERT_EQ(findings.size(), 1u) << c.position;
    EXPECT_EQ(findings[0].group, c.group) << c.position;
    EXPECT_EQ(findings[0].what, c.what) << c.position;
  }
  EXPECT_TRUE(FindingsOf("JJXX 05034 1407/ 79000 18000 88888 05211 02215 ABCD=").empty());
}

TEST(DecodeBathyMessage, SaysTheEditionTheDigitizationAndTheLineOfEachGroup) {
  struct Case {
    std::string text;
    const char* edition;
    int digitization;
    bool reachesBottom;
  };
  const Case cases[] = {
      {"JJVV 05034 1407/ 745123 012346 88887 05211 02215 ABCD=", "JJVV", 7, false},
      {"xx JJYY 05034 1407/ 74510 01220 88888 05211 02215 00000 ABCD=", "JJYY", 8, true},
      {"JJXX 05034 1407/ 74510 01220 8888 05211 02215 ABCD=", "JJXX", -1, false},
      {"JJXX 05034 1407/ 74510 01220 88889 05211 02215 ABCD=", "JJXX", -1, false},
  };
  for (const Case& c : cases) {
    XbtReport report;
    BathyReading reading;
    reading.digitization = 3;  // replaced
    ASSERT_TRUE(DecodeBathyMessage(report, c.text, kReferenceYear, reading)) << c.text;
    EXPECT_EQ(reading.edition, c.edition) << c.text;
    EXPECT_EQ(reading.digitization, c.digitization) << c.text;
    EXPECT_EQ(reading.reachesBottom, c.reachesBottom) << c.text;
  }
  XbtReport report;
  BathyReading reading;
  ASSERT_TRUE(DecodeBathyMessage(report, "ZCZC\nJJVV 05034\r\n1407/ 745123\n\n012346 ABCD=",
                                 kReferenceYear, reading));
  EXPECT_EQ(reading.groupLines, (std::vector<int>{1, 1, 2, 2, 4, 4}));
  EXPECT_FALSE(DecodeBathyMessage(report, "JJVX 05034", kReferenceYear, reading));
  EXPECT_EQ(reading.edition, "");
}

TEST(DigitizationMeaning, SevenAndEight) {
  EXPECT_STREQ(DigitizationMeaning(7), "values at selected depths");
  EXPECT_STREQ(DigitizationMeaning(8), "values at significant depths");
  EXPECT_EQ(DigitizationMeaning(0), nullptr);
}

}  // namespace
}  // namespace xbt
