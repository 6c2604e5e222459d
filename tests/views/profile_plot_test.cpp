// Profiles drawn: scales from the accepted levels, rejected levels in their
// own style and cut at the edge, markers only on the usable profile, and
// several drops overlaid with a legend.
#include "views/profile_plot.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/views/svg_testing.h"
#include "views/scale.h"

namespace xbt::views {
namespace {

using testing::ExpectSoundPicture;
using testing::Parse;
using testing::PathRuns;

// 20 °C at the surface to 10 °C at 500 m, accepted; below, a clamp tail at
// 40 °C to 700 m that quality control rejected; inflection points on both.
Drop WireBreakDrop(const std::string& callSign = "ABCD1") {
  Drop drop;
  drop.name = "broken.bin";
  drop.meta.callSign = callSign;
  drop.meta.time = testing::Time(2007, 3, 12, 14, 30);
  drop.meta.latitude = -33.5;
  drop.meta.longitude = 151.25;
  drop.meta.probeCode = 52;
  drop.meta.probeName = "Sippican Deep Blue";
  drop.meta.typeOfData = 1;
  drop.checked = true;
  drop.profileFlag = 1;
  for (int z = 1; z <= 700; ++z) {
    const bool tail = z > 500;
    drop.levels.push_back({static_cast<double>(z), kNoValue, tail ? 40.0 : 20.0 - z / 50.0,
                           tail ? LevelStatus::kRejected : LevelStatus::kAccepted});
  }
  drop.usableDepth = 500;
  drop.sourceLevels = drop.levels.size();
  drop.inflections = {{100, 18}, {300, 14}};
  return drop;
}

// The temperature tick labels along the top.
std::vector<double> TemperatureTicks(const testing::Svg& svg) {
  std::vector<double> ticks;
  for (const testing::Element* e : svg.All("text", "axes"))
    if (e->Get("text-anchor") == "middle" && e->Get("class").empty()) ticks.push_back(std::stod(e->text));
  return ticks;
}

TEST(ProfilePlot, AxesCoverTheAcceptedLevelsAndRejectedOnesAreCutAtTheEdge) {
  const Drop drop = WireBreakDrop();
  const testing::Svg svg = Parse(ProfileSvg({&drop}));
  ExpectSoundPicture(svg);
  EXPECT_EQ(svg.Texts("axis-title"), (std::vector<std::string>{"Temperature (°C)", "Depth (m)"}));
  EXPECT_EQ(svg.Texts("title"), (std::vector<std::string>{
                                    "ABCD1  2007-03-12 14:30 UTC",
                                    "33.50000°S 151.25000°E  Sippican Deep Blue (probe type 52)"}));
  // 10..20 °C accepted; the 40 °C tail widens the axis by a degree at most.
  const std::vector<double> ticks = TemperatureTicks(svg);
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_LE(ticks.front(), 10.0);
  EXPECT_GE(ticks.front(), 8.0);
  EXPECT_GE(ticks.back(), 20.0);
  EXPECT_LE(ticks.back(), 22.0);
  // One path for the accepted line, one for the rejected tail.
  ASSERT_EQ(svg.All("path", "profile").size(), 1u);
  ASSERT_EQ(svg.All("path", "qc-rejected").size(), 1u);
  // The end of the usable profile is marked and named.
  EXPECT_EQ(svg.Texts("usable-end"), (std::vector<std::string>{"usable to 500.0 m"}));
  EXPECT_EQ(svg.All("circle").size(), 2u);
  // Depth grows downward along the line.
  const auto runs = PathRuns(svg.All("path", "profile")[0]->Get("d"));
  ASSERT_EQ(runs.size(), 1u);
  for (std::size_t i = 1; i < runs[0].size(); ++i) EXPECT_GT(runs[0][i].y, runs[0][i - 1].y);

  // Without marks the tail is part of the line, and the axis takes it in.
  ProfilePlotOptions plain;
  plain.marks = false;
  const testing::Svg all = Parse(ProfileSvg({&drop}, plain));
  ExpectSoundPicture(all);
  EXPECT_TRUE(all.All("path", "qc-rejected").empty());
  EXPECT_GE(TemperatureTicks(all).back(), 40.0);
}

TEST(ProfilePlot, NothingAcceptedFallsBackToTheRejectedLevelsAndNothingAtAllToADefault) {
  Drop rejected = WireBreakDrop();
  for (Level& level : rejected.levels) level.status = LevelStatus::kRejected;
  rejected.usableDepth = kNoValue;
  rejected.inflections.clear();
  const testing::Svg svg = Parse(ProfileSvg({&rejected}));
  ExpectSoundPicture(svg);
  EXPECT_GE(TemperatureTicks(svg).back(), 40.0);
  EXPECT_TRUE(svg.All("text", "usable-end").empty());

  Drop empty = WireBreakDrop();
  for (Level& level : empty.levels) level.status = LevelStatus::kMissing;
  empty.inflections.clear();
  const testing::Svg blank = Parse(ProfileSvg({&empty}));
  ExpectSoundPicture(blank);
  EXPECT_TRUE(blank.All("path", "profile").empty());
  EXPECT_EQ(TemperatureTicks(blank), (std::vector<double>{0, 5, 10, 15, 20, 25, 30}));
}

TEST(ProfilePlot, OverlaidDropsOnePathEachInTheirOwnColourWithALegend) {
  std::vector<Drop> drops;
  for (const char* sign : {"SHIP1", "SHIP2", "SHIP3"}) drops.push_back(WireBreakDrop(sign));
  drops[1].levels.push_back({kNoValue, kNoValue, 12.0, LevelStatus::kMissing});
  Drop timed = WireBreakDrop("NOFALL");  // no fall rate: drawn only alone
  timed.byDepth = false;
  std::vector<const Drop*> given;
  for (const Drop& drop : drops) given.push_back(&drop);
  given.push_back(&timed);

  const testing::Svg svg = Parse(ProfileSvg(given));
  ExpectSoundPicture(svg);
  std::set<std::string> colours;
  const auto lines = svg.All("path", "profile");
  ASSERT_EQ(lines.size(), 3u);
  for (const testing::Element* line : lines) colours.insert(line->Get("stroke"));
  EXPECT_EQ(colours.size(), 3u);
  EXPECT_EQ(svg.All("path", "qc-rejected").size(), 3u);
  const std::vector<std::string> legend = svg.Texts("legend");
  ASSERT_EQ(legend.size(), 4u);
  EXPECT_EQ(legend[0], "SHIP1  2007-03-12 14:30 UTC  Sippican Deep Blue (probe type 52)");
  EXPECT_EQ(legend[3], "1 drops not drawn: no usable fall rate, so no depths");
  EXPECT_EQ(svg.Texts("title")[0], "4 drops");
}

TEST(ProfilePlot, ColoursGoRoundWithDashesOnceUsed) {
  EXPECT_STREQ(DropDash(0), "");
  EXPECT_STREQ(DropColour(kDropColourCount), DropColour(0));
  EXPECT_STRNE(DropDash(kDropColourCount), "");
}

}  // namespace
}  // namespace xbt::views
