// The equation choice: names, the pressure each equation is given, and the
// recorder's own column.
#include "seawater/profile_speed.h"

#include <gtest/gtest.h>

#include <vector>

#include "seawater/pressure.h"
#include "seawater/sound_speed.h"
#include "tests/seawater/teos10_table.h"

namespace xbt::seawater {
namespace {

TEST(SoundSpeedEquationNamed, EveryNameRoundTripsAndOthersAreRefused) {
  for (const SoundSpeedEquationName& entry : SoundSpeedEquationNames())
    EXPECT_EQ(SoundSpeedEquationNamed(entry.name), entry.equation) << entry.name;
  EXPECT_FALSE(SoundSpeedEquationNamed("UNESCO"));
  EXPECT_FALSE(SoundSpeedEquationNamed(""));
  EXPECT_FALSE(SoundSpeedEquationNamed("teos-10"));
}

// Rows of MK21 exports, their speeds computed from the printed values: the
// recorder rounds these to the printed 1505.53 and 1473.50.
TEST(SoundSpeedAtDepth, Mk21IsIpts68WithDecibarsEqualToMetres) {
  EXPECT_NEAR(SoundSpeedAtDepth(SoundSpeedEquation::kMk21, 33.0, 15.38, 0.0, 33.5), 1505.5358,
              5e-5);
  EXPECT_NEAR(SoundSpeedAtDepth(SoundSpeedEquation::kMk21, 32.5, 4.90, 388.9, -10.0), 1473.4973,
              5e-5);
  // The latitude plays no part in it.
  EXPECT_EQ(SoundSpeedAtDepth(SoundSpeedEquation::kMk21, 35.0, 4.0, 1500.0, 0.0),
            SoundSpeedAtDepth(SoundSpeedEquation::kMk21, 35.0, 4.0, 1500.0, 80.0));
}

// The survey equations take pressure from depth at the latitude, so at 2000 m
// they sit about 0.35 m/s above the recorder's value and depend on latitude.
TEST(SoundSpeedAtDepth, SurveyEquationsTakePressureAtTheLatitude) {
  const double z = 2000.0;
  const double p = PressureFromHeight(-z, 30.0);
  EXPECT_DOUBLE_EQ(SoundSpeedAtDepth(SoundSpeedEquation::kUnescoIts90, 35.0, 3.0, z, 30.0),
                   UnescoSoundSpeedIts90(35.0, 3.0, p));
  EXPECT_DOUBLE_EQ(SoundSpeedAtDepth(SoundSpeedEquation::kUnesco, 35.0, 3.0, z, 30.0),
                   UnescoSoundSpeed(35.0, 3.0 * 1.00024, p));
  EXPECT_DOUBLE_EQ(SoundSpeedAtDepth(SoundSpeedEquation::kDelGrosso, 35.0, 3.0, z, 30.0),
                   DelGrossoSoundSpeed(35.0, 3.0, p));
  EXPECT_DOUBLE_EQ(SoundSpeedAtDepth(SoundSpeedEquation::kMackenzie, 35.0, 3.0, z, 30.0),
                   MackenzieSoundSpeed(35.0, 3.0, z));
  const double mk21 = SoundSpeedAtDepth(SoundSpeedEquation::kMk21, 35.0, 3.0, z, 30.0);
  EXPECT_NEAR(SoundSpeedAtDepth(SoundSpeedEquation::kUnesco, 35.0, 3.0, z, 30.0) - mk21, 0.35, 0.1);
  EXPECT_LT(SoundSpeedAtDepth(SoundSpeedEquation::kUnesco, 35.0, 3.0, z, 0.0),
            SoundSpeedAtDepth(SoundSpeedEquation::kUnesco, 35.0, 3.0, z, 60.0));
}

// TEOS-10 from what a drop gives (practical salinity, in-situ temperature,
// depth, latitude) against python3-gsw: SR_from_SP, CT_from_t and
// sound_speed at the pressure p_from_z gives, to 1e-9 relative.
TEST(SoundSpeedAtDepth, Teos10MatchesGswFromInSituTemperatureAndDepth) {
  const auto rows = ReadTeos10Table<5>("teos10_speed_at_depth.txt");
  ASSERT_EQ(rows.size(), 72u);
  for (const auto& [sp, t, depth, latitude, expected] : rows)
    EXPECT_NEAR(SoundSpeedAtDepth(SoundSpeedEquation::kTeos10, sp, t, depth, latitude), expected,
                1e-9 * expected)
        << "SP " << sp << " t " << t << " depth " << depth << " latitude " << latitude;
}

// A drop's levels by DropSoundSpeed are the very bits SoundSpeedAtDepth gives,
// level by level and all levels at once (an odd count, so that levels go
// both in pairs and alone), for every equation offered, at the surface, in
// the deep ocean and at the poles and the equator.
TEST(DropSoundSpeed, GivesSoundSpeedAtDepthToTheBit) {
  const std::vector<double> temperatures{28.51, 26.125, 5.5, -1.8, 2.46};
  const std::vector<double> depths{0.0, 0.68, 760.0, 1830.3, 10000.0};
  for (const SoundSpeedEquationName& entry : SoundSpeedEquationNames())
    for (const double salinity : {0.0, 33.0, 35.0, 40.0})
      for (const double latitude : {-90.0, -0.5, 0.0, 33.51234, 45.0, 89.9}) {
        const DropSoundSpeed drop(entry.equation, salinity, latitude);
        std::vector<double> together(depths.size());
        drop.AtDepths(temperatures, depths, together);
        for (std::size_t i = 0; i < depths.size(); ++i) {
          const double expected =
              SoundSpeedAtDepth(entry.equation, salinity, temperatures[i], depths[i], latitude);
          EXPECT_EQ(drop.AtDepth(temperatures[i], depths[i]), expected)
              << entry.name << " S " << salinity << " lat " << latitude << " z " << depths[i];
          EXPECT_EQ(together[i], expected)
              << entry.name << " S " << salinity << " lat " << latitude << " z " << depths[i];
        }
      }
}

// Levels of their own salinities, all at once: again SoundSpeedAtDepth's
// bits, level by level, for every equation and latitude.
TEST(SoundSpeedsAtDepths, GivesSoundSpeedAtDepthToTheBit) {
  const std::vector<double> salinities{35.0, 34.712, 0.0, 40.0, 33.05};
  const std::vector<double> temperatures{28.51, 26.125, 5.5, -1.8, 2.46};
  const std::vector<double> depths{0.0, 0.68, 760.0, 1830.3, 10000.0};
  for (const SoundSpeedEquationName& entry : SoundSpeedEquationNames())
    for (const double latitude : {-90.0, -0.5, 0.0, 33.51234, 45.0, 89.9}) {
      std::vector<double> speeds(depths.size());
      SoundSpeedsAtDepths(entry.equation, salinities, temperatures, depths, latitude, speeds);
      for (std::size_t i = 0; i < depths.size(); ++i)
        EXPECT_EQ(speeds[i], SoundSpeedAtDepth(entry.equation, salinities[i], temperatures[i],
                                               depths[i], latitude))
            << entry.name << " lat " << latitude << " z " << depths[i];
    }
}

}  // namespace
}  // namespace xbt::seawater
