/*
 * Writes the frame and labels of a picture, turns raw ranges into axes with round ticks, and
 * builds path data cut to a box. ClippedLine::Add cuts each segment to the box and passes the
 * visible part to Emit, which writes a run only once it has two points; Finish ends the last run
 * and moves the text out, so one object serves one path.
 */
#include "views/scale.h"

#include <algorithm>
#include <cmath>

#include "survey/fixed_text.h"

namespace xbt::views {

void OpenPicture(XmlWriter& svg, double width, double height, const std::string& description,
                 const std::string& title) {
  svg.Open("svg")
      .Attribute("xmlns", "http://www.w3.org/2000/svg")
      .Attribute("width", Fixed(width, 0))
      .Attribute("height", Fixed(height, 0))
      .Attribute("viewBox", "0 0 " + Fixed(width, 0) + " " + Fixed(height, 0))
      .Attribute("font-family", "sans-serif")
      .Attribute("role", "img")
      .Attribute("aria-label", description);
  svg.Open("title").Text(title).Close();
  svg.Open("rect").Attribute("width", width).Attribute("height", height);
  svg.Attribute("fill", "white").Close();
}

XmlWriter& Label(XmlWriter& svg, double x, double y, std::string_view anchor,
                 std::string_view cls) {
  svg.Open("text");
  if (!cls.empty()) svg.Attribute("class", cls);
  return svg.Attribute("x", x).Attribute("y", y).Attribute("text-anchor", anchor);
}

void Line(XmlWriter& svg, double x1, double y1, double x2, double y2, std::string_view stroke) {
  svg.Open("line").Attribute("x1", x1).Attribute("y1", y1).Attribute("x2", x2);
  svg.Attribute("y2", y2).Attribute("stroke", stroke).Close();
}

// A NaN fails the comparison, so it is undrawable like the infinities.
bool Drawable(double value) { return std::fabs(value) < kDrawableLimit; }

// Rounded, not truncated: 0.3 / 0.1 comes out just under 3 in floating point and would lose a
// tick.
int Axis::TickCount() const { return static_cast<int>(std::lround((high - low) / step)); }

Axis NiceAxis(double low, double high, int ticks) {
  if (!std::isfinite(low) || !std::isfinite(high)) {
    low = 0.0;
    high = 1.0;
  }
  if (!(high > low)) {
    low -= 1.0;
    high += 1.0;
  }
  // For 4.2..23.7 and 8 ticks, rough is about 2.44 and power 1, so the step becomes 5 and the axis
  // 0..25.
  const double rough = (high - low) / std::max(ticks, 1);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = 10.0 * power;
  for (const double factor : {1.0, 2.0, 5.0})
    if (rough <= factor * power) {
      step = factor * power;
      break;
    }
  // A step of 0.5 needs one decimal, 0.05 two. The 1e-9 here and below stops rounding error from
  // adding a decimal or a whole step.
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return {std::floor(low / step + 1e-9) * step, std::ceil(high / step - 1e-9) * step, step,
          decimals};
}

const char* DropColour(std::size_t index) { return kDropColours[index % kDropColourCount]; }

const char* DropDash(std::size_t index) {
  static constexpr const char* kDashes[] = {"", "6 3", "2 2", "8 3 2 3"};
  // Index 7 has the first colour again, now with "6 3"; colour and dash together repeat after 28
  // drops.
  return kDashes[(index / kDropColourCount) % (sizeof kDashes / sizeof kDashes[0])];
}

const char* OutcomeColour(int profileFlag) {
  switch (profileFlag) {
    case 1:
      return "#009E73";  // bluish green
    case 2:
      return "#56B4E9";  // sky blue
    case 3:
      return "#E69F00";  // orange
    case 4:
      return "#D55E00";  // vermillion
    default:
      return "#999999";
  }
}

const char* OutcomeName(int profileFlag) {
  switch (profileFlag) {
    case 1:
      return "good";
    case 2:
      return "probably good";
    case 3:
      return "probably bad";
    case 4:
      return "bad";
    case 9:
      return "no levels";
    default:
      return "not checked";
  }
}

void AppendPoint(std::string& out, Point p) {
  survey::AppendFixed(out, p.x, 2);
  out += ',';
  survey::AppendFixed(out, p.y, 2);
}

void ClippedLine::Add(Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
    Break();
    return;
  }
  if (!havePrevious_) {
    havePrevious_ = true;
    previous_ = p;
    if (box_.Contains(p)) Emit(p);
    return;
  }
  // Liang-Barsky: the part t0..t1 of previous_ -> p that lies in the box.
  const double dx = p.x - previous_.x, dy = p.y - previous_.y;
  double t0 = 0.0, t1 = 1.0;
  // Each pair (q, r) keeps the part of the segment where t * q <= r, one pair per edge.
  const double edges[4][2] = {{-dx, previous_.x - box_.left},
                              {dx, box_.right - previous_.x},
                              {-dy, previous_.y - box_.top},
                              {dy, box_.bottom - previous_.y}};
  bool visible = true;
  for (const auto& [q, r] : edges) {
    if (q == 0.0) {
      if (r < 0.0) visible = false;
      continue;
    }
    // Negative q enters through the edge, positive q leaves. From x = -5 to 15 in a box 0..10, t0
    // is 0.25 and t1 is 0.75.
    const double t = r / q;
    if (q < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (visible && t0 <= t1) {
    const Point in{previous_.x + t0 * dx, previous_.y + t0 * dy};
    const Point out{previous_.x + t1 * dx, previous_.y + t1 * dy};
    if (t0 > 0.0) EndRun();  // came in from outside
    Emit(in);
    Emit(out);
    if (t1 < 1.0) EndRun();  // left the box
  } else {
    EndRun();
  }
  previous_ = p;
}

void ClippedLine::Break() {
  EndRun();
  havePrevious_ = false;
}

std::string ClippedLine::Finish() {
  Break();
  return std::move(path_);
}

void ClippedLine::Emit(Point p) {
  // Consecutive segments share a point, which would otherwise be written twice.
  if (runPoints_ > 0 && p.x == last_.x && p.y == last_.y) return;
  if (runPoints_ == 0) {
    first_ = p;  // written once a second point makes it a line
  } else {
    if (runPoints_ == 1) {
      path_ += 'M';
      AppendPoint(path_, first_);
      path_ += 'L';
      ++runs_;
    } else {
      path_ += ' ';
    }
    AppendPoint(path_, p);
  }
  last_ = p;
  ++runPoints_;
}

// Resetting the count is enough: the next Emit starts a new run, and a lone first point was never
// written.
void ClippedLine::EndRun() { runPoints_ = 0; }

}  // namespace xbt::views
