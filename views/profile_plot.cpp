/*
 * Draws one or more drops as a single SVG picture. ProfileSvg first decides whether the picture
 * runs by depth or by time, then gathers the ranges of the values, builds the two scales from
 * them, and only then writes title, axes, profiles and legend to one XmlWriter. That order
 * matters, since DrawAxes and PathOf place everything through the finished scales. The same two
 * tests, `accepted` and `rejected`, sort levels for the ranges and pick them for the paths, so
 * what sets an axis and what is drawn stay in step.
 */
#include "views/profile_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "views/scale.h"

namespace xbt::views {

namespace {

constexpr double kLeft = 80;
constexpr double kRightMargin = 20;
// The top margin holds the two title lines at 26 and 46, the axis title at 110 - 32 = 78 and the
// tick labels at 100; a smaller value would run them together.
constexpr double kTop = 110;
constexpr double kBottomMargin = 30;
constexpr double kLegendLine = 16;
// Drops named one per line in the legend of an overlay; more are counted.
constexpr std::size_t kLegendRows = 40;

// Starts reversed (infinity down to minus infinity), so the first Add sets both ends. A NaN fails
// both comparisons in Add and changes nothing.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Add(double value) {
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // Negated so that a NaN at either end counts as empty too.
  bool Empty() const { return !(high >= low); }
};

// The range an axis shows: the accepted values, widened towards the
// rejected ones by at most the margin; the rejected values alone when
// nothing is accepted.
Range AxisRange(const Range& accepted, const Range& rejected, double floor) {
  // With both ranges empty this returns an empty one, which the caller has to test for.
  if (accepted.Empty()) return rejected;
  // With accepted 4..24, rejected -2..35 and a floor of 1, the margin is max(1, 0.1 * 20) = 2, and
  // the result is 2..26 rather than -2..35.
  const double margin = std::max(floor, kRejectedMarginShare * (accepted.high - accepted.low));
  Range range = accepted;
  if (!rejected.Empty()) {
    range.low = std::max(std::min(range.low, rejected.low), accepted.low - margin);
    range.high = std::min(std::max(range.high, rejected.high), accepted.high + margin);
  }
  return range;
}

void DrawAxes(XmlWriter& svg, const Scale& temperature, const Scale& vertical, const Box& area,
              const std::string& verticalTitle) {
  svg.Open("g").Attribute("class", "axes").Attribute("font-size", "12");
  // TickCount counts steps, so the loop includes it: n steps have n + 1 ticks.
  for (int k = 0; k <= temperature.axis.TickCount(); ++k) {
    const double value = temperature.axis.Tick(k);
    const double x = temperature(value);
    Line(svg, x, area.top, x, area.bottom, "#dddddd");
    Line(svg, x, area.top - 6, x, area.top, "black");
    Label(svg, x, area.top - 10, "middle")
        .Text(Fixed(value, temperature.axis.decimals))
        .Close();
  }
  for (int k = 0; k <= vertical.axis.TickCount(); ++k) {
    const double value = vertical.axis.Tick(k);
    const double y = vertical(value);
    Line(svg, area.left, y, area.right, y, "#dddddd");
    Line(svg, area.left - 6, y, area.left, y, "black");
    Label(svg, area.left - 10, y + 4, "end").Text(Fixed(value, vertical.axis.decimals)).Close();
  }
  // The frame last, over the grid lines at its edges.
  svg.Open("rect").Attribute("x", area.left).Attribute("y", area.top);
  svg.Attribute("width", area.right - area.left).Attribute("height", area.bottom - area.top);
  svg.Attribute("fill", "none").Attribute("stroke", "black").Close();
  Label(svg, (area.left + area.right) / 2, area.top - 32, "middle", "axis-title")
      .Text("Temperature (°C)")
      .Close();
  // The vertical title is rotated about its own anchor (24, middle), so it turns in place; the two
  // positions must be changed together.
  const double middle = (area.top + area.bottom) / 2;
  Label(svg, 24, middle, "middle", "axis-title")
      .Attribute("transform", "rotate(-90 24 " + Fixed(middle, 2) + ")")
      .Text(verticalTitle)
      .Close();
  svg.Close();
}

// The path of the levels `drawn` picks, broken where it picks none. A
// rejected stretch is joined to the accepted levels on either side of it,
// so the profile reads as one line.
template <typename Picks>
std::string PathOf(const Drop& drop, const Scale& x, const Scale& y, const Box& area,
                   Picks drawn) {
  // With the levels accepted, accepted, rejected, rejected, accepted and a `drawn` that picks the
  // rejected ones, the first level breaks the line and the other four are added, so the stretch
  // touches its neighbours at both ends.
  ClippedLine line(area);
  const std::vector<Level>& levels = drop.levels;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const Level& level = levels[i];
    const bool near = (i > 0 && drawn(levels[i - 1])) ||
                      (i + 1 < levels.size() && drawn(levels[i + 1]));
    // Missing and undrawable levels break the line even next to a picked one; otherwise a straight
    // segment would bridge the gap and look like data.
    if (level.status == LevelStatus::kMissing || !Drawable(level.temperature) ||
        !Drawable(drop.Vertical(level)) || !(drawn(level) || near)) {
      line.Break();
      continue;
    }
    line.Add({x(level.temperature), y(drop.Vertical(level))});
  }
  return line.Finish();
}

