// A cast's drop is checked as every command checks a cast: against its
// background too, so that a picture rejects what the files and messages
// reject.
#include "views/drop.h"

#include <gtest/gtest.h>

#include <optional>

#include "qc/quality_control.h"
#include "tests/views/svg_testing.h"

namespace xbt::views {
namespace {

TEST(DropOfCast, IsCheckedAgainstTheBackgroundAsTheCommandsCheckIt) {
  // A smooth cast to 400 m over a sea floor of 100 m: below the floor and
  // its margin (1.1 x 100 + 25 m) every level is bad.
  const Cast cast = testing::MakeCast(-33.5, 151.25, testing::Time(2007, 3, 12, 14, 30), 400, 1.0,
                                      [](double z) { return 20.0 - z / 50.0; });
  qc::Background background;
  background.depth = {0, 100, 500};
  background.temperature = {20.0, 18.0, 10.0};
  background.salinity = {35.0, 35.0, 35.0};
  background.seaFloorShallowest = 90;
  background.seaFloorDeepest = 100;
  const Drop withFloor = testing::Checked(
      cast, "cast", [&](const XbtReport&) { return std::optional(background); });
  const Drop without = testing::Checked(cast, "cast");

  double firstRejected = -1;
  for (const Level& level : withFloor.levels)
    if (level.status == LevelStatus::kRejected) {
      firstRejected = level.depth;
      break;
    }
  EXPECT_GT(firstRejected, 100.0);
  EXPECT_LE(firstRejected, 136.0);
  EXPECT_EQ(without.CountOf(LevelStatus::kRejected), 0u);
}

}  // namespace
}  // namespace xbt::views
