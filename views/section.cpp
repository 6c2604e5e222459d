/*
 * Draws temperature over distance and depth as one SVG. SectionSvg orders the drops along a track,
 * gives each leg a stretch of the plot, resamples the drawn drops at the depths of the grid rows
 * and fills the grid by interpolating between neighbours within a leg. Bands and isotherms are
 * both read from that grid, so they agree. Indices into `track.stops` tie `drawn`, `columns` and
 * the legs together. Elements are written back to front: leg grounds, bands, isotherms, sea floor,
 * labels, then frames and axes.
 */
#include "views/section.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "views/scale.h"
#include "views/track.h"

namespace xbt::views {

namespace {

constexpr double kLeft = 70;
// Wide enough for the colour bar: it begins 28 past the plot, is 16 wide, and its labels start 7
// further on, which leaves 59 for their text.
constexpr double kRightMargin = 110;
// Holds, from the top, the titles at 22 and 40, the launch axis title at 58, the launch times at
// 78 and the drop marks from 94 to 102.
constexpr double kTop = 104;
constexpr double kBottomMargin = 62;
constexpr double kCell = 2;  // picture units per grid cell, both ways
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Viridis (van der Walt and Smith 2015, matplotlib's default map) at nine
// even steps: uniform in lightness, readable with every common colour
// blindness and in grey; cold is dark, warm is light.
struct Rgb {
  // Channels run from 0 to 255, kept as doubles so that ColourAt can mix them before rounding.
  double r, g, b;
};
constexpr Rgb kViridis[] = {{0x44, 0x01, 0x54}, {0x47, 0x2d, 0x7b}, {0x3b, 0x52, 0x8b},
                            {0x2c, 0x72, 0x8e}, {0x21, 0x91, 0x8c}, {0x28, 0xae, 0x80},
                            {0x5e, 0xc9, 0x62}, {0xad, 0xdc, 0x30}, {0xfd, 0xe7, 0x25}};

std::string ColourAt(double fraction) {
  constexpr int last = static_cast<int>(sizeof kViridis / sizeof kViridis[0]) - 1;
  const double at = std::clamp(fraction, 0.0, 1.0) * last;
  // The cap keeps k + 1 inside the table: a fraction of 1 gives at = 8, k = 7 and w = 1, which is
  // exactly the last colour.
  const int k = std::min(static_cast<int>(at), last - 1);
  const double w = at - k;
  const auto mix = [&](double a, double b) {
    return static_cast<int>(std::lround(a + w * (b - a)));
  };
  // Seven characters and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", mix(kViridis[k].r, kViridis[k + 1].r),
                mix(kViridis[k].g, kViridis[k + 1].g), mix(kViridis[k].b, kViridis[k + 1].b));
  return text;
}

// A drop's accepted levels at the rows' depths: linear between the levels
// around each depth, the shallowest level's value up to the surface when it
// lies within kSurfaceReach of it; NaN below the deepest accepted level.
constexpr double kSurfaceReach = 10.0;
// `rows` must increase: k only moves forward, and the first row below the deepest level ends the
// loop, leaving the rest NaN.
std::vector<float> Resample(const Drop& drop, const std::vector<double>& rows) {
  std::vector<double> depth, temperature;
  // A level no deeper than the last one kept is skipped (10, 12, 11, 14 becomes 10, 12, 14). The
  // depths therefore strictly increase, and the division below never meets a zero.
  for (const Level& level : drop.levels)
    if (level.status == LevelStatus::kAccepted && Drawable(level.depth) &&
        Drawable(level.temperature) &&
        (depth.empty() || level.depth > depth.back())) {
      depth.push_back(level.depth);
      temperature.push_back(level.temperature);
    }
  std::vector<float> column(rows.size(), kNaNf);
  if (depth.empty()) return column;
  std::size_t k = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double z = rows[r];
    if (z < depth.front()) {
      // With the shallowest level at 12 m, a row at 3 m takes its temperature and a row at 1 m
      // stays NaN.
      if (depth.front() - z <= kSurfaceReach) column[r] = static_cast<float>(temperature.front());
      continue;
    }
    if (z > depth.back()) break;
    while (k + 1 < depth.size() && depth[k + 1] < z) ++k;
    // Happens only for a drop with a single kept level and a row exactly at its depth, where there
    // is no next level to interpolate to.
    if (k + 1 >= depth.size()) {
      column[r] = static_cast<float>(temperature.back());
      continue;
    }
    // Between 20 degrees at 10 m and 18 degrees at 14 m, a row at 11 m has w = 0.25 and gets 19.5.
    const double w = (z - depth[k]) / (depth[k + 1] - depth[k]);
    column[r] = static_cast<float>(temperature[k] + w * (temperature[k + 1] - temperature[k]));
  }
  return column;
}

// A run of consecutive stops with the same leg number, never empty because a leg is created
// together with its first stop. `left` to `right` includes the padding beside the end drops.
struct Leg {
  std::vector<std::size_t> stops;  // into track.stops
  double kmFirst = 0, kmLast = 0;
  double left = 0, right = 0;  // picture units
};

// The grid of temperatures at cell centres, row by row; NaN where no drop
// gives a value.
struct Grid {
  // `t` must hold rows * columns values before At is called, which does no range check of its own.
  std::size_t rows = 0, columns = 0;
  std::vector<float> t;
  float At(std::size_t r, std::size_t c) const { return t[r * columns + c]; }
};

// Marching squares over the grid for one level: the isotherm as polylines
// in grid coordinates (column, row of the cell centres), the pieces of
// neighbouring squares chained through the grid edge they share.
class Isotherm {
 public:
  // Keeps a reference, so the grid must outlive the object and stay unchanged while Lines runs.
  Isotherm(const Grid& grid, double level) : grid_(grid), level_(level) {}

