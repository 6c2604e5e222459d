// The section: interpolation between drops checked on a front whose
// isotherms are known, and the awkward cruises (one drop, drops without a
// position, out of time order, across the antimeridian) giving a sensible
// picture and naming what was left out.
#include "views/section.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/views/svg_testing.h"
#include "views/track.h"

namespace xbt::views {
namespace {

using testing::ExpectSoundPicture;
using testing::MakeCast;
using testing::Parse;
using testing::Time;

// A linear front: T = 25 - z / 20 + d / 100 (z metres, d km from the first
// drop), five drops 50 km apart along a meridian, an hour apart, levels
// every metre to 600 m. Linear in both ways, so interpolation between the
// drops is exact and the 15 °C isotherm lies at z = 200 + d / 5.
std::vector<Drop> FrontCruise() {
  std::vector<Drop> drops;
  const double kmPerDegree = kEarthRadiusKm * 3.14159265358979323846 / 180;
  for (int k = 0; k < 5; ++k) {
    const double d = 50.0 * k;
    drops.push_back(testing::Unchecked(
        MakeCast(-30.0 - d / kmPerDegree, 150.0, Time(2020, 1, 1, k), 600, 1.0,
                 [d](double z) { return 25.0 - z / 20.0 + d / 100.0; }),
        "front#" + std::to_string(k + 1)));
  }
  return drops;
}

struct Marks {
  std::vector<double> x, km;
  std::vector<int> drop;
};
Marks DropMarks(const testing::Svg& svg) {
  Marks marks;
  for (const testing::Element* e : svg.All("path", "drop-mark")) {
    marks.x.push_back(testing::PathRuns(e->Get("d"))[0][2].x);  // the tip
    marks.km.push_back(e->Number("data-km"));
    marks.drop.push_back(std::stoi(e->Get("data-drop")));
  }
  return marks;
}

TEST(Section, TheFifteenDegreeIsothermOfALinearFrontWithinAPixel) {
  SectionOptions options;
  options.isothermStep = 1.0;
  const Section section = SectionSvg(FrontCruise(), options);
  EXPECT_TRUE(section.left.empty());
  EXPECT_EQ(section.legs, 1);
  const testing::Svg svg = Parse(section.svg);
  ExpectSoundPicture(svg);

  const Marks marks = DropMarks(svg);
  ASSERT_EQ(marks.x.size(), 5u);
  EXPECT_NEAR(marks.km.back(), 200.0, 0.01);
  const testing::Element& area = *svg.All("g", "section-area").at(0);
  const double top = area.Number("data-top"), bottom = area.Number("data-bottom");
  const double depthBottom = area.Number("data-depth-bottom");
  const double pxPerKm = (marks.x.back() - marks.x.front()) / (marks.km.back() - marks.km.front());

  const testing::Element* fifteen = nullptr;
  for (const testing::Element* e : svg.All("path", "isotherm"))
    if (e->Get("data-temperature") == "15") fifteen = e;
  ASSERT_NE(fifteen, nullptr);
  std::size_t checked = 0;
  for (const auto& run : testing::PathRuns(fifteen->Get("d")))
    for (const testing::XY& p : run) {
      if (p.x < marks.x.front() || p.x > marks.x.back()) continue;  // the end strips
      const double d = (p.x - marks.x.front()) / pxPerKm;
      const double expectedY = top + (200.0 + d / 5.0) / depthBottom * (bottom - top);
      EXPECT_NEAR(p.y, expectedY, 1.0) << "at " << d << " km";
      ++checked;
    }
  EXPECT_GT(checked, 100u);
  // Labelled every second degree, the labels being isotherms' values.
  std::vector<std::string> labels = svg.Texts("isotherm-label");
  EXPECT_FALSE(labels.empty());
  for (const std::string& label : labels) EXPECT_EQ(std::stoi(label) % 2, 0) << label;
  // Launch times along the top, distance along the bottom.
  EXPECT_FALSE(svg.Texts("launch-time").empty());
  EXPECT_EQ(svg.Texts("launch-time").front(), "01-01 00:00");
}

TEST(Section, SeaFloorShadedWhereItIsKnownOnly) {
  SectionOptions options;
  // Known on the first half of the track only, at 400 m.
  options.seaFloor = [](double latitude, double) {
    return latitude > -30.9 ? 400.0 : kNoValue;
  };
  const testing::Svg svg = Parse(SectionSvg(FrontCruise(), options).svg);
  ExpectSoundPicture(svg);
  const auto floor = svg.All("path", "sea-floor");
  ASSERT_EQ(floor.size(), 1u);
  const auto runs = testing::PathRuns(floor[0]->Get("d"));
  ASSERT_EQ(runs.size(), 1u);
  const Marks marks = DropMarks(svg);
  double right = 0;
  for (const testing::XY& p : runs[0]) right = std::max(right, p.x);
  EXPECT_LT(right, (marks.x[2] + marks.x[3]) / 2);  // about 100 km in
  EXPECT_GT(right, marks.x[1]);
  EXPECT_TRUE(Parse(SectionSvg(FrontCruise()).svg).All("path", "sea-floor").empty());
}

TEST(Section, AwkwardCruises) {
  const auto flat = [](double z) { return 20.0 - z / 100.0; };
  struct Case {
    const char* name;
    std::vector<Cast> casts;
    std::size_t left;  // drops named as left out
    int legs;
    std::vector<int> order;  // drops along the top, left to right
  };
  Cast noPosition = MakeCast(kNoValue, kNoValue, Time(2020, 1, 1, 2), 300, 1, flat);
  Cast noTime = MakeCast(-30.2, 150, CastTime{}, 300, 1, flat);
  Cast noLevels = MakeCast(-30.3, 150, Time(2020, 1, 1, 5), 300, 1, flat);
  noLevels.levels.temperature.assign(noLevels.levels.size(), kNoValue);
  const Case cases[] = {
      {"one drop", {MakeCast(-30, 150, Time(2020, 1, 1, 0), 300, 1, flat)}, 0, 1, {0}},
      {"none placed", {noPosition}, 1, 0, {}},
      {"without position or time, or no level",
       {MakeCast(-30, 150, Time(2020, 1, 1, 0), 300, 1, flat), noPosition, noTime, noLevels,
        MakeCast(-30.5, 150, Time(2020, 1, 1, 6), 300, 1, flat)},
       3,
       1,
       {0, 3, 4}},
      {"out of time order",
       {MakeCast(-31, 150, Time(2020, 1, 1, 6), 300, 1, flat),
        MakeCast(-30, 150, Time(2020, 1, 1, 0), 300, 1, flat),
        MakeCast(-30.5, 150, Time(2020, 1, 1, 3), 300, 1, flat)},
       0,
       1,
       {1, 2, 0}},
      {"across the antimeridian",
       {MakeCast(-30, 179.6, Time(2020, 1, 1, 0), 300, 1, flat),
        MakeCast(-30, -179.6, Time(2020, 1, 1, 3), 300, 1, flat),
        MakeCast(-30, -179.0, Time(2020, 1, 1, 6), 300, 1, flat)},
       0,
       1,
       {0, 1, 2}},
      {"two cruises a year apart",
       {MakeCast(-30, 150, Time(2020, 1, 1, 0), 300, 1, flat),
        MakeCast(-30.5, 150, Time(2020, 1, 1, 3), 300, 1, flat),
        MakeCast(-30, 150, Time(2021, 1, 1, 0), 300, 1, flat),
        MakeCast(-30.5, 150, Time(2021, 1, 1, 3), 300, 1, flat)},
       0,
       2,
       {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<Drop> drops;
    for (const Cast& cast : c.casts) drops.push_back(testing::Unchecked(cast));
    drops.back().checked = true;  // with a QC outcome
    drops.back().profileFlag = 4;
    const Section section = SectionSvg(drops);
    const testing::Svg svg = Parse(section.svg);
    SCOPED_TRACE(c.name);
    ExpectSoundPicture(svg);
    EXPECT_EQ(section.left.size(), c.left);
    for (const auto& [index, reason] : section.left) EXPECT_FALSE(reason.empty());
    EXPECT_EQ(section.legs, c.legs);
    const Marks marks = DropMarks(svg);
    EXPECT_EQ(marks.drop, c.order);
    EXPECT_TRUE(std::is_sorted(marks.x.begin(), marks.x.end()));
  }
  // Across the antimeridian the ship went 0.8 + 0.6 degrees of longitude,
  // not round the world.
  std::vector<Drop> across;
  for (const double lon : {179.6, -179.6})
    across.push_back(testing::Unchecked(MakeCast(-30, lon, Time(2020, 1, 1, 0), 300, 1, flat)));
  const Marks marks = DropMarks(Parse(SectionSvg(across).svg));
  EXPECT_NEAR(marks.km.back(), GreatCircleKm(-30, 179.6, -30, -179.6), 0.01);
  EXPECT_LT(marks.km.back(), 80.0);
}

}  // namespace
}  // namespace xbt::views