// The text begins with a space because it is appended straight to the number of levels in the
// legend.
const char* FormOf(const Drop& drop) {
  switch (drop.meta.typeOfData) {
    case 1:
      return " samples";
    case 2:
      return " two-metre levels";
    case 3:
      return " inflection points";
    default:
      return " levels";
  }
}

// Only the unit is chosen here; the value must already be in metres or seconds to match `byDepth`.
std::string VerticalText(double value, bool byDepth) {
  return Fixed(value, 1) + (byDepth ? " m" : " s");
}

}  // namespace

// Each pointer in `given` is dereferenced, so none may be null. An empty list is fine and yields
// the axes with a "no drop" legend.
std::string ProfileSvg(const std::vector<const Drop*>& given, const ProfilePlotOptions& options) {
  // Drops with depths, unless none has them.
  bool anyDepth = false;
  for (const Drop* drop : given) anyDepth = anyDepth || drop->byDepth;
  std::vector<const Drop*> drops, leftOut;
  // When no drop has depths, each one matches `anyDepth` (false), so nothing is left out. The
  // order of `given` is kept in both lists.
  for (const Drop* drop : given) (drop->byDepth == anyDepth ? drops : leftOut).push_back(drop);
  const bool byDepth = anyDepth;
  // Counted over `given`, not `drops`: two drops of which one is left out still make an overlay,
  // whose legend reports the one not drawn.
  const bool overlay = given.size() > 1;

  // Without marks a rejected level passes as accepted and `rejected` below matches nothing, so the
  // ranges and the paths treat it as an ordinary level.
  const auto accepted = [&](const Level& level) {
    return level.status == LevelStatus::kAccepted || level.status == LevelStatus::kSurface ||
           (!options.marks && level.status == LevelStatus::kRejected);
  };
  const auto rejected = [&](const Level& level) {
    return options.marks && level.status == LevelStatus::kRejected;
  };

  Range acceptedT, rejectedT, acceptedV, rejectedV;
  for (const Drop* drop : drops) {
    for (const Level& level : drop->levels) {
      if (level.status == LevelStatus::kMissing || !Drawable(level.temperature) ||
          !Drawable(drop->Vertical(level)))
        continue;
      // The entry transient is drawn with the line but scales nothing.
      const bool scales = accepted(level) && level.status != LevelStatus::kSurface;
      // Whatever does not scale goes to the rejected ranges, entry transient included, so it can
      // still widen an axis, but by no more than the margin.
      Range& t = scales ? acceptedT : rejectedT;
      Range& v = scales ? acceptedV : rejectedV;
      t.Add(level.temperature);
      v.Add(drop->Vertical(level));
    }
    // Inflection points count as accepted values, so the axes make room for their circles even
    // where no accepted level reaches as far.
    for (const Drop::Inflection& p : drop->inflections) {
      if (!Drawable(p.temperature) || !Drawable(p.depth)) continue;
      acceptedT.Add(p.temperature);
      acceptedV.Add(p.depth);
    }
  }
  Range temperatureRange = AxisRange(acceptedT, rejectedT, kRejectedMarginDegrees);
  // The floor of the vertical margin is 20 by depth and 20 / 6, about 3.3, by elapsed time.
  Range verticalRange =
      AxisRange(acceptedV, rejectedV, byDepth ? kRejectedMarginMetres : kRejectedMarginMetres / 6);
  // Nothing drawable was found. NiceAxis would turn the infinite ends into 0..1, so a plausible
  // temperature span is set here.
  if (temperatureRange.Empty()) temperatureRange = {0.0, 30.0};
  // Depth and time start at the surface.
  const double deepest = verticalRange.Empty() ? 0.0 : verticalRange.high;

  // The legend of an overlay: one line per drop, up to kLegendRows.
  const std::size_t legendRows =
      overlay ? std::min(drops.size(), kLegendRows) + (drops.size() > kLegendRows) +
                    (leftOut.empty() ? 0 : 1)
              : 1;
  const double width = options.width;
  // The picture grows by the extra legend rows and `area` gives the same amount back, so the plot
  // keeps its size. At height 800 with 42 rows the picture is 1456 high and the plot still ends at
  // 770.
  const double height = options.height + (overlay ? kLegendLine * (legendRows - 1) : 0.0);
  const Box area{kLeft, kTop, width - kRightMargin,
                 height - kBottomMargin - kLegendLine * (legendRows - 1)};
  // About one tick per 80 units of width, at least 4; the same number serves both axes.
  const int ticks = std::max(4, static_cast<int>(width / 80));
  const Scale x{NiceAxis(temperatureRange.low, temperatureRange.high, ticks), area.left,
                area.right};
  // A deepest value of 0 is replaced by 10 because NiceAxis would widen 0..0 to -1..1 and move the
  // surface off the top edge.
  const Scale y{NiceAxis(0.0, deepest > 0.0 ? deepest : 10.0, ticks), area.top, area.bottom};

  std::string heading, subheading;
  if (!overlay && !given.empty()) {
    const CastMetadata& meta = given.front()->meta;
    heading = (meta.callSign.empty() ? "call sign missing" : meta.callSign) + "  " +
              LaunchText(meta);
    subheading = PositionText(meta) + "  " + ProbeText(meta);
  } else {
    // The times below are those of the first and last entries, so they span the set only when
    // `given` is in time order.
    heading = std::to_string(given.size()) + " drops";
    if (!given.empty())
      subheading = LaunchText(given.front()->meta) + " to " + LaunchText(given.back()->meta);
  }

  XmlWriter svg(options.markup);
  const std::string description = heading + ", " + subheading;
  OpenPicture(svg, width, height, "Temperature profile: " + description, description);
  Label(svg, width / 2, 26, "middle", "title").Attribute("font-size", "16").Text(heading).Close();
  Label(svg, width / 2, 46, "middle", "title")
      .Attribute("font-size", "13")
      .Text(subheading)
      .Close();
  DrawAxes(svg, x, y, area, byDepth ? "Depth (m)" : "Elapsed time (s)");

  std::size_t rejectedCount = 0, markerCount = 0;
  // Colour and dash follow the index in `drops`; the legend loop uses the same index, which is
  // what ties a legend row to its line.
  for (std::size_t d = 0; d < drops.size(); ++d) {
    const Drop& drop = *drops[d];
    const char* colour = overlay ? DropColour(d) : "#0072B2";
    const char* dash = overlay ? DropDash(d) : "";
    svg.Open("g").Attribute("class", "drop").Attribute("data-drop", std::to_string(d));
    const std::string line = PathOf(drop, x, y, area, accepted);
    if (!line.empty()) {
      svg.Open("path").Attribute("class", "profile").Attribute("fill", "none");
      svg.Attribute("stroke", colour).Attribute("stroke-width", "1.2");
      if (*dash != '\0') svg.Attribute("stroke-dasharray", dash);
      svg.RawAttribute("d", line).Close();
    }
    // Zero when marks are off, which also switches off the rejected path, the usable-depth line
    // and the legend's count.
    const std::size_t dropRejected = options.marks ? drop.CountOf(LevelStatus::kRejected) : 0;
    rejectedCount += dropRejected;
    if (dropRejected > 0) {
      // Written after the profile, so it is painted over it where the two share levels.
      const std::string tail = PathOf(drop, x, y, area, rejected);
      if (!tail.empty()) {
        // Alone, rejected levels stand out in vermillion; overlaid, each in
        // its drop's colour, dotted and faint.
        svg.Open("path").Attribute("class", "qc-rejected").Attribute("fill", "none");
        svg.Attribute("stroke", overlay ? colour : "#D55E00");
        svg.Attribute("stroke-width", overlay ? "1.6" : "2.4");
        if (overlay) svg.Attribute("stroke-dasharray", "1.5 2.5").Attribute("opacity", "0.7");
        svg.RawAttribute("d", tail).Close();
      }
    }
    // The circles are placed by depth, so they have no position on a time axis.
    if (!drop.inflections.empty() && byDepth) {
      svg.Open("g").Attribute("class", "inflections").Attribute("fill", "none");
      svg.Attribute("stroke", overlay ? colour : "#882255").Attribute("stroke-width", "1.5");
      for (const Drop::Inflection& p : drop.inflections) {
        const Point at{x(p.temperature), y(p.depth)};
        // Points outside the plot are neither drawn nor counted, so the legend gives the number of
        // circles to be seen.
        if (!area.Contains(at)) continue;
        svg.Open("circle").Attribute("cx", at.x).Attribute("cy", at.y);
        svg.Attribute("r", overlay ? "2.5" : "4").Close();
        ++markerCount;
      }
      svg.Close();
    }
    // The end of the usable profile, where rejected levels lie below it.
    if (!overlay && options.marks && Drawable(drop.usableDepth) && dropRejected > 0 &&
        drop.usableDepth <= y.axis.high) {
      // The test against the axis end above keeps this line inside the frame.
      const double at = y(drop.usableDepth);
      svg.Open("line").Attribute("class", "usable-end").Attribute("x1", area.left);
      svg.Attribute("y1", at).Attribute("x2", area.right).Attribute("y2", at);
      svg.Attribute("stroke", "#D55E00").Attribute("stroke-dasharray", "6 4").Close();
      Label(svg, area.right - 6, at - 5, "end", "usable-end")
          .Attribute("font-size", "12")
          .Attribute("fill", "#993300")
          .Text("usable to " + VerticalText(drop.usableDepth, byDepth))
          .Close();
    }
    svg.Close();
  }

  if (!overlay) {
    const Drop* drop = given.empty() ? nullptr : given.front();
    std::string legend =
        drop == nullptr ? "no drop"
                        : "line: " + std::to_string(drop->sourceLevels) + FormOf(*drop) +
                              "; circles: " + std::to_string(markerCount) + " inflection points";
    if (!byDepth) legend += "; no usable fall rate, so against elapsed time";
    if (rejectedCount > 0)
      legend += "; vermillion: " + std::to_string(rejectedCount) +
                " levels rejected by quality control";
    Label(svg, kLeft, height - 10, "start", "legend")
        .Attribute("font-size", "12")
        .Text(legend)
        .Close();
  } else {
    svg.Open("g").Attribute("class", "legend").Attribute("font-size", "12");
    // The first baseline is 24 below the plot. Rows advance by the same 16 that enlarged the
    // picture, so the last one ends 6 above its lower edge.
    double row = area.bottom + kBottomMargin - 6;
    // Drops past kLegendRows are still drawn above; here they only enter the count below.
    for (std::size_t d = 0; d < drops.size() && d < kLegendRows; ++d) {
      const CastMetadata& meta = drops[d]->meta;
      svg.Open("line").Attribute("x1", kLeft).Attribute("y1", row - 4);
      svg.Attribute("x2", kLeft + 24).Attribute("y2", row - 4);
      svg.Attribute("stroke", DropColour(d)).Attribute("stroke-width", "2");
      if (*DropDash(d) != '\0') svg.Attribute("stroke-dasharray", DropDash(d));
      svg.Close();
      Label(svg, kLeft + 32, row, "start", "legend")
          .Text((meta.callSign.empty() ? "call sign missing" : meta.callSign) + "  " +
                LaunchText(meta) + "  " + ProbeText(meta))
          .Close();
      row += kLegendLine;
    }
    if (drops.size() > kLegendRows) {
      Label(svg, kLeft, row, "start", "legend")
          .Text("and " + std::to_string(drops.size() - kLegendRows) + " more drops")
          .Close();
      row += kLegendLine;
    }
    // This row and the "more drops" row appear under the same conditions that `legendRows`
    // counted; a new kind of row must be added there too.
    if (!leftOut.empty())
      Label(svg, kLeft, row, "start", "legend")
          .Text(std::to_string(leftOut.size()) +
                " drops not drawn: no usable fall rate, so no depths")
          .Close();
    svg.Close();
  }
  return svg.Finish();
}

}  // namespace xbt::views
