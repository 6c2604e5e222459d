// The cast's own rules: launch times to the second, and columns that fit.
#include <gtest/gtest.h>

#include <cmath>

#include "cast/cast.h"

namespace xbt {
namespace {

TEST(EpochSeconds, NamesRealInstantsOnly) {
  struct Case {
    CastTime time;
    double seconds;  // NaN: no instant
  };
  // Rows with five values leave the seconds unset, which counts as zero: the first row gives 0.0.
  // The refused rows mostly sit just past a limit, such as hour 24, minute 60 or second 60.
  const Case cases[] = {
      {{1970, 1, 1, 0, 0}, 0.0},
      {{2010, 2, 2, 15, 41, 44.0}, 1265125304.0},
      {{1934, 8, 7, 10, 22, 12.0}, -1117201068.0},  // before 1970
      {{2024, 2, 29, 0, 0}, 1709164800.0},          // a leap day
      {{2023, 2, 29, 0, 0}, kNoValue},
      {{2023, 2, 30, 12, 0}, kNoValue},
      {{2023, 13, 1, 0, 0}, kNoValue},
      {{2023, 1, 1, 24, 0}, kNoValue},
      {{2023, 1, 1, 23, 60}, kNoValue},
      {{2023, 1, 1, 23, 59, 60.0}, kNoValue},
      {{2023, 1, 1, -1, -1}, kNoValue},  // a date without a time
      {{-1, 1, 1, 0, 0}, kNoValue},
  };
  for (const Case& c : cases) {
    const auto seconds = EpochSeconds(c.time);
    if (std::isnan(c.seconds)) {
      EXPECT_FALSE(seconds) << c.time.year << "-" << c.time.month << "-" << c.time.day;
    } else {
      ASSERT_TRUE(seconds) << c.time.year << "-" << c.time.month << "-" << c.time.day;
      // Whole seconds of this size are exact in a double, so plain equality holds.
      EXPECT_EQ(*seconds, c.seconds);
      const CastTime back = TimeOfEpoch(*seconds);
      EXPECT_EQ(back.year, c.time.year);
      EXPECT_EQ(back.day, c.time.day);
      EXPECT_EQ(back.minute, c.time.minute);
    }
  }
}

TEST(EpochSeconds, KeepsFractionsOfASecond) {
  // The instant is -1117201067.75; dropping its fraction toward zero would give 13 seconds, not
  // 12.25. A quarter is exact in binary.
  const auto seconds = EpochSeconds({1934, 8, 7, 10, 22, 12.25});
  ASSERT_TRUE(seconds);
  EXPECT_DOUBLE_EQ(TimeOfEpoch(*seconds).second, 12.25);
}

TEST(CheckColumns, NamesTheColumnThatDoesNotFit) {
  CastLevels levels;
  levels.depth = {0, 1, 2};
  levels.temperature = {10, 9, 8};
  // Depth sets the length, three here. The empty salinity column passes as absent, while two
  // values do not fit.
  EXPECT_EQ(CheckColumns(levels), "");
  levels.salinity = {35, 35};
  EXPECT_EQ(CheckColumns(levels), "salinity has a length other than depth's");
  // Emptied again so that the four flags against three depths are the only misfit left to name.
  levels.salinity.clear();
  levels.flags.push_back({"temperature", FlagScheme::kIode, FlagSource::kFile, "", {1, 1, 1, 1}});
  EXPECT_EQ(CheckColumns(levels), "temperature flags have a length other than depth's");
}

TEST(FindFlags, TellsColumnsApartBySource) {
  CastLevels levels;
  levels.flags.push_back({"temperature", FlagScheme::kMqnc, FlagSource::kExpert, "ProfQP", {}});
  levels.flags.push_back({"temperature", FlagScheme::kIode, FlagSource::kAutomatic, "", {}});
  // Both columns flag temperature. Without a source the lookup gives the expert one, which also
  // stands first; naming the source reaches the other.
  ASSERT_NE(FindFlags(levels, "temperature"), nullptr);
  EXPECT_EQ(FindFlags(levels, "temperature")->origin, "ProfQP");
  EXPECT_EQ(FindFlags(levels, "temperature", FlagSource::kAutomatic)->scheme, FlagScheme::kIode);
  EXPECT_EQ(FindFlags(levels, "salinity"), nullptr);
}

}  // namespace
}  // namespace xbt
