#include "descriptors/descriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "descriptors/catalogue.h"
#include "descriptors/code_tables.h"
#include "descriptors/raw_value.h"

namespace xbt {
namespace {

ValueArea AllOnes() {
  ValueArea v;
  v.fill(0xFF);
  return v;
}

TEST(Descriptor, FreshAndDefinedDescriptorsAreMissing) {
  Descriptor blank;
  EXPECT_FALSE(blank.IsSet());
  EXPECT_EQ(blank.GetValue(), AllOnes());
  EXPECT_EQ(blank.GetFxy(), 0);
  EXPECT_STREQ(blank.GetName(), "");

  FXY04002 month;
  month.SetValue(5);
  ASSERT_TRUE(month.IsSet());
  month.Define(4002, 1, 0, 1, 4, 12, 0, "MONTH OF YEAR", "NUMERIC");
  EXPECT_FALSE(month.IsSet());
  EXPECT_EQ(month.GetValue(), AllOnes());
}

TEST(Descriptor, SignedRangeAcceptsTheEdgesOnly) {
  struct Case {
    int raw;
    bool accepted;
  };
  FXY04002 month;  // 1..12
  for (Case c : {Case{0, false}, Case{1, true}, Case{12, true}, Case{13, false}}) {
    month.SetValue(c.raw);
    EXPECT_EQ(month.IsSet(), c.accepted) << c.raw;
    EXPECT_EQ(month.GetRaw(), c.accepted ? c.raw : -1) << c.raw;
    ValueArea v = month.GetValue();
    for (int i = 4; i < kValueAreaSize; ++i) ASSERT_EQ(v[i], 0xFF);
  }
  FXY04025A displacement;  // 0..4094 with a negative reference
  displacement.SetValue(-1);
  EXPECT_FALSE(displacement.IsSet());
  displacement.SetValue(4094);
  EXPECT_TRUE(displacement.IsSet());
}

TEST(Descriptor, UniqueTagTakesUnsignedRawValues) {
  FXY48302 tag;  // maximum stored as -3
  tag.SetUnsignedValue(4294967293u);
  EXPECT_TRUE(tag.IsSet());
  EXPECT_EQ(static_cast<std::uint32_t>(tag.GetRaw()), 4294967293u);
  for (unsigned rejected : {4294967294u, 4294967295u}) {
    tag.SetUnsignedValue(rejected);
    EXPECT_FALSE(tag.IsSet());
    EXPECT_EQ(tag.GetValue(), AllOnes());
  }
  for (int raw : {0, 1, 100}) {
    tag.SetValue(raw);  // the signed set rejects everything for this element
    EXPECT_FALSE(tag.IsSet()) << raw;
  }
  tag.SetUnsignedValue(0);
  EXPECT_TRUE(tag.IsSet());
}

TEST(Descriptor, TextIsCutOrPaddedToItsWidth) {
  struct Case {
    const char* text;
    const char* stored;  // the first 9 bytes
  };
  const Case cases[] = {
      {"ABC", "ABC\0\0\0\0\0\0"},
      {"ABCDEFGHIJKL", "ABCDEFGHI"},
      {"", "\0\0\0\0\0\0\0\0\0"},
  };
  for (const Case& c : cases) {
    FXY01011 callSign;
    callSign.SetText(c.text);
    EXPECT_TRUE(callSign.IsSet());
    ValueArea v = callSign.GetValue();
    EXPECT_EQ(std::memcmp(v.data(), c.stored, 9), 0) << c.text;
    for (int i = 9; i < kValueAreaSize; ++i) ASSERT_EQ(v[i], 0xFF) << c.text;
  }
}

TEST(Descriptor, NumberOnTextElementEmptiesValueButKeepsFlag) {
  FXY01011 callSign;
  callSign.SetText("ABC");
  callSign.SetValue(5);
  EXPECT_EQ(callSign.GetValue(), AllOnes());
  EXPECT_TRUE(callSign.IsSet());
}

TEST(Descriptor, TextOnNumericElementCopiesWidthOverEightCharacters) {
  FXY22042S sample;  // 12 bits: one character
  sample.SetText("XY");
  EXPECT_TRUE(sample.IsSet());
  ValueArea v = sample.GetValue();
  EXPECT_EQ(v[0], 'X');
  EXPECT_EQ(v[1], 0xFF);
}

TEST(Descriptor, CopyCarriesValueAndFlag) {
  FXY22042S a;
  a.SetValue(2225);
  FXY22042S b = a;
  EXPECT_TRUE(b.IsSet());
  EXPECT_EQ(b.GetRaw(), 2225);
  EXPECT_STREQ(b.GetName(), "SEA TEMPERATURE");
  FXY22042S c;
  c = b;
  EXPECT_EQ(c.GetValue(), a.GetValue());
}

}  // namespace
}  // namespace xbt

namespace xbt {
namespace {

// RoundHalfAway stands in for std::llround where profiles are converted:
// the same whole number for every value, the halves and the neighbours of
// halves included.
TEST(RoundHalfAway, GivesWhatLlroundGives) {
  const double cases[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5,
                          0.49999999999999994, -0.49999999999999994, 0.5000000000000001,
                          2849.9999999999995, 28.499999999999996, 1e15 + 0.5, -1e15 - 0.5,
                          4503599627370495.5, 4503599627370496.0, 9007199254740993.0,
                          -9007199254740993.0, 1e18, -1e18, 2.49e-300};
  for (const double value : cases) EXPECT_EQ(RoundHalfAway(value), std::llround(value)) << value;
  // Hundredths of metres and degrees as profiles hold them, and the halves
  // between them.
  std::mt19937_64 random(20240604);
  std::uniform_real_distribution<double> metres(-20000.0, 20000.0);
  for (int i = 0; i < 200000; ++i) {
    const double hundredths = metres(random) * 100.0;
    const double half = std::floor(hundredths) + 0.5;
    ASSERT_EQ(RoundHalfAway(hundredths), std::llround(hundredths)) << hundredths;
    ASSERT_EQ(RoundHalfAway(half), std::llround(half)) << half;
    ASSERT_EQ(RoundHalfAway(std::nextafter(half, 0.0)), std::llround(std::nextafter(half, 0.0)));
  }
}

}  // namespace
}  // namespace xbt