  // To be called once per object: the segments are collected in members that are not cleared, so a
  // second call would add them all again.
  std::vector<std::vector<Point>> Lines() {
    for (std::size_t r = 0; r + 1 < grid_.rows; ++r)
      for (std::size_t c = 0; c + 1 < grid_.columns; ++c) Square(r, c);
    return Chain();
  }

 private:
  // Edge ids: 2 * cell for the edge to the right neighbour, + 1 for the one
  // to the neighbour below.
  std::uint64_t Across(std::size_t r, std::size_t c) const {
    // With 10 columns, row 2 and column 3 is cell 23, so its edges are 46 (right) and 47 (down).
    // Two squares that share an edge compute the same id, which is how their pieces find each
    // other.
    return 2 * (static_cast<std::uint64_t>(r) * grid_.columns + c);
  }
  std::uint64_t Down(std::size_t r, std::size_t c) const { return Across(r, c) + 1; }

  // Turns an id back into its two cells and interpolates: level 15 between 14 and 18 lies at t =
  // 0.25. Equal ends give the middle instead of a division by zero.
  Point Crossing(std::uint64_t edge) const {
    const std::size_t cell = static_cast<std::size_t>(edge / 2);
    const std::size_t r = cell / grid_.columns, c = cell % grid_.columns;
    const bool down = edge % 2 == 1;
    const double a = grid_.At(r, c);
    const double b = down ? grid_.At(r + 1, c) : grid_.At(r, c + 1);
    const double t = b == a ? 0.5 : (level_ - a) / (b - a);
    return down ? Point{static_cast<double>(c), r + t} : Point{c + t, static_cast<double>(r)};
  }

  void Segment(std::uint64_t a, std::uint64_t b) {
    const std::size_t index = segments_.size();
    segments_.push_back({a, b});
    for (const std::uint64_t edge : {a, b}) {
      // try_emplace leaves an existing entry alone, so the second segment finds the first. Two
      // places suffice: an edge borders at most two squares, and a square uses each of its edges
      // at most once.
      auto& ends = ends_.try_emplace(edge, std::array<std::size_t, 2>{kNone, kNone}).first->second;
      (ends[0] == kNone ? ends[0] : ends[1]) = index;
    }
  }

  void Square(std::size_t r, std::size_t c) {
    const double tl = grid_.At(r, c), tr = grid_.At(r, c + 1);
    const double bl = grid_.At(r + 1, c), br = grid_.At(r + 1, c + 1);
    // A square with a missing corner gives no piece, so isotherms stop at the edge of the data and
    // between legs.
    if (std::isnan(tl) || std::isnan(tr) || std::isnan(bl) || std::isnan(br)) return;
    // Bits from high to low are top left, top right, bottom right, bottom left. Only the top left
    // corner above gives 8, and the line cuts that corner off from top to left. An index and its
    // complement share a case, since the line is the same whichever side is warm.
    const int index = (tl >= level_) << 3 | (tr >= level_) << 2 | (br >= level_) << 1 |
                      (bl >= level_);
    const std::uint64_t top = Across(r, c), bottom = Across(r + 1, c);
    const std::uint64_t left = Down(r, c), right = Down(r, c + 1);
    // Only the saddles use this. Two opposite corners are above the level there, and the mean of
    // the four decides whether they are joined through the middle or cut off separately.
    const bool centreAbove = (tl + tr + bl + br) / 4 >= level_;
    switch (index) {
      case 0:
      case 15:
        break;
      case 1:
      case 14:
        Segment(left, bottom);
        break;
      case 2:
      case 13:
        Segment(bottom, right);
        break;
      case 3:
      case 12:
        Segment(left, right);
        break;
      case 4:
      case 11:
        Segment(top, right);
        break;
      case 6:
      case 9:
        Segment(top, bottom);
        break;
      case 7:
      case 8:
        Segment(top, left);
        break;
      case 5:  // TR and BL above: a saddle
        if (centreAbove) {
          Segment(top, left);
          Segment(bottom, right);
        } else {
          Segment(left, bottom);
          Segment(top, right);
        }
        break;
      case 10:  // TL and BR above
        if (centreAbove) {
          Segment(top, right);
          Segment(left, bottom);
        } else {
          Segment(top, left);
          Segment(bottom, right);
        }
        break;
    }
  }

