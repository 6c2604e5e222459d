/*
 * Finds the region that holds the drops and draws them on it as an SVG map. RegionOf works out the
 * box, and MapSvg scales it to the picture and paints from back to front: sea, graticule,
 * coastlines, track, drops, frame and legend, so the order of the blocks decides what covers what.
 * Longitudes go through MapRegion::Unwrapped before they are projected, which lets a region run
 * across the 180 degree meridian; lines are broken where they would jump over the map's seam.
 */
#include "views/map.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "views/scale.h"

namespace xbt::views {

namespace {

constexpr double kMargin = 40;     // around the frame, for the graticule's labels
constexpr double kTitle = 40;      // above
constexpr double kLegend = 48;     // below
constexpr double kStepKm = 100;    // between points drawn along a great circle

// Brings a longitude into the range from -180 to 180, with 180 itself becoming -180. The
// correction is needed because fmod keeps the sign: -190 gives -10, then 350, then 170.
double Wrap180(double longitude) {
  double l = std::fmod(longitude + 180.0, 360.0);
  if (l < 0) l += 360.0;
  return l - 180.0;
}

std::string DegreesText(double value, bool latitude) {
  // Rounding first removes the tiny errors of repeated graticule steps, so a value just off 10
  // still reads as whole. Longitudes past the seam are folded back: 190 becomes 170°W. Zero and
  // 180 get no letter, as they belong to neither side.
  const double rounded = std::round(value * 100.0) / 100.0;
  const double shown = latitude ? rounded : Wrap180(rounded);
  const bool whole = std::fabs(shown - std::round(shown)) < 1e-9;
  std::string text = Fixed(std::fabs(shown), whole ? 0 : 1) + "°";
  if (shown == 0 || (!latitude && std::fabs(std::fabs(shown) - 180.0) < 1e-9)) return text;
  return text + (latitude ? (shown > 0 ? "N" : "S") : (shown > 0 ? "E" : "W"));
}

// A graticule step of about `count` lines over `span` degrees.
double GraticuleStep(double span, double count) {
  // Takes the first, hence finest, step that gives no more than count intervals: a span of 25 with
  // a count of 5 tries 50, 25 and 12.5 intervals, then settles on step 5 with 5 intervals.
  for (const double step : {0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 20.0, 30.0, 45.0, 60.0})
    if (span / step <= count) return step;
  return 90.0;
}

}  // namespace

// Gives the longitude's equivalent within half a circle of the region's middle, so that positions
// on both sides of the 180 degree meridian stay neighbours. For a region from 170 with a span of
// 20 the middle is 180, and -175 becomes 185.
double MapRegion::Unwrapped(double longitude) const {
  const double middle = west + span / 2;
  return middle + Wrap180(longitude - middle);
}

bool MapRegion::Contains(LatLon p) const {
  const double x = Unwrapped(p.longitude);
  return p.latitude >= south && p.latitude <= north && x >= west && x <= west + span;
}

MapRegion RegionOf(const std::vector<Drop>& drops) {
  std::vector<double> longitudes;
  // The limits start crossed over, so the first position sets both of them.
  double south = 90, north = -90;
  for (const Drop& drop : drops) {
    if (!HasPosition(drop.meta)) continue;
    longitudes.push_back(Wrap180(drop.meta.longitude) + 180.0);  // 0..360
    south = std::min(south, drop.meta.latitude);
    north = std::max(north, drop.meta.latitude);
  }
  MapRegion region;
  // Without a single position the region keeps its default values.
  if (longitudes.empty()) return region;
  // The longitudes' arc: all of the circle but its largest gap.
  std::sort(longitudes.begin(), longitudes.end());
  // Starts with the gap that closes the circle, from the last longitude round to the first. Drops
  // at 170, 175 and -175 are sorted as 5, 350 and 355: the closing gap is 10, the gap from 5 to
  // 350 is 345 and wins, so the arc starts at 350, which is 170 degrees east, and spans 15. One
  // drop alone has a gap of 360 and a span of 0.
  double gap = longitudes.front() + 360.0 - longitudes.back();
  double start = longitudes.front();
  for (std::size_t i = 1; i < longitudes.size(); ++i)
    if (longitudes[i] - longitudes[i - 1] > gap) {
      gap = longitudes[i] - longitudes[i - 1];
      start = longitudes[i];
    }
  double span = 360.0 - gap;
  double west = start - 180.0;
  // Widen by the margin, to a region at least twice the margin wide.
  const double lonMargin = std::max(kMapMarginDegrees, span / 10);
  const double latMargin = std::max(kMapMarginDegrees, (north - south) / 10);
  west -= lonMargin;
  span += 2 * lonMargin;
  south = std::max(-90.0, south - latMargin);
  north = std::min(90.0, north + latMargin);
  // A region this wide becomes the whole circle, which also keeps the margins from pushing the
  // span past 360.
  if (span >= 270) {
    west = -180;
    span = 360;
  }
  region.south = south;
  region.north = north;
  // The margin may have moved the western edge below -180, for instance to -185, which is stored
  // as 175. The eastern edge, west + span, may lie beyond 180, and Unwrapped counts on that.
  region.west = Wrap180(west);
  region.span = span;
  return region;
}

std::string MapSvg(const std::vector<Drop>& drops, const MapRegion& region,
                   const MapOptions& options) {
  const double middleLatitude = (region.south + region.north) / 2;
  // A degree of longitude shrinks with the cosine of the latitude, to half at 60 degrees. The
  // floor of 0.2 keeps the map from collapsing to no width near the poles.
  const double aspect = std::max(0.2, std::cos(middleLatitude * 3.14159265358979323846 / 180));
  const double mapWidth = options.width - 2 * kMargin;
  const double maxHeight = options.height - kTitle - kLegend - kMargin;
  const double degreesTall = std::max(1e-6, region.north - region.south);
  // Pixels per degree of latitude, the smaller of the two fits so that neither side overflows.
  // With 800 by 400 pixels for 20 by 10 degrees and an aspect of 0.5, the width allows 80 and the
  // height 40, so 40 is used and the frame is 400 by 400.
  const double scale = std::min(mapWidth / (region.span * aspect), maxHeight / degreesTall);
  const double frameWidth = region.span * aspect * scale;
  const double frameHeight = degreesTall * scale;
  const double width = options.width;
  // The picture's height follows the frame, so a wide, flat region gives a lower picture than
  // options.height.
  const double height = kTitle + frameHeight + kMargin / 2 + kLegend;
  const Box frame{(width - frameWidth) / 2, kTitle, (width + frameWidth) / 2, kTitle + frameHeight};
  const auto project = [&](LatLon p) {
    // The vertical axis of SVG points down, hence the distance is measured from the northern edge.
    return Point{frame.left + (region.Unwrapped(p.longitude) - region.west) * aspect * scale,
                 frame.top + (region.north - p.latitude) * scale};
  };

  const Track track = TrackOf(drops);
  std::size_t placed = 0;
  std::map<int, std::size_t> outcomes;
  for (const Drop& drop : drops)
    if (HasPosition(drop.meta)) {
      ++placed;
      // Unchecked drops are counted under -1, apart from the quality flags. The map is sorted by
      // key, so they come first in the legend.
      ++outcomes[drop.checked ? drop.profileFlag : -1];
    }
  const std::string heading = "Drops and track: " + std::to_string(placed) + " drops";

  XmlWriter svg(options.markup);
  OpenPicture(svg, width, height,
              heading + ", coloured by quality-control outcome, on a map from " +
                  DegreesText(region.south, true) + " to " + DegreesText(region.north, true) +
                  " and " + DegreesText(region.west, false) + " to " +
                  DegreesText(region.west + region.span, false),
              heading);
  Label(svg, width / 2, 24, "middle", "title").Attribute("font-size", "16").Text(heading).Close();
  svg.Open("rect").Attribute("class", "sea").Attribute("x", frame.left).Attribute("y", frame.top);
  svg.Attribute("width", frameWidth).Attribute("height", frameHeight);
  svg.Attribute("fill", "#eaf2f8").Close();

  // Graticule, labelled along the bottom and the left.
  const double lonStep = GraticuleStep(region.span, std::max(3.0, frameWidth / 110));
  const double latStep = GraticuleStep(degreesTall, std::max(3.0, frameHeight / 70));
  svg.Open("g").Attribute("class", "graticule").Attribute("stroke", "#b8c7d3");
  svg.Attribute("stroke-width", "0.6").Attribute("font-size", "11");
  // Starts at the first multiple of the step inside the region: west 167 with step 5 gives 170.
  // The small allowance keeps a line that falls on the eastern edge despite rounding.
  for (double lon = std::ceil(region.west / lonStep) * lonStep; lon <= region.west + region.span + 1e-9;
       lon += lonStep) {
    // Computed directly and not through project: on a full-circle map Unwrapped would turn 180
    // into -180 and put the right-hand line on the left edge.
    const double x = frame.left + (lon - region.west) * aspect * scale;
    svg.Open("line").Attribute("x1", x).Attribute("y1", frame.top).Attribute("x2", x);
    svg.Attribute("y2", frame.bottom).Close();
    Label(svg, x, frame.bottom + 15, "middle", "graticule-label")
        .Attribute("stroke", "none")
        .Attribute("fill", "#333333")
        .Text(DegreesText(lon, false))
        .Close();
  }
  for (double lat = std::ceil(region.south / latStep) * latStep; lat <= region.north + 1e-9;
       lat += latStep) {
    const double yy = frame.top + (region.north - lat) * scale;
    svg.Open("line").Attribute("x1", frame.left).Attribute("y1", yy).Attribute("x2", frame.right);
    svg.Attribute("y2", yy).Close();
    Label(svg, frame.left - 5, yy + 4, "end", "graticule-label")
        .Attribute("stroke", "none")
        .Attribute("fill", "#333333")
        .Text(DegreesText(lat, true))
        .Close();
  }
  svg.Close();

  // Coastlines: a line that jumps across the map's seam is broken there.
  if (options.coastlines != nullptr) {
    ClippedLine coast(frame);
    for (const std::vector<LatLon>& line : *options.coastlines) {
      double previous = 0;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (!Drawable(line[i].latitude) || !Drawable(line[i].longitude)) {
          // A point without usable coordinates parts the line, so its neighbours are not joined
          // across it.
          coast.Break();
          continue;
        }
        const double x = region.Unwrapped(line[i].longitude);
        // Neighbouring points more than half a circle apart lie on opposite sides of the seam:
        // around a middle of 0, going from 179 to -179 is a jump of 358. The first point is
        // exempt, as previous holds no real longitude yet.
        if (i > 0 && std::fabs(x - previous) > 180) coast.Break();
        previous = x;
        coast.Add(project(line[i]));
      }
      // Ends the polyline, or the next one would be joined to it.
      coast.Break();
    }
    const std::string d = coast.Finish();
    if (!d.empty()) {
      svg.Open("path").Attribute("class", "coastline").Attribute("fill", "none");
      svg.Attribute("stroke", "#4d4d4d").Attribute("stroke-width", "0.8");
      svg.RawAttribute("d", d).Close();
    }
  }

