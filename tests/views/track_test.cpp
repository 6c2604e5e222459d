// The ship's track: great-circle distances, positions along them, the order
// of the drops and the breaks between legs.
#include "views/track.h"

#include <gtest/gtest.h>

#include "tests/views/svg_testing.h"

namespace xbt::views {
namespace {

TEST(Track, GreatCircleDistancesAndPositions) {
  struct Case {
    double lat1, lon1, lat2, lon2, km;
  } cases[] = {
      {0, 0, 1, 0, 111.195},         // a degree of the meridian
      {0, 179.5, 0, -179.5, 111.195},  // across the antimeridian, not round the world
      {0, 0, 0, 180, 20015.115},     // half the equator
      {-33.5, 151.25, -33.5, 151.25, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(GreatCircleKm(c.lat1, c.lon1, c.lat2, c.lon2), c.km, 0.001)
        << c.lat1 << "," << c.lon1 << " to " << c.lat2 << "," << c.lon2;
  const LatLon middle = AlongGreatCircle({0, 179.5}, {0, -179.5}, 0.5);
  EXPECT_NEAR(middle.latitude, 0, 1e-9);
  EXPECT_NEAR(std::fabs(middle.longitude), 180, 1e-9);
  // Along a great circle, not a rhumb line: the middle of 40°N 0° to 40°N
  // 90°E lies further north.
  EXPECT_GT(AlongGreatCircle({40, 0}, {40, 90}, 0.5).latitude, 45);
}

TEST(Track, TimeOrderAndLegs) {
  const auto flat = [](double) { return 20.0; };
  using testing::MakeCast;
  using testing::Time;
  std::vector<Drop> drops;
  // Four drops 0.5° apart in a day, then the same line a week later, and one
  // drop 2,000 km off the next hour.
  const double lats[] = {-30, -30.5, -31, -31.5};
  for (int k = 3; k >= 0; --k)  // given backwards
    drops.push_back(testing::Unchecked(MakeCast(lats[k], 150, Time(2020, 1, 1, 4 * k), 10, 1, flat)));
  for (int k = 0; k < 4; ++k)
    drops.push_back(testing::Unchecked(MakeCast(lats[k], 150, Time(2020, 1, 8, 4 * k), 10, 1, flat)));
  drops.push_back(testing::Unchecked(MakeCast(-49.5, 150, Time(2020, 1, 8, 13), 10, 1, flat)));
  const Track track = TrackOf(drops);
  EXPECT_TRUE(track.reordered);
  ASSERT_EQ(track.stops.size(), 9u);
  EXPECT_EQ(track.stops[0].drop, 3u);
  EXPECT_EQ(track.stops[3].drop, 0u);
  EXPECT_EQ(track.legs, 3);
  const int legs[] = {0, 0, 0, 0, 1, 1, 1, 1, 2};
  for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(track.stops[k].leg, legs[k]) << k;
  EXPECT_NEAR(track.stops[3].km, 1.5 * 111.195, 0.01);
  EXPECT_TRUE(track.left.empty());
}

}  // namespace
}  // namespace xbt::views