  // Puts each segment into exactly one line. A closed isotherm runs round until it meets its own
  // first segment, which is already used, and so begins and ends with the same edge.
  std::vector<std::vector<Point>> Chain() {
    std::vector<std::vector<Point>> lines;
    std::vector<bool> used(segments_.size(), false);
    // The segment other than `from` that ends at `edge`; kNone at a loose end.
    const auto next = [&](std::uint64_t edge, std::size_t from) {
      const auto& ends = ends_.at(edge);
      const std::size_t other = ends[0] == from ? ends[1] : ends[0];
      return other != kNone && !used[other] ? other : kNone;
    };
    for (std::size_t s = 0; s < segments_.size(); ++s) {
      if (used[s]) continue;
      used[s] = true;
      std::vector<std::uint64_t> edges{segments_[s][0], segments_[s][1]};
      // Forward from the second end, then backward from the first.
      for (int pass = 0; pass < 2; ++pass) {
        // Both passes start again from segment s. The reversal after the first puts the other end
        // of the chain at the back, so the same loop extends it; the second reversal restores the
        // direction.
        std::size_t at = s;
        for (;;) {
          const std::uint64_t edge = edges.back();
          const std::size_t following = next(edge, at);
          if (following == kNone) break;
          used[following] = true;
          const auto& seg = segments_[following];
          // A segment's ends come in no particular order, so the line goes on from whichever end
          // is not the shared edge.
          edges.push_back(seg[0] == edge ? seg[1] : seg[0]);
          at = following;
        }
        std::reverse(edges.begin(), edges.end());
      }
      std::vector<Point> line;
      line.reserve(edges.size());
      for (const std::uint64_t edge : edges) line.push_back(Crossing(edge));
      lines.push_back(std::move(line));
    }
    return lines;
  }

  // The largest size_t, which cannot be a segment's index.
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const Grid& grid_;
  double level_;
  std::vector<std::array<std::uint64_t, 2>> segments_;
  // The (at most two) segments that end on each grid edge.
  std::unordered_map<std::uint64_t, std::array<std::size_t, 2>> ends_;
};

// Labels along one axis that must not overlap: each is placed only when it
// starts past the end of the last one placed.
class LabelRow {
 public:
  // Labels must be offered from left to right, and a true result already reserves the room. Ten
  // characters centred at 100 take 62..138, so another of that length fits from 176 on.
  bool Fits(double centre, std::size_t characters) {
    const double half = 3.4 * static_cast<double>(characters) + 4;
    if (centre - half < end_) return false;
    end_ = centre + half;
    return true;
  }

 private:
  double end_ = -std::numeric_limits<double>::infinity();
};

// snprintf cuts the text at the buffer's size, so odd field values cannot overrun it.
std::string TimeLabel(const CastMetadata& meta, bool withYear) {
  const CastTime& t = meta.time;
  char text[32];
  if (withYear)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  else
    std::snprintf(text, sizeof text, "%02d-%02d %02d:%02d", t.month, t.day, t.hour, t.minute);
  return text;
}

}  // namespace