  // The track, leg by leg, along great circles.
  ClippedLine path(frame);
  for (std::size_t k = 0; k < track.stops.size(); ++k) {
    const TrackStop& stop = track.stops[k];
    const CastMetadata& meta = drops[stop.drop].meta;
    const LatLon here{meta.latitude, meta.longitude};
    // A new leg starts at its own drop without a line from the leg before. Later stops of the leg
    // need only the points after the previous stop, which is already on the path.
    if (k == 0 || track.stops[k - 1].leg != stop.leg) {
      path.Break();
      path.Add(project(here));
      continue;
    }
    const CastMetadata& before = drops[track.stops[k - 1].drop].meta;
    const LatLon from{before.latitude, before.longitude};
    const double km = stop.km - track.stops[k - 1].km;
    // A stretch of 250 km is drawn in 3 steps. The minimum of 1 covers two drops at the same
    // place, where 0 steps would leave out the point.
    const int steps = std::max(1, static_cast<int>(std::ceil(km / kStepKm)));
    double previous = region.Unwrapped(from.longitude);
    for (int s = 1; s <= steps; ++s) {
      const LatLon p = AlongGreatCircle(from, here, static_cast<double>(s) / steps);
      const double x = region.Unwrapped(p.longitude);
      // The same seam test as for the coastlines, made between the intermediate points because a
      // stretch can cross the seam midway.
      if (std::fabs(x - previous) > 180) {
        path.Break();
      }
      previous = x;
      path.Add(project(p));
    }
  }
  const std::string trackPath = path.Finish();
  if (!trackPath.empty()) {
    svg.Open("path").Attribute("class", "track").Attribute("fill", "none");
    svg.Attribute("stroke", "#333333").Attribute("stroke-width", "1.2");
    svg.RawAttribute("d", trackPath).Close();
  }

