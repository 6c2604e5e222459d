// The map: its region around the drops (across the antimeridian too), the
// coastlines cut at the frame and at the map's seam, the drops coloured by
// their QC outcome.
#include "views/map.h"

#include <gtest/gtest.h>

#include "tests/views/svg_testing.h"
#include "views/scale.h"

namespace xbt::views {
namespace {

using testing::MakeCast;
using testing::Time;

Drop At(double latitude, double longitude, int flag, int hour) {
  Drop drop = testing::Unchecked(
      MakeCast(latitude, longitude, Time(2020, 1, 1, hour), 10, 1, [](double) { return 20.0; }));
  drop.checked = true;
  drop.profileFlag = static_cast<std::uint8_t>(flag);
  return drop;
}

TEST(Map, RegionsAroundTheDrops) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> positions;
    double west, span;
  } cases[] = {
      {"Tasman Sea", {{-33, 151}, {-40, 170}}, 151 - 2, 19 + 4},
      {"across the antimeridian", {{-30, 179}, {-31, -178}}, 179 - 2, 3 + 4},
      {"the whole world", {{0, 0}, {0, 120}, {0, -120}}, -180, 360},
      {"none", {}, -180, 360},
  };
  for (const Case& c : cases) {
    std::vector<Drop> drops;
    for (const auto& [lat, lon] : c.positions) drops.push_back(At(lat, lon, 1, 0));
    const MapRegion region = RegionOf(drops);
    EXPECT_NEAR(region.west, c.west, 1e-9) << c.name;
    EXPECT_NEAR(region.span, c.span, 1e-9) << c.name;
    for (const Drop& drop : drops)
      EXPECT_TRUE(region.Contains({drop.meta.latitude, drop.meta.longitude})) << c.name;
  }
}

TEST(Map, CoastlinesTrackAndDropsAcrossTheAntimeridian) {
  std::vector<Drop> drops{At(-30, 179, 1, 0), At(-30.5, -179.5, 4, 3), At(-31, -178, 2, 6)};
  drops.push_back(testing::Unchecked(MakeCast(kNoValue, kNoValue, Time(2020, 1, 1, 9), 10, 1,
                                              [](double) { return 20.0; })));
  // A coast that runs across the map's seam and one far off it.
  const Coastlines coast{{{-29, 178}, {-29.5, 179.9}, {-29.6, -179.9}, {-30, -177}},
                         {{50, 10}, {51, 11}}};
  MapOptions options;
  options.coastlines = &coast;
  const MapRegion region = RegionOf(drops);
  const testing::Svg svg = testing::Parse(MapSvg(drops, region, options));
  testing::ExpectSoundPicture(svg);
  // The coast across the antimeridian is one unbroken line.
  const auto coastline = svg.All("path", "coastline");
  ASSERT_EQ(coastline.size(), 1u);
  EXPECT_EQ(testing::PathRuns(coastline[0]->Get("d")).size(), 1u);
  // The track is one line from west to east, not across the map.
  const auto track = testing::PathRuns(svg.All("path", "track").at(0)->Get("d"));
  ASSERT_EQ(track.size(), 1u);
  for (std::size_t i = 1; i < track[0].size(); ++i) EXPECT_GT(track[0][i].x, track[0][i - 1].x);
  // Each placed drop a dot of its outcome's colour, the bad one drawn last.
  const auto dots = svg.All("circle", "drops");
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_EQ(dots.back()->Get("fill"), OutcomeColour(4));
  EXPECT_EQ(dots.back()->Get("data-drop"), "1");
  const std::vector<std::string> legend = svg.Texts("legend");
  ASSERT_EQ(legend.size(), 4u);
  EXPECT_EQ(legend[0], "good (1)");
  EXPECT_EQ(legend[3], "1 without a position not shown");
}

}  // namespace
}  // namespace xbt::views