Section SectionSvg(const std::vector<Drop>& drops, const SectionOptions& options) {
  Section result;
  const Track track = TrackOf(drops);
  result.left = track.left;

  const double width = options.width, height = options.height;
  const Box area{kLeft, kTop, width - kRightMargin, height - kBottomMargin};
  const double plotWidth = area.right - area.left;

  // The depth axis: the deepest accepted level of any drop on the track.
  double deepest = 0.0;
  // A stop that is not drawn stays in its leg and keeps its mark on the top axis; it only
  // contributes no temperatures, and its reason goes into `result.left`.
  std::vector<bool> drawn(track.stops.size(), false);
  for (std::size_t k = 0; k < track.stops.size(); ++k) {
    const Drop& drop = drops[track.stops[k].drop];
    if (!drop.byDepth) {
      result.left.emplace_back(track.stops[k].drop, "no depths (no usable fall rate)");
      continue;
    }
    if (!Drawable(drop.usableDepth) || drop.usableDepth < 0) {
      result.left.emplace_back(track.stops[k].drop, "no accepted level");
      continue;
    }
    drawn[k] = true;
    deepest = std::max(deepest, drop.usableDepth);
  }
  // Without a depth the axis falls back to 0..100, so an empty section still has a valid scale.
  const Axis depthAxis = NiceAxis(0.0, deepest > 0.0 ? deepest : 100.0, 8);
  const Scale y{depthAxis, area.top, area.bottom};

  Grid grid;
  grid.columns = static_cast<std::size_t>(std::max(1.0, std::floor(plotWidth / kCell)));
  grid.rows = static_cast<std::size_t>(std::max(1.0, std::floor((area.bottom - area.top) / kCell)));
  // Divided by the whole number of cells, so that they fill the plot exactly: a width of 621 gives
  // 310 columns of about 2.003 instead of a leftover strip.
  const double cellWidth = plotWidth / static_cast<double>(grid.columns);
  const double cellHeight = (area.bottom - area.top) / static_cast<double>(grid.rows);
  std::vector<double> rowDepth(grid.rows);
  // The depth at each row's centre, taken back through the axis scale. It grows with r, as
  // Resample requires.
  for (std::size_t r = 0; r < grid.rows; ++r)
    rowDepth[r] = y.Inverse(area.top + (static_cast<double>(r) + 0.5) * cellHeight);

  // Legs, side by side: one scale of kilometres for all, a gap between
  // legs, and a strip for each leg's end drops.
  std::vector<Leg> legs;
  for (std::size_t k = 0; k < track.stops.size(); ++k) {
    const TrackStop& stop = track.stops[k];
    // Compares with the last stop of the current leg, so the stops of a leg must be consecutive in
    // the track.
    if (legs.empty() || track.stops[legs.back().stops.back()].leg != stop.leg) {
      legs.emplace_back();
      legs.back().kmFirst = stop.km;
    }
    legs.back().stops.push_back(k);
    legs.back().kmLast = stop.km;
  }
  result.legs = static_cast<int>(legs.size());
  const double n = std::max<double>(1.0, static_cast<double>(legs.size()));
  // Gap and padding shrink as legs multiply. Together they take less than 0.7 of the plot, so
  // `available` stays positive: 40 legs on 620 units get gaps of 3.1 and pads of 7.75, which
  // leaves about 189.
  const double gap = legs.size() > 1 ? std::min(16.0, 0.2 * plotWidth / n) : 0.0;
  const double pad = std::min(12.0, 0.5 * plotWidth / n);
  const double available = plotWidth - gap * (n - 1) - pad * n;
  double totalKm = 0;
  for (const Leg& leg : legs) totalKm += leg.kmLast - leg.kmFirst;
  // Zero marks a track without length. The legs then share the width evenly, and code that turns
  // positions into kilometres must test for it before dividing.
  const double pxPerKm = totalKm > 0 ? available / totalKm : 0.0;
  double at = area.left;
  for (Leg& leg : legs) {
    leg.left = at;
    leg.right = at + pad + (totalKm > 0 ? (leg.kmLast - leg.kmFirst) * pxPerKm : available / n);
    at = leg.right + gap;
  }
  const auto xOfKm = [&](const Leg& leg, double km) {
    // With no scale of distance, a leg's drops all stand in its middle.
    if (pxPerKm == 0.0) return (leg.left + leg.right) / 2;
    return leg.left + pad / 2 + (km - leg.kmFirst) * pxPerKm;
  };

  // Each drawn drop's column at the rows' depths.
  std::vector<std::vector<float>> columns(track.stops.size());
  for (std::size_t k = 0; k < track.stops.size(); ++k)
    if (drawn[k]) columns[k] = Resample(drops[track.stops[k].drop], rowDepth);

  grid.t.assign(grid.rows * grid.columns, kNaNf);
  // Moves only forward, because px grows with c.
  std::size_t legIndex = 0;
  for (std::size_t c = 0; c < grid.columns; ++c) {
    const double px = area.left + (static_cast<double>(c) + 0.5) * cellWidth;
    while (legIndex < legs.size() && px >= legs[legIndex].right) ++legIndex;
    // Columns in the gap between two legs keep their NaN, so nothing is interpolated across a
    // jump.
    if (legIndex >= legs.size() || px < legs[legIndex].left) continue;
    const Leg& leg = legs[legIndex];
    const double km =
        pxPerKm == 0.0 ? leg.kmFirst
                       : std::clamp(leg.kmFirst + (px - leg.left - pad / 2) / pxPerKm,
                                    leg.kmFirst, leg.kmLast);
    // The drawn drops on either side.
    std::size_t before = SIZE_MAX, after = SIZE_MAX;
    // `before` ends as the last drawn stop at or before km and `after` as the first at or past it;
    // exactly on a drop both can be the same stop.
    for (const std::size_t k : leg.stops) {
      if (!drawn[k]) continue;
      if (track.stops[k].km <= km) before = k;
      if (track.stops[k].km >= km && after == SIZE_MAX) after = k;
    }
    // Beyond the outermost drawn drop of a leg the nearest one serves for both sides, so span and
    // w are 0 and its column is repeated. A leg without drawn drops stays empty.
    if (before == SIZE_MAX) before = after;
    if (after == SIZE_MAX) after = before;
    if (before == SIZE_MAX) continue;
    const double span = track.stops[after].km - track.stops[before].km;
    const double w = span > 0 ? (km - track.stops[before].km) / span : 0.0;
    for (std::size_t r = 0; r < grid.rows; ++r) {
      // Both values are mixed by distance. Where only one drop reaches this depth, its value
      // extends to halfway towards the other, so a deep drop beside a shallow one ends in a step
      // and not in an invented slope.
      const float a = columns[before][r], b = columns[after][r];
      float value = kNaNf;
      if (!std::isnan(a) && !std::isnan(b))
        value = static_cast<float>(a + w * (b - a));
      else if (!std::isnan(a) && w < 0.5)
        value = a;
      else if (!std::isnan(b) && w >= 0.5)
        value = b;
      grid.t[r * grid.columns + c] = value;
    }
  }

  // Isotherms and colour bands.
  double coldest = std::numeric_limits<double>::infinity(), warmest = -coldest;
  for (const float value : grid.t)
    if (!std::isnan(value)) {
      coldest = std::min(coldest, static_cast<double>(value));
      warmest = std::max(warmest, static_cast<double>(value));
    }
  const bool anyValue = warmest >= coldest;
  if (!anyValue) {
    coldest = 0.0;
    warmest = 30.0;
  }
  // The step asked for, unless it would make more bands than a picture
  // can show.
  constexpr double kMostBands = 200;
  // For 4.3..27.8 a step of 1 is kept, while 0.1 would make 235 bands and is replaced by 2 from
  // NiceAxis. A step of zero or less is replaced too, before anything divides by it.
  const double step = options.isothermStep > 0 && (warmest - coldest) / options.isothermStep < kMostBands
                          ? options.isothermStep
                          : NiceAxis(coldest, warmest, 16).step;
  // Rounded down to a multiple of the step so that band borders fall on round values: 4.3 with a
  // step of 2 starts at 4, and a warmest value of 27.8 then gives 12 bands.
  const double bandLow = std::floor(coldest / step + 1e-9) * step;
  // Bands from bandLow up to the one that holds the warmest value.
  const int bands = std::max(1, static_cast<int>(std::floor((warmest - bandLow) / step + 1e-9)) + 1);
  const auto bandOf = [&](float value) {
    // The clamp keeps rounding at the outer borders from giving an index outside `bandPaths`.
    return std::clamp(static_cast<int>(std::floor((value - bandLow) / step + 1e-9)), 0, bands - 1);
  };
  const auto bandColour = [&](int band) {
    // Takes the colour at the band's middle; a single band gets the middle of the map.
    return ColourAt(bands == 1 ? 0.5 : (band + 0.5) / bands);
  };
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));

  // Title.
  std::string callSigns;
  for (const TrackStop& stop : track.stops) {
    const std::string& sign = drops[stop.drop].meta.callSign;
    if (!sign.empty() && callSigns.find(sign) == std::string::npos)
      callSigns += (callSigns.empty() ? "" : ", ") + sign;
  }
  const std::size_t drawnCount = static_cast<std::size_t>(std::count(drawn.begin(), drawn.end(), true));
  std::string heading = "Temperature section: " + std::to_string(drawnCount) + " drops";
  if (!callSigns.empty()) heading += ", " + callSigns;
  std::string subheading;
  if (!track.stops.empty())
    subheading = LaunchText(drops[track.stops.front().drop].meta) + " to " +
                 LaunchText(drops[track.stops.back().drop].meta) + ", " +
                 Fixed(track.stops.back().km, 0) + " km along the track";
  if (legs.size() > 1)
    subheading += " in " + std::to_string(legs.size()) + " legs (the jumps between them not to scale)";
  if (drawnCount < 2)
    subheading += drawnCount == 0 ? " (no drop to draw)" : " (one drop: nothing between drops)";

  XmlWriter svg(options.markup);
  const std::string description = heading + ". " + subheading;
  OpenPicture(svg, width, height, description, description);
  Label(svg, width / 2, 22, "middle", "title").Attribute("font-size", "16").Text(heading).Close();
  Label(svg, width / 2, 40, "middle", "title")
      .Attribute("font-size", "12")
      .Text(subheading)
      .Close();

  // The plot area's scales, for whoever reads the picture back.
  svg.Open("g").Attribute("class", "section-area");
  // Written as data attributes, the pixel and depth ends of the plot let a reader turn a y
  // coordinate back into a depth.
  svg.Attribute("data-top", area.top).Attribute("data-bottom", area.bottom);
  svg.Attribute("data-depth-top", depthAxis.low).Attribute("data-depth-bottom", depthAxis.high);
  for (const Leg& leg : legs) {
    svg.Open("rect").Attribute("class", "leg").Attribute("x", leg.left).Attribute("y", area.top);
    svg.Attribute("width", leg.right - leg.left).Attribute("height", area.bottom - area.top);
    svg.Attribute("fill", "#f2f2f2").Close();
  }

  // Bands: one path per band, each cell run of a row a rectangle of it.
  std::vector<std::string> bandPaths(static_cast<std::size_t>(bands));
  for (std::size_t r = 0; r < grid.rows; ++r) {
    const double top = area.top + static_cast<double>(r) * cellHeight;
    std::size_t c = 0;
    while (c < grid.columns) {
      const float value = grid.At(r, c);
      if (std::isnan(value)) {
        ++c;
        continue;
      }
      const int band = bandOf(value);
      // Neighbouring cells of one band are merged into one rectangle, which ends at a NaN, a
      // change of band or the last column. This keeps the path far shorter than one rectangle per
      // cell.
      std::size_t end = c + 1;
      while (end < grid.columns && !std::isnan(grid.At(r, end)) && bandOf(grid.At(r, end)) == band)
        ++end;
      std::string& d = bandPaths[static_cast<std::size_t>(band)];
      d += 'M';
      AppendPoint(d, {area.left + static_cast<double>(c) * cellWidth, top});
      d += 'h' + Fixed(static_cast<double>(end - c) * cellWidth, 2) + 'v' + Fixed(cellHeight, 2) +
           'h' + Fixed(-static_cast<double>(end - c) * cellWidth, 2) + 'z';
      c = end;
    }
  }
  // Sharp edges are requested because smoothed borders between touching rectangles can show as
  // thin pale seams.
  svg.Open("g").Attribute("class", "bands").Attribute("shape-rendering", "crispEdges");
  for (int band = 0; band < bands; ++band) {
    const std::string& d = bandPaths[static_cast<std::size_t>(band)];
    if (d.empty()) continue;
    svg.Open("path").Attribute("fill", bandColour(band));
    svg.Attribute("data-temperature", Fixed(bandLow + band * step, decimals));
    svg.RawAttribute("d", d).Close();
  }
  svg.Close();

  // Grid coordinates to the picture: cell centres.
  const auto toPicture = [&](Point p) {
    // Isotherm counts from cell centres, so (0, 0) is half a cell inside the plot's corner;
    // without the 0.5 the lines would be shifted against the bands.
    return Point{area.left + (p.x + 0.5) * cellWidth, area.top + (p.y + 0.5) * cellHeight};
  };
  struct Placed {
    Point at;
    std::string text;
  };
  std::vector<Placed> labels;
  svg.Open("g").Attribute("class", "isotherms").Attribute("fill", "none");
  svg.Attribute("stroke", "#1a1a1a");
  // Runs over the inner borders only: the lowest border is not above the coldest value, and the
  // top one lies beyond the warmest. The isotherms therefore follow the changes of colour.
  for (int k = 1; k < bands; ++k) {
    const double level = bandLow + k * step;
    // Multiples are counted from zero, not from bandLow, so the choice does not shift with the
    // data: for a step of 2, the levels 4, 8 and 12 are labelled and drawn thicker.
    const bool labelled = std::lround(level / step) % 2 == 0;
    Isotherm isotherm(grid, level);
    std::string d;
    for (const std::vector<Point>& line : isotherm.Lines()) {
      if (line.size() < 2) continue;
      d += 'M';
      double length = 0;
      for (std::size_t i = 0; i < line.size(); ++i) {
        const Point p = toPicture(line[i]);
        if (i > 0) {
          const Point q = toPicture(line[i - 1]);
          length += std::hypot(p.x - q.x, p.y - q.y);
          d += i == 1 ? 'L' : ' ';
        }
        AppendPoint(d, p);
      }
      // Pieces shorter than 80 units go without a label, which would hide much of them. The label
      // sits at the middle entry of the point list, not at half the length.
      if (labelled && length >= 80) labels.push_back({toPicture(line[line.size() / 2]),
                                                      Fixed(level, decimals)});
    }
    if (d.empty()) continue;
    svg.Open("path").Attribute("class", "isotherm");
    svg.Attribute("data-temperature", Fixed(level, decimals));
    svg.Attribute("stroke-width", labelled ? "1" : "0.5").RawAttribute("d", d).Close();
  }
  svg.Close();

  // The sea floor along the track, shaded below it where it is known.
  if (options.seaFloor) {
    std::string d;
    for (const Leg& leg : legs) {
      std::vector<Point> run;
      // Closes the stretch collected so far as a polygon down to the plot's bottom edge. A single
      // point has no width and is dropped. `run` is cleared either way for the next stretch.
      const auto flush = [&] {
        if (run.size() >= 2) {
          d += 'M';
          AppendPoint(d, {run.front().x, area.bottom});
          for (const Point& p : run) {
            d += 'L';
            AppendPoint(d, p);
          }
          d += 'L';
          AppendPoint(d, {run.back().x, area.bottom});
          d += 'z';
        }
        run.clear();
      };
      for (double px = leg.left; px <= leg.right + 1e-9; px += 2 * kCell) {
        // The loop's small tolerance can let px pass the end by a rounding error, so x is held at
        // the leg's edge.
        const double x = std::min(px, leg.right);
        const double km =
            pxPerKm == 0.0 ? leg.kmFirst
                           : std::clamp(leg.kmFirst + (x - leg.left - pad / 2) / pxPerKm,
                                        leg.kmFirst, leg.kmLast);
        // Where between the leg's drops this is.
        std::size_t a = leg.stops.front(), b = leg.stops.front();
        // Uses all stops of the leg, drawn or not, since the sea floor needs only their positions.
        // For stops at 0, 50 and 120 km and km = 70, a is the one at 50, b the one at 120, and the
        // fraction is 20 / 70.
        for (const std::size_t k : leg.stops) {
          if (track.stops[k].km <= km) a = k;
          b = k;
          if (track.stops[k].km >= km) break;
        }
        const CastMetadata& from = drops[track.stops[a].drop].meta;
        const CastMetadata& to = drops[track.stops[b].drop].meta;
        const double span = track.stops[b].km - track.stops[a].km;
        const LatLon p = AlongGreatCircle({from.latitude, from.longitude},
                                          {to.latitude, to.longitude},
                                          span > 0 ? (km - track.stops[a].km) / span : 0.0);
        const double floor = options.seaFloor(p.latitude, p.longitude);
        // Values that are not a positive depth end the polygon, so unknown stretches and land are
        // left unshaded instead of bridged.
        if (!Drawable(floor) || floor <= 0) {
          flush();
          continue;
        }
        // A floor deeper than the axis is held at the bottom edge, where the polygon has no height
        // and shades nothing.
        run.push_back({x, std::clamp(y(floor), area.top, area.bottom)});
      }
      flush();
    }
    if (!d.empty()) {
      svg.Open("path").Attribute("class", "sea-floor").Attribute("fill", "#5c5346");
      svg.Attribute("stroke", "#2b2620").Attribute("stroke-width", "0.8");
      svg.RawAttribute("d", d).Close();
    }
  }

  // Isotherm labels, over everything in the area.
  svg.Open("g").Attribute("class", "isotherm-labels").Attribute("font-size", "11");
  svg.Attribute("fill", "#000000").Attribute("stroke", "#ffffff").Attribute("stroke-width", "3");
  // Paints the white outline before the black fill, so it forms a halo behind the letters and does
  // not eat into them.
  svg.Attribute("paint-order", "stroke");
  std::vector<Point> placed;
  for (const Placed& label : labels) {
    bool crowded = false;
    // The first label placed wins; as the list was filled by rising level, that is the colder one.
    for (const Point& p : placed)
      crowded = crowded || (std::fabs(p.x - label.at.x) < 40 && std::fabs(p.y - label.at.y) < 14);
    if (crowded || !area.Contains(label.at)) continue;
    placed.push_back(label.at);
    Label(svg, label.at.x, label.at.y + 4, "middle", "isotherm-label").Text(label.text).Close();
  }
  svg.Close();
  svg.Close();  // section-area

  // Frames of the legs, and the break between legs on both axes.
  svg.Open("g").Attribute("class", "frame").Attribute("fill", "none").Attribute("stroke", "black");
  for (const Leg& leg : legs) {
    svg.Open("rect").Attribute("x", leg.left).Attribute("y", area.top);
    svg.Attribute("width", leg.right - leg.left).Attribute("height", area.bottom - area.top);
    svg.Close();
  }
  // Gaps under 6 units get no break marks, because the pairs of strokes, 8 units wide, would reach
  // well into the legs.
  for (std::size_t l = 1; l < legs.size() && gap >= 6; ++l) {
    const double mid = (legs[l - 1].right + legs[l].left) / 2;
    for (const double level : {area.top, area.bottom}) {
      Line(svg, mid - 4, level + 4, mid, level - 4, "black");
      Line(svg, mid, level + 4, mid + 4, level - 4, "black");
    }
  }
  svg.Close();

  // Depth down the left.
  svg.Open("g").Attribute("class", "axes").Attribute("font-size", "12");
  for (int k = 0; k <= depthAxis.TickCount(); ++k) {
    const double value = depthAxis.Tick(k);
    Line(svg, area.left - 6, y(value), area.left, y(value), "black");
    Label(svg, area.left - 9, y(value) + 4, "end").Text(Fixed(value, depthAxis.decimals)).Close();
  }
  const double middle = (area.top + area.bottom) / 2;
  Label(svg, 18, middle, "middle", "axis-title")
      .Attribute("transform", "rotate(-90 18 " + Fixed(middle, 2) + ")")
      .Text("Depth (m)")
      .Close();

  // Distance along the bottom, leg by leg, in kilometres from the first drop.
  LabelRow distanceRow;
  for (const Leg& leg : legs) {
    const double legWidth = leg.right - leg.left;
    std::vector<double> ticks;
    if (leg.kmLast > leg.kmFirst && pxPerKm > 0) {
      // NiceAxis widens to whole steps, so ticks outside the leg are dropped below. A leg from 130
      // to 410 km that is 300 units wide gets a step of 100 and keeps 200, 300 and 400.
      const Axis axis = NiceAxis(leg.kmFirst, leg.kmLast, std::max(1, static_cast<int>(legWidth / 90)));
      for (int k = 0; k <= axis.TickCount(); ++k)
        if (axis.Tick(k) >= leg.kmFirst - 1e-9 && axis.Tick(k) <= leg.kmLast + 1e-9)
          ticks.push_back(axis.Tick(k));
    } else {
      // A leg without length has just one distance to show.
      ticks.push_back(leg.kmFirst);
    }
    for (const double km : ticks) {
      const double x = xOfKm(leg, km);
      const std::string text = Fixed(km, 0);
      // The tick mark is drawn even when its label finds no room.
      Line(svg, x, area.bottom, x, area.bottom + 6, "black");
      if (distanceRow.Fits(x, text.size()))
        Label(svg, x, area.bottom + 19, "middle").Text(text).Close();
    }
  }
  Label(svg, (area.left + area.right) / 2, area.bottom + 40, "middle", "axis-title")
      .Text("Distance along the track (km)")
      .Close();
  svg.Close();

  // The drops along the top, coloured by their QC outcome, and their launch
  // times above.
  const bool withYear = !track.stops.empty() &&
                        track.stops.back().seconds - track.stops.front().seconds > 300 * 86400.0;
  // Labels show the year only on tracks longer than 300 days, where month and day alone could be
  // mistaken; shorter ones have room for hour and minute instead.
  LabelRow timeRow;
  svg.Open("g").Attribute("class", "drops").Attribute("font-size", "11");
  for (const Leg& leg : legs)
    for (const std::size_t k : leg.stops) {
      const TrackStop& stop = track.stops[k];
      const Drop& drop = drops[stop.drop];
      const double x = xOfKm(leg, stop.km);
      // A triangle pointing down, its tip 2 units above the plot at the drop's distance.
      std::string d = "M";
      AppendPoint(d, {x - 4, area.top - 10});
      d += 'L';
      AppendPoint(d, {x + 4, area.top - 10});
      d += ' ';
      AppendPoint(d, {x, area.top - 2});
      d += 'z';
      svg.Open("path").Attribute("class", "drop-mark").Attribute("data-drop", std::to_string(stop.drop));
      svg.Attribute("data-km", Fixed(stop.km, 3));
      // White tells a drop that gave no temperatures from one that was drawn, whatever its
      // outcome.
      svg.Attribute("fill", drawn[k] ? OutcomeColour(drop.profileFlag) : "#ffffff");
      svg.Attribute("stroke", "#333333").Attribute("stroke-width", "0.6").RawAttribute("d", d);
      // The path is still open, so this title becomes its child, which browsers show as a tooltip;
      // the Close after it ends the path.
      svg.Open("title")
          .Text(drop.name + ": " + LaunchText(drop.meta) + ", " + OutcomeName(drop.profileFlag))
          .Close();
      svg.Close();
      const std::string text = TimeLabel(drop.meta, withYear);
      if (timeRow.Fits(x, text.size())) {
        Line(svg, x, area.top - 22, x, area.top - 12, "#333333");
        Label(svg, x, area.top - 26, "middle", "launch-time").Text(text).Close();
      }
    }
  Label(svg, (area.left + area.right) / 2, area.top - 46, "middle", "axis-title")
      .Attribute("font-size", "12")
      .Text(withYear ? "Launch date (UTC)" : "Launch time (UTC, month-day hour:minute)")
      .Close();
  svg.Close();

  // The colour bar, warm at the top.
  const double barLeft = area.right + 28, barWidth = 16;
  const double bandHeight = (area.bottom - area.top) / bands;
  svg.Open("g").Attribute("class", "colour-bar").Attribute("font-size", "11");
  for (int band = 0; band < bands; ++band) {
    // Band 0 is the coldest and stands at the bottom, so the bar is built upwards.
    const double top = area.bottom - (band + 1) * bandHeight;
    svg.Open("rect").Attribute("x", barLeft).Attribute("y", top).Attribute("width", barWidth);
    svg.Attribute("height", bandHeight).Attribute("fill", bandColour(band)).Close();
  }
  svg.Open("rect").Attribute("x", barLeft).Attribute("y", area.top).Attribute("width", barWidth);
  svg.Attribute("height", area.bottom - area.top).Attribute("fill", "none");
  svg.Attribute("stroke", "black").Close();
  // Keeps labels at least 14 units apart: bands 9.85 high are labelled at every second border.
  const int every = std::max(1, static_cast<int>(std::ceil(14.0 / bandHeight)));
  // Borders are labelled, not bands, so there is one more than `bands` to go through.
  for (int k = 0; k <= bands; k += every) {
    const double yk = area.bottom - k * bandHeight;
    Line(svg, barLeft + barWidth, yk, barLeft + barWidth + 4, yk, "black");
    Label(svg, barLeft + barWidth + 7, yk + 4, "start").Text(Fixed(bandLow + k * step, decimals)).Close();
  }
  Label(svg, barLeft + barWidth / 2, area.top - 10, "middle", "axis-title").Text("°C").Close();
  svg.Close();
  result.svg = svg.Finish();
  return result;
}

}  // namespace xbt::views