  // The drops, the worst outcomes drawn last so that they stay in sight.
  std::vector<std::size_t> order;
  // Drops outside the region get no circle, yet they remain in the heading's and the legend's
  // counts.
  for (std::size_t i = 0; i < drops.size(); ++i)
    if (HasPosition(drops[i].meta) && region.Contains({drops[i].meta.latitude, drops[i].meta.longitude}))
      order.push_back(i);
  const auto severity = [&](std::size_t i) {
    const int flag = drops[i].checked ? drops[i].profileFlag : -1;
    // Flag 9 ranks as 0 rather than highest, so such drops do not cover the ones with flags 1 and
    // up; unchecked drops at -1 lie lowest.
    return flag == 9 ? 0 : flag;
  };
  // The stable sort leaves drops of equal severity in their input order, so the same input gives
  // the same picture.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return severity(a) < severity(b); });
  const double radius = placed > 200 ? 2.5 : 4.5;
  svg.Open("g").Attribute("class", "drops").Attribute("stroke", "#222222");
  svg.Attribute("stroke-width", "0.7");
  for (const std::size_t i : order) {
    const Drop& drop = drops[i];
    const Point at = project({drop.meta.latitude, drop.meta.longitude});
    // The index is the drop's place in the input vector, not its place in the drawing order.
    svg.Open("circle").Attribute("class", "drop").Attribute("data-drop", std::to_string(i));
    svg.Attribute("cx", at.x).Attribute("cy", at.y).Attribute("r", Fixed(radius, 1));
    svg.Attribute("fill", OutcomeColour(drop.checked ? drop.profileFlag : -1));
    // The title must sit inside the circle, which is closed only after it, for viewers to show it
    // as the circle's tooltip.
    svg.Open("title")
        .Text(drop.name + ": " + LaunchText(drop.meta) + ", " + PositionText(drop.meta) + ", " +
              OutcomeName(drop.checked ? drop.profileFlag : -1))
        .Close();
    svg.Close();
  }
  svg.Close();
  svg.Open("rect").Attribute("class", "frame").Attribute("x", frame.left).Attribute("y", frame.top);
  svg.Attribute("width", frameWidth).Attribute("height", frameHeight);
  svg.Attribute("fill", "none").Attribute("stroke", "black").Close();

