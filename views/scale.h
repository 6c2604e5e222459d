// What every picture shares: its frame, labels and lines, axes with ticks at
// round values, the colours of the drops, and lines clipped to the plot area
// so that no coordinate lies outside the picture.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "xml_writer.h"

namespace xbt::views {

// Opens the svg element of a picture `width` by `height` (in picture units,
// sans-serif), told to screen readers by `description`, with its `title` and
// a white ground; the caller draws into it.
void OpenPicture(XmlWriter& svg, double width, double height, const std::string& description,
                 const std::string& title);

// Opens a text element at (x, y), anchored "start", "middle" or "end", of
// the class `cls` when one is given; the caller adds its text and closes it.
XmlWriter& Label(XmlWriter& svg, double x, double y, std::string_view anchor,
                 std::string_view cls = {});

// A line from (x1, y1) to (x2, y2) in the colour `stroke`.
void Line(XmlWriter& svg, double x1, double y1, double x2, double y2, std::string_view stroke);

// An axis: the range of values it shows, the step between its ticks, and the
// decimals its labels need.
struct Axis {
  double low = 0;
  double high = 1;
  double step = 1;
  int decimals = 0;

  int TickCount() const;
  double Tick(int k) const { return low + k * step; }
};

// Ticks at 1, 2 or 5 times a power of ten, about `ticks` over the range, with
// the range widened to whole steps. An empty or reversed range is widened by
// one either way; a range that is not finite becomes 0..1.
Axis NiceAxis(double low, double high, int ticks = 8);

// A linear map from an axis onto [from, to] in picture units.
struct Scale {
  Axis axis;
  double from = 0;
  double to = 1;

  double operator()(double value) const {
    return from + (value - axis.low) / (axis.high - axis.low) * (to - from);
  }
  double Inverse(double position) const {
    return axis.low + (position - from) / (to - from) * (axis.high - axis.low);
  }
};

// The colours of drops drawn together, after Okabe and Ito (2008), "Color
// Universal Design": told apart with every common kind of colour blindness,
// and dark enough on white. The yellow of the set is left out.
inline constexpr const char* kDropColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                               "#E69F00", "#56B4E9", "#000000"};
inline constexpr std::size_t kDropColourCount = sizeof kDropColours / sizeof kDropColours[0];
// The colour of the `index`-th drop, and the dash pattern that tells apart
// drops of one colour once the colours have gone round ("" for the first
// round).
const char* DropColour(std::size_t index);
const char* DropDash(std::size_t index);

// The colours of the QC outcome of a drop (IODE profile flag): good, probably
// good, probably bad, bad, and not checked or missing.
const char* OutcomeColour(int profileFlag);
// The outcome in words: "good", "probably good", "probably bad", "bad",
// "not checked", "no levels".
const char* OutcomeName(int profileFlag);

// Whether a value can be drawn: a number, and not so large that the scale
// of a picture would overflow (a reader keeps impossible values as the file
// holds them).
inline constexpr double kDrawableLimit = 1e9;
bool Drawable(double value);

struct Point {
  double x;
  double y;
};

// A rectangle of the picture.
struct Box {
  double left, top, right, bottom;
  bool Contains(const Point& p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
};

// Collects a polyline as the data of one SVG path, in runs inside `box`:
// each segment is cut where it crosses the box's edge (Liang and Barsky
// 1984), so a line that leaves the box and comes back makes two runs
// ("M x,y L x,y ... M ..."). A point that is not a number breaks the line; a
// run of one point draws nothing and is left out.
class ClippedLine {
 public:
  explicit ClippedLine(Box box) : box_(box) {}
  void Add(Point p);
  void Break();
  // The path data; empty when nothing lies in the box.
  std::string Finish();
  // The runs so far.
  std::size_t Runs() const { return runs_; }

 private:
  void Emit(Point p);
  void EndRun();

  Box box_;
  bool havePrevious_ = false;
  Point previous_{0, 0};
  std::string path_;
  std::size_t runPoints_ = 0;
  std::size_t runs_ = 0;
  Point first_{0, 0};
  Point last_{0, 0};
};

// Appends "x,y" with two decimals.
void AppendPoint(std::string& out, Point p);

}  // namespace xbt::views
