// Survey formats: one small profile, just south of the equator and just west
// of Greenwich, written in every format and compared byte for byte with a
// golden file; the S12 checksum recomputed; the line ends each reader needs.
#include "survey/survey_formats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace xbt::survey {
namespace {

// 2024-03-01 (day 61 of a leap year) at 06:07:08, at 0°30' S, 0°15'30" W.
SoundSpeedProfile SouthOfTheEquator() {
  SoundSpeedProfile profile;
  profile.name = "T5_00104";
  profile.probe = "Sippican T-5";
  profile.time = {2024, 3, 1, 6, 7, 8};
  profile.latitude = -0.5;
  profile.longitude = -(15.0 + 30.0 / 60.0) / 60.0;
  profile.levels = {{0.0, 1541.2345, 28.51, 35.0},
                    {0.68, 1541.2501, 28.49, 35.0},
                    {52.4, 1536.005, 26.125, 35.0},
                    {760.0, 1489.9949, 5.5, 34.5}};
  return profile;
}

std::string GoldenPath(const SurveyFormatName& entry) {
  return std::string(XBT_TEST_DATA_DIR) + "/survey/golden/south_of_equator" +
         std::string(entry.extension);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The line and column where two texts first differ, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::size_t i = 0, line = 1, column = 1;
  for (; i < got.size() && i < want.size() && got[i] == want[i]; ++i) {
    ++column;
    if (got[i] == '\n') ++line, column = 1;
  }
  std::ostringstream text;
  text << "first difference at line " << line << ", column " << column << ": got \""
       << got.substr(i, 20) << "\", want \"" << want.substr(i, 20) << "\"";
  return text.str();
}

// XBT_UPDATE_GOLDEN=1 rewrites the golden files (to be read by hand before
// they are committed).
TEST(SurveyFormats, EachFormatMatchesItsGoldenFile) {
  const SoundSpeedProfile profile = SouthOfTheEquator();
  for (const SurveyFormatName& entry : SurveyFormatNames()) {
    const std::string text = WriteSurveyProfile(entry.format, profile);
    if (std::getenv("XBT_UPDATE_GOLDEN"))
      std::ofstream(GoldenPath(entry), std::ios::binary) << text;
    const std::string golden = ReadWhole(GoldenPath(entry));
    ASSERT_FALSE(golden.empty()) << GoldenPath(entry);
    EXPECT_EQ(text, golden) << entry.name << ": " << FirstDifference(text, golden);
  }
}

TEST(SurveyFormats, CrLfWhereTheReadersNeedItLfElsewhere) {
  const SoundSpeedProfile profile = SouthOfTheEquator();
  for (const SurveyFormatName& entry : SurveyFormatNames()) {
    const std::string text = WriteSurveyProfile(entry.format, profile);
    const bool crlf = entry.format == SurveyFormat::kS12 || entry.format == SurveyFormat::kCaris ||
                      entry.format == SurveyFormat::kHypack || entry.format == SurveyFormat::kCalc;
    std::size_t lines = 0, crlfLines = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') ++lines, crlfLines += i > 0 && text[i - 1] == '\r';
    ASSERT_GT(lines, 4u) << entry.name;
    EXPECT_EQ(crlfLines, crlf ? lines : 0u) << entry.name;
    EXPECT_EQ(text.back(), '\n') << entry.name;
  }
}

// The datagram ends "*XX\" CR LF, XX the XOR of everything between '$' and '*'.
TEST(SurveyFormats, S12ChecksumIsTheXorAfterTheDollar) {
  const std::string text = WriteSurveyProfile(SurveyFormat::kS12, SouthOfTheEquator());
  ASSERT_EQ(text.rfind("$MVS12,", 0), 0u);
  const std::size_t star = text.rfind('*');
  ASSERT_NE(star, std::string::npos);
  unsigned checksum = 0;
  for (std::size_t i = 1; i < star; ++i) checksum ^= static_cast<unsigned char>(text[i]);
  char expected[8];
  std::snprintf(expected, sizeof expected, "*%02X\\\r\n", checksum);
  EXPECT_EQ(text.substr(star), expected);
  EXPECT_EQ(DatagramChecksum("$AB*"), static_cast<unsigned>('A' ^ 'B'));
  EXPECT_EQ(DatagramChecksum("no dollar"), 0u);
}

// Latitudes and longitudes between -1° and 0° keep their sign in every
// format that writes degrees and minutes apart.
TEST(SurveyFormats, SignOfAnglesBetweenMinusOneAndZero) {
  SoundSpeedProfile profile = SouthOfTheEquator();
  EXPECT_NE(
      WriteSurveyProfile(SurveyFormat::kCaris, profile).find(" -00:30:00.00 -000:15:30.00\r\n"),
      std::string::npos);
  EXPECT_NE(WriteSurveyProfile(SurveyFormat::kS12, profile).find("\r\n0030.00,S,00015.50,W,"),
            std::string::npos);
  profile.latitude = 0.5;
  profile.longitude = 0.25;
  EXPECT_NE(WriteSurveyProfile(SurveyFormat::kCaris, profile).find(" 00:30:00.00 000:15:00.00\r\n"),
            std::string::npos);
  EXPECT_NE(WriteSurveyProfile(SurveyFormat::kS12, profile).find("\r\n0030.00,N,00015.00,E,"),
            std::string::npos);
  // Minutes that round up to 60 carry into the degrees.
  profile.latitude = -(12.0 + 59.0 / 60.0 + 59.999 / 3600.0);
  EXPECT_NE(WriteSurveyProfile(SurveyFormat::kS12, profile).find("\r\n1300.00,S,"),
            std::string::npos);
  EXPECT_NE(WriteSurveyProfile(SurveyFormat::kCaris, profile).find(" -13:00:00.00 "),
            std::string::npos);
}

// Body lines are formatted without printf, and must read as printf's "%.3f"
// and "%12.4f" would write them: ties of the binary value, negative zero,
// values rounding to zero from below, wide and tiny values.
TEST(SurveyFormats, NumbersAreWhatPrintfWrites) {
  const std::vector<double> values{0.0,    -0.0,      26.125,    0.0005,     -0.0004,
                                   1.0005, 1541.2345, 2.5e-7,    -1234.5678, 98765.4321,
                                   1e15,   0.1 + 0.2, 1.0 / 3.0, 1499.99995, -1e-300};
  SoundSpeedProfile profile = SouthOfTheEquator();
  profile.levels.clear();
  for (double v : values) profile.levels.push_back({v, -v, v * 7.0, v / 3.0});
  std::string csv, sonardyne;
  char line[256];
  for (const SoundSpeedLevel& l : profile.levels) {
    std::snprintf(line, sizeof line, "%.3f,%.3f,%.3f,%.3f\n", l.depth, l.speed, l.salinity,
                  l.temperature);
    csv += line;
    std::snprintf(line, sizeof line, "%12.4f%12.4f%12.4f%12.4f\n", l.depth, l.speed, l.salinity,
                  l.temperature);
    sonardyne += line;
  }
  const std::string csvText = WriteSurveyProfile(SurveyFormat::kCsv, profile);
  EXPECT_EQ(csvText.substr(csvText.size() - csv.size()), csv);
  const std::string proText = WriteSurveyProfile(SurveyFormat::kSonardyne, profile);
  EXPECT_EQ(proText.substr(proText.size() - sonardyne.size()), sonardyne);
}

// A drop without a launch time or a position: CSV writes what there is,
// leaving the missing values empty; MB-System leaves them out of its
// comment; ELAC needs neither; every other format names what its header
// needs and writes nothing.
TEST(SurveyFormats, WhatEachFormatNeedsOfTheLaunch) {
  struct Case {
    SurveyFormat format;
    const char* withoutTime;
    const char* withoutPosition;
  };
  const Case cases[] = {
      {SurveyFormat::kCsv, "", ""},
      {SurveyFormat::kAsvp, "no date and time", "no position"},
      {SurveyFormat::kS12, "no date and time", "no position"},
      {SurveyFormat::kCaris, "no date and time", "no position"},
      {SurveyFormat::kHypack, "no date and time", "no position"},
      {SurveyFormat::kSonardyne, "no date and time", ""},
      {SurveyFormat::kUnb, "no date and time", "no position"},
      {SurveyFormat::kElac, "", ""},
      {SurveyFormat::kCalc, "no date and time", ""},
      {SurveyFormat::kMbSystem, "", ""},
  };
  for (const Case& c : cases) {
    const std::string name(SurveyFormatEntry(c.format).name);
    SoundSpeedProfile untimed = SouthOfTheEquator();
    untimed.hasTime = false;
    SoundSpeedProfile unplaced = SouthOfTheEquator();
    unplaced.hasPosition = false;
    SoundSpeedProfile neither = unplaced;
    neither.hasTime = false;
    EXPECT_EQ(SurveyProfileLacks(c.format, SouthOfTheEquator()), "") << name;
    EXPECT_EQ(SurveyProfileLacks(c.format, untimed), c.withoutTime) << name;
    EXPECT_EQ(SurveyProfileLacks(c.format, unplaced), c.withoutPosition) << name;
    const bool both = *c.withoutTime != '\0' && *c.withoutPosition != '\0';
    EXPECT_EQ(SurveyProfileLacks(c.format, neither),
              both ? "no date, time or position" : *c.withoutTime ? c.withoutTime
                                                                   : c.withoutPosition)
        << name;
    for (const SoundSpeedProfile* profile : {&untimed, &unplaced, &neither})
      EXPECT_EQ(WriteSurveyProfile(c.format, *profile).empty(),
                !SurveyProfileLacks(c.format, *profile).empty())
          << name;
  }
  SoundSpeedProfile neither = SouthOfTheEquator();
  neither.hasTime = false;
  neither.hasPosition = false;
  EXPECT_TRUE(WriteSurveyProfile(SurveyFormat::kCsv, neither)
                  .starts_with("Date, \nTime, \nLatitude, \nLongitude, \ndepth, sound speed, "
                               "salinity, temperature\n0.000,"));
  SoundSpeedProfile timed = neither;
  timed.hasTime = true;
  EXPECT_TRUE(WriteSurveyProfile(SurveyFormat::kMbSystem, timed)
                  .starts_with("# Water velocity profile from XBT drop T5_00104 (Sippican T-5)\n"
                               "# Cast 2024-03-01 06:07:08 UTC\n# depth (m)"));
  EXPECT_EQ(WriteSurveyProfile(SurveyFormat::kMbSystem, neither).find("# Cast"),
            std::string::npos);
  // ELAC's conductivity takes the pressure at 45 degrees without a position.
  SoundSpeedProfile at45 = SouthOfTheEquator();
  at45.latitude = 45.0;
  EXPECT_EQ(WriteSurveyProfile(SurveyFormat::kElac, neither),
            WriteSurveyProfile(SurveyFormat::kElac, at45));
}

// The day of the year in CARIS, UNB and CALC headers follows the Gregorian
// calendar: leap years every fourth year, but not in a century unless it
// divides by 400.
TEST(SurveyFormats, DayOfYearFollowsTheGregorianRule) {
  struct Case {
    int year, month, day;
    const char* caris;  // YYYY-DDD
    const char* calc;   // YYDDD
  };
  const Case cases[] = {
      {2024, 2, 28, "2024-059", "24059"}, {2024, 3, 1, "2024-061", "24061"},
      {2023, 3, 1, "2023-060", "23060"},  {2100, 3, 1, "2100-060", "00060"},
      {2000, 3, 1, "2000-061", "00061"},  {2024, 12, 31, "2024-366", "24366"},
  };
  for (const Case& c : cases) {
    SoundSpeedProfile profile = SouthOfTheEquator();
    profile.time = {c.year, c.month, c.day, 6, 7, 8};
    const std::string caris = std::string("Section ") + c.caris + " 06:07:08";
    EXPECT_NE(WriteSurveyProfile(SurveyFormat::kCaris, profile).find(caris), std::string::npos)
        << caris;
    const std::string unb = std::string(c.caris).replace(4, 1, " ") + " 06:07:08 # date";
    EXPECT_NE(WriteSurveyProfile(SurveyFormat::kUnb, profile).find(unb), std::string::npos)
        << unb;
    const std::string calc = std::string("DATE:") + c.calc + " TIME:06:07";
    EXPECT_NE(WriteSurveyProfile(SurveyFormat::kCalc, profile).find(calc), std::string::npos)
        << calc;
  }
}

TEST(SurveyFormats, NamesAndExtensions) {
  for (const SurveyFormatName& entry : SurveyFormatNames()) {
    EXPECT_EQ(SurveyFormatNamed(entry.name), entry.format);
    EXPECT_EQ(&SurveyFormatEntry(entry.format), &entry);
    EXPECT_EQ(entry.extension.front(), '.');
  }
  EXPECT_FALSE(SurveyFormatNamed("qps"));
}

}  // namespace
}  // namespace xbt::survey