  // Legend: the outcomes with their counts, what was left off, the source.
  svg.Open("g").Attribute("class", "legend").Attribute("font-size", "12");
  double x = frame.left;
  // The note goes 16 below this row, at 52 under the frame, while the picture ends at 68 under it,
  // so kLegend and kMargin have to leave room for both rows.
  const double row = frame.bottom + 36;
  for (const auto& [flag, count] : outcomes) {
    svg.Open("circle").Attribute("cx", x + 5).Attribute("cy", row - 4).Attribute("r", "5");
    svg.Attribute("fill", OutcomeColour(flag)).Attribute("stroke", "#222222").Close();
    const std::string text = std::string(OutcomeName(flag)) + " (" + std::to_string(count) + ")";
    Label(svg, x + 14, row, "start", "legend").Text(text).Close();
    // The width of the text is estimated at 7 pixels a character: 9 characters move the next entry
    // by 14 + 63 + 12 = 89.
    x += 14 + 7.0 * static_cast<double>(text.size()) + 12;
  }
  // The parts are joined by a semicolon only when one precedes, as in "2 without a position not
  // shown; no coastlines".
  std::string note;
  if (placed < drops.size())
    note = std::to_string(drops.size() - placed) + " without a position not shown";
  if (options.coastlines == nullptr)
    note += std::string(note.empty() ? "" : "; ") + "no coastlines";
  else if (!options.coastlineSource.empty())
    note += std::string(note.empty() ? "" : "; ") + "coastlines: " + options.coastlineSource;
  if (!note.empty()) Label(svg, frame.left, row + 16, "start", "legend").Text(note).Close();
  svg.Close();
  return svg.Finish();
}

}  // namespace xbt::views
