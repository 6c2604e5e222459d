// WOD native ASCII field by field: packed numbers, a cast written by hand,
// every section written and read back the same, and casts that must fail
// with the field and place named.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "formats/wod/wod_format.h"
#include "tests/formats/wod/wod_testing.h"

namespace xbt::wod {
namespace {

using testing::EverySection;
using testing::Number;
using testing::OneTemperatureProfile;
using testing::TextOf;

// A packed number holds its count of significant digits, its width in characters, its decimals and
// its digits. The width counts the minus sign: -1.23 has 3 digits but 4 characters. Digits are
// padded with zeros to reach the decimals, so 0.0016 counts 4 digits, not 2.
TEST(PackNumber, TakesTheFewestDecimalsThatReadBackTheSameValue) {
  struct Case {
    double value;
    int significant, total, precision;
    long long digits;
    const char* text;
  };
  // value            S  T  P  V            as text
  const Case cases[] = {
      {8.96,             3, 3, 2, 896,         "8.96"},
      {-1.23,            3, 4, 2, -123,        "-1.23"},
      {0.05,             2, 2, 2, 5,           "0.05"},
      {-0.05,            2, 3, 2, -5,          "-0.05"},
      {0.0016,           4, 4, 4, 16,          "0.0016"},
      {0.0,              1, 1, 0, 0,           "0"},
      {9500110.0,        7, 7, 0, 9500110,     "9500110"},
      {-172.27,          5, 6, 2, -17227,      "-172.27"},
      {481.119,          6, 6, 3, 481119,      "481.119"},
      {999999999.0,      9, 9, 0, 999999999,   "999999999"},
      {-99999999.0,      8, 9, 0, -99999999,   "-99999999"},
      {1.0 / 3.0,        9, 9, 9, 333333333,   "0.333333333"},  // no exact decimal: all 9 digits
      // Too small to write out to its decimals in 9 characters: its digits alone.
      {-1.23e-7,         3, 4, 9, -123,        "-0.000000123"},
      {-4.5e-8,          2, 3, 9, -45,         "-0.000000045"},
  };
  for (const Case& c : cases) {
    WodNumber number;
    // Fatal, because the fields of a number that was not packed mean nothing.
    ASSERT_TRUE(PackNumber(c.value, number)) << c.value;
    EXPECT_EQ(number.significant, c.significant) << c.value;
    EXPECT_EQ(number.total, c.total) << c.value;
    EXPECT_EQ(number.precision, c.precision) << c.value;
    EXPECT_EQ(number.digits, c.digits) << c.value;
    EXPECT_EQ(number.Text(), c.text);
    // One third is cut to 0.333333333, which is another double, so the exact comparison is skipped
    // for that row.
    if (c.digits != 333333333) {
      EXPECT_EQ(number.Value(), c.value) << c.value;
    }
  }
  WodNumber number;
  // NaN packs successfully, as a number that is not present. Failure is kept for values that are
  // there but cannot be written.
  EXPECT_TRUE(PackNumber(std::nan(""), number));
  EXPECT_FALSE(number.Present());
  EXPECT_TRUE(std::isnan(number.Value()));
  EXPECT_FALSE(PackNumber(1e9, number));  // ten digits
  // Nine digits and a minus sign make ten characters. -99999999 in the table, with eight digits,
  // is the longest negative whole number that fits.
  EXPECT_FALSE(PackNumber(-100000000.0, number));
  EXPECT_FALSE(PackNumber(std::numeric_limits<double>::infinity(), number));
}

TEST(FormatWodCast, WritesTheFieldsInTheirOrderAndCountsItsOwnBytes) {
  // Checked by hand against the manual's tables 10.1 to 10.3.
  const std::string expected = std::string("C279") +
                               "512345" "AU" "17"        // unique cast, country, cruise
                               "2001" " 3" " 4"          // year, month, day
                               "331125"                  // 12.5 h
                               "452-3385" "55215121"     // -33.85, 151.21
                               "12" "0" " 1"             // 2 levels, observed, 1 variable
                               "11" "0" "10"             // temperature, flag 0, no codes
                               "0" "0" "0"               // no character data, headers
                               "1100" "00" "331205" "00" // 0 m: 20.5
                               "22010" "00" "-";         // 10 m: no temperature
  // A packed number is written as three single digits, then its characters: 452-3385 says 4
  // digits, 5 characters, 2 decimals, so -33.85. An absent number is a lone "-" with no flags
  // after it, which is how the cast ends.
  EXPECT_EQ(TextOf(OneTemperatureProfile()), expected);
  // In C279 the 2 says that the count has two digits and 79 is the count. It covers the whole
  // text, the leading "C279" included.
  EXPECT_EQ(expected.size(), 79u);

  WodCast read;
  WodError error;
  ASSERT_TRUE(ParseWodCast(expected, read, error)) << error.what;
  EXPECT_EQ(read.uniqueCast, 12345);
  EXPECT_EQ(read.country, "AU");
  EXPECT_EQ(read.month, 3);
  EXPECT_EQ(read.time.Value(), 12.5);
  EXPECT_EQ(read.latitude.Value(), -33.85);
  ASSERT_EQ(read.levels.size(), 2u);
  EXPECT_EQ(read.levels[0].values[0].value.Value(), 20.5);
  EXPECT_FALSE(read.levels[1].values[0].value.Present());
}

// Writing what was read must give the same text, which covers the fields without listing them. The
// single checks after it catch a field that reader and writer would both get wrong in the same
// way.
TEST(ParseWodCast, EverySectionReadsBackAsWritten) {
  for (const char version : {'C', 'Q', 'B'}) {
    SCOPED_TRACE(version);
    const std::string text = TextOf(EverySection(version));
    WodCast read;
    WodError error;
    ASSERT_TRUE(ParseWodCast(text, read, error)) << error.what << " at " << error.offset;
    EXPECT_EQ(TextOf(read), text);
    EXPECT_EQ(read.version, version);
    // The size checks are fatal where an element is indexed right after them.
    ASSERT_EQ(read.texts.size(), 2u);
    EXPECT_EQ(read.texts[1].text, "ST-7");
    ASSERT_EQ(read.investigators.size(), 2u);
    EXPECT_EQ(read.investigators[1].variable, -5006);
    ASSERT_EQ(read.secondary.size(), 4u);
    EXPECT_EQ(read.secondary[2].value.Value(), -1.0);
    ASSERT_EQ(read.taxa.size(), 2u);
    EXPECT_EQ(read.taxa[0][1].flag, 3);
    ASSERT_EQ(read.levels.size(), 3u);
    EXPECT_FALSE(read.levels[1].depth.Present());
    EXPECT_EQ(read.levels[0].values[0].value.Value(), -1.23);
    EXPECT_EQ(read.levels[0].values[0].originatorFlag, 1);
    EXPECT_EQ(read.levels[0].depthOriginatorFlag, 2);
    EXPECT_FALSE(read.levels[2].values[1].value.Present());
    // IQuOD's additions: the uncertainties and the mark after each value.
    EXPECT_EQ(read.variables[1].metadata[0].mark, version == 'Q' ? '1' : '0');
    EXPECT_EQ(read.latitudeUncertainty.Present(), version == 'Q');
    // Versions C and B have no uncertainties to compare.
    if (version == 'Q') {
      EXPECT_EQ(read.levels[2].depthUncertainty.Value(), 0.0016);
      EXPECT_EQ(read.levels[0].values[0].uncertainty.Value(), 0.01);
    }
  }
}

// The cast of OneTemperatureProfile with one stretch replaced by text of
// the same length.
std::string Damaged(const std::string& from, const std::string& to) {
  // The replacement has the same length so that the byte count stays right; otherwise a wrong
  // count could be reported instead of the damaged field. Only the first match of `from` is
  // replaced, so it must be long enough to hit the intended place.
  std::string text = TextOf(OneTemperatureProfile());
  const std::size_t at = text.find(from);
  // ASSERT_NE cannot be used here, as it returns without a value and this function returns a
  // string. If nothing matches, the replace below throws.
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(from.size(), to.size());
  return text.replace(at, from.size(), to);
}

TEST(ParseWodCast, NamesTheFieldThatIsNotWhatTheLayoutPutsThere) {
  WodCast withHeader = OneTemperatureProfile();
  withHeader.secondary = {{29, Number(1, 1, 0, 2), '0'}};
  // The 9 covers what follows it: 11 for one header, 229 for code 29, and 1102 for the value 2.
  std::string badTotal = TextOf(withHeader);
  badTotal.replace(badTotal.find("19112291102"), 2, "18");  // a total of 9 said 8
  WodCast withCruise = OneTemperatureProfile();
  withCruise.texts = {{1, "AB"}};
  // In "1611 2AB", 16 is a total of 6 characters, the next 1 the number of entries, then come type
  // 1, length 2 and the text. Changing the type leaves total and length correct.
  std::string badType = TextOf(withCruise);
  badType.replace(badType.find("1611 2AB"), 4, "1615");  // an entry of type 5
  struct Case {
    const char* name;
    std::string text;
    const char* what;
  };
  // The second level takes 8 characters, "22010", "00" and "-", which is what remains when the
  // count says one level. For version B, position 46 is the profile type, changed from 0
  // (observed) to 1 (standard).
  const Case cases[] = {
      {"byte_count_off_by_one", Damaged("C279", "C280"),
       "its byte count says 80 characters, the text has 79"},
      {"letter_in_a_temperature", Damaged("331205", "3312x5"),
       "level 1: value: \"2x5\" is not a number"},
      {"letter_in_a_flag", Damaged("110000", "11000x"),
       "level 1: originator's depth flag \"x\" is not a number"},
      {"more_levels_than_the_text", Damaged("120 1", "130 1"),
       "the cast ends after 2 of its 3 levels"},
      {"fewer_levels_than_the_text", Damaged("120 1", "110 1"),
       "8 characters after the last level, within the cast's byte count"},
      {"unknown_version", Damaged("C279", "Z279"), "version character 'Z' is none of A B C Q"},
      {"standard_levels_of_version_b", Damaged("C279", "B279").replace(46, 1, "1"),
       "standard levels of version B carry no depths of their own; not read"},
      {"secondary_total_wrong", badTotal,
       "secondary header: its total says 8 characters, its fields take 9"},
      {"blank_year", Damaged("2001", "    "), "year is blank"},
      {"character_data_of_type_5", badType,
       "character data of type 5 (1 cruise, 2 station, 3 investigators)"},
  };
  for (const Case& c : cases) {
    WodCast read;
    WodError error;
    EXPECT_FALSE(ParseWodCast(c.text, read, error)) << c.name;
    EXPECT_EQ(error.what, c.what) << c.name;
  }

  // The place is the character the failure is at.
  WodCast read;
  WodError error;
  const std::string letter = Damaged("331205", "3312x5");
  ASSERT_FALSE(ParseWodCast(letter, read, error));
  // The offset is that of the number's first digit, not of the letter x and not of the three size
  // digits before it.
  EXPECT_EQ(error.offset, letter.find("2x5"));
}

TEST(ReadCastLength, ReadsTheCountOnlyWhereACastStarts) {
  struct Case {
    const char* text;
    bool starts;
    std::size_t length;
  };
  // A start is a version letter, a digit saying how long the count is, and the count: C, 4, 1303.
  // Refused are a length of 0, an unknown letter, a count cut short, a missing letter and a blank
  // inside the count.
  const Case cases[] = {
      {"C41303567064US", true, 1303}, {"Q3373813393621", true, 373}, {"B15", true, 5},
      {"C01303", false, 0},           {"D41303", false, 0},          {"C4130", false, 0},
      {"41303567064", false, 0},      {"C4 303", false, 0},          {"", false, 0},
  };
  for (const Case& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(ReadCastLength(c.text, length), c.starts) << c.text;
    if (c.starts) {
      EXPECT_EQ(length, c.length) << c.text;
    }
  }
}

TEST(AppendWodLines, WritesEightyCharacterLinesThePaddedLastOneToo) {
  std::string out;
  AppendWodLines(std::string(170, 'x'), out, "\r\n");
  // 170 characters fill two lines and 10 places of a third, each 80 characters plus 2 for the line
  // end. The third starts at 164, its padding at 174 and its line end at 244.
  ASSERT_EQ(out.size(), 3u * 82u);
  EXPECT_EQ(out.substr(80, 2), "\r\n");
  EXPECT_EQ(out.substr(164, 10), std::string(10, 'x'));  // the third line
  EXPECT_EQ(out.substr(174, 70), std::string(70, ' '));
  EXPECT_EQ(out.substr(244), "\r\n");
  std::string none;
  // Empty text gives no line at all, not a line of 80 blanks.
  AppendWodLines("", none);
  EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace xbt::wod
