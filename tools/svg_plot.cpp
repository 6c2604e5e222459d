#include "tools/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "cast/report_cast.h"

namespace xbt::tools {

namespace {

// Picture and plot area, in SVG user units (pixels).
constexpr double kWidth = 640;
constexpr double kHeight = 800;
constexpr double kLeft = 80;
constexpr double kRight = 620;
constexpr double kTop = 110;
constexpr double kBottom = 770;

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The length of the UTF-8 sequence at the start of `text` when it is a
// character XML allows, else 0.
std::size_t AllowedCharacter(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool allowed = code >= smallest[length] && code <= 0x10FFFF &&
                       !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
  return allowed ? length : 0;
}

// A small XML writer: elements are opened and closed in order, and every
// text and attribute value is escaped. A byte that is not part of a
// character XML allows (control bytes, broken UTF-8) becomes U+FFFD.
class XmlWriter {
 public:
  XmlWriter& Open(std::string_view name) {
    if (inStartTag_) {
      EndStartTag();
      out_ += '\n';
    }
    out_ += '<';
    out_ += name;
    open_.emplace_back(name);
    inStartTag_ = true;
    return *this;
  }
  XmlWriter& Attribute(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    Escape(value);
    out_ += '"';
    return *this;
  }
  XmlWriter& Attribute(std::string_view name, double value) {
    return Attribute(name, Fixed(value, 2));
  }
  XmlWriter& Text(std::string_view text) {
    EndStartTag();
    Escape(text);
    return *this;
  }
  XmlWriter& Close() {
    if (inStartTag_) {
      out_ += "/>";
      inStartTag_ = false;
    } else {
      out_ += "</" + open_.back() + ">";
    }
    out_ += '\n';
    open_.pop_back();
    return *this;
  }
  std::string Finish() {
    while (!open_.empty()) Close();
    return std::move(out_);
  }

 private:
  void EndStartTag() {
    if (!inStartTag_) return;
    out_ += ">";
    inStartTag_ = false;
  }
  void Escape(std::string_view text) {
    while (!text.empty()) {
      const std::size_t length = AllowedCharacter(text);
      switch (length == 0 ? '\0' : text[0]) {
        case '&':
          out_ += "&amp;";
          break;
        case '<':
          out_ += "&lt;";
          break;
        case '>':
          out_ += "&gt;";
          break;
        case '"':
          out_ += "&quot;";
          break;
        case '\'':
          out_ += "&apos;";
          break;
        case '\0':
          out_ += "\xEF\xBF\xBD";
          break;
        default:
          out_.append(text.substr(0, length));
      }
      text.remove_prefix(length == 0 ? 1 : length);
    }
  }

  std::string out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::vector<std::string> open_;
  bool inStartTag_ = false;
};

// An axis: the range of values it shows, the step between its ticks, and the
// decimals its labels need.
struct Axis {
  double low;
  double high;
  double step;
  int decimals;
};

// Ticks at 1, 2 or 5 times a power of ten, about eight over the range, with
// the range widened to whole steps.
Axis NiceAxis(double low, double high) {
  if (!(high > low)) {
    low -= 1.0;
    high += 1.0;
  }
  const double rough = (high - low) / 8.0;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = 10.0 * power;
  for (const double factor : {1.0, 2.0, 5.0})
    if (rough <= factor * power) {
      step = factor * power;
      break;
    }
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return {std::floor(low / step + 1e-9) * step, std::ceil(high / step - 1e-9) * step, step,
          decimals};
}

int TickCount(const Axis& axis) {
  return static_cast<int>(std::lround((axis.high - axis.low) / axis.step));
}

double XOf(const Axis& temperature, double value) {
  return kLeft +
         (value - temperature.low) / (temperature.high - temperature.low) * (kRight - kLeft);
}

double YOf(const Axis& vertical, double value) {
  return kTop + (value - vertical.low) / (vertical.high - vertical.low) * (kBottom - kTop);
}

struct Point {
  double vertical;  // depth (m) or elapsed time (s)
  double temperature;
};

std::string DateText(const XbtReport& report) {
  const CalendarTime t = report.GetDateTime();
  const auto field = [](int value, int offset, const char* format) -> std::string {
    if (value == -1) return "??";
    char text[16];
    std::snprintf(text, sizeof text, format, value + offset);
    return text;
  };
  return field(t.tm_year, 1900, "%04d") + "-" + field(t.tm_mon, 1, "%02d") + "-" +
         field(t.tm_mday, 0, "%02d") + " " + field(t.tm_hour, 0, "%02d") + ":" +
         field(t.tm_min, 0, "%02d") + " UTC";
}

std::string PositionText(const XbtReport& report) {
  const double latitude = report.GetLatitude();
  const double longitude = report.GetLongitude();
  const std::string lat = latitude == kMissingValue
                              ? "latitude missing"
                              : Fixed(std::fabs(latitude), 5) + (latitude < 0 ? "°S" : "°N");
  const std::string lon = longitude == kMissingValue
                              ? "longitude missing"
                              : Fixed(std::fabs(longitude), 5) + (longitude < 0 ? "°W" : "°E");
  return lat + " " + lon;
}

std::string ProbeText(const XbtReport& report) {
  const int code = report.GetInstrumentType();
  if (code == -1) return "probe type missing";
  return std::string(report.GetInstrumentEntry(code).text) + " (probe type " +
         std::to_string(code) + ")";
}

void Line(XmlWriter& svg, double x1, double y1, double x2, double y2, std::string_view stroke) {
  svg.Open("line").Attribute("x1", x1).Attribute("y1", y1).Attribute("x2", x2);
  svg.Attribute("y2", y2).Attribute("stroke", stroke).Close();
}

// A text at (x, y), anchored "start", "middle" or "end"; `cls` names its
// part of the picture ("title", "axis-title", "legend") when it has one.
XmlWriter& Label(XmlWriter& svg, double x, double y, std::string_view anchor,
                 std::string_view cls = {}) {
  svg.Open("text");
  if (!cls.empty()) svg.Attribute("class", cls);
  return svg.Attribute("x", x).Attribute("y", y).Attribute("text-anchor", anchor);
}

// Grid lines, ticks and their labels on both axes, the frame and the axis
// titles: temperature across the top, depth or time down the left.
void DrawAxes(XmlWriter& svg, const Axis& temperature, const Axis& vertical,
              const std::string& verticalTitle) {
  svg.Open("g").Attribute("class", "axes").Attribute("font-size", "12");
  for (int k = 0; k <= TickCount(temperature); ++k) {
    const double value = temperature.low + k * temperature.step;
    const double x = XOf(temperature, value);
    Line(svg, x, kTop, x, kBottom, "#dddddd");
    Line(svg, x, kTop - 6, x, kTop, "black");
    Label(svg, x, kTop - 10, "middle").Text(Fixed(value, temperature.decimals)).Close();
  }
  for (int k = 0; k <= TickCount(vertical); ++k) {
    const double value = vertical.low + k * vertical.step;
    const double y = YOf(vertical, value);
    Line(svg, kLeft, y, kRight, y, "#dddddd");
    Line(svg, kLeft - 6, y, kLeft, y, "black");
    Label(svg, kLeft - 10, y + 4, "end").Text(Fixed(value, vertical.decimals)).Close();
  }
  // The frame last, over the grid lines at its edges.
  svg.Open("rect").Attribute("x", kLeft).Attribute("y", kTop);
  svg.Attribute("width", kRight - kLeft).Attribute("height", kBottom - kTop);
  svg.Attribute("fill", "none").Attribute("stroke", "black").Close();
  Label(svg, (kLeft + kRight) / 2, kTop - 32, "middle", "axis-title")
      .Text("Temperature (°C)")
      .Close();
  const double middle = (kTop + kBottom) / 2;
  Label(svg, 24, middle, "middle", "axis-title")
      .Attribute("transform", "rotate(-90 24 " + Fixed(middle, 2) + ")")
      .Text(verticalTitle)
      .Close();
  svg.Close();
}

}  // namespace

std::string RenderProfileSvg(XbtReport& report) { return RenderProfileSvg(report, {}); }

std::string RenderProfileSvg(XbtReport& report, const std::vector<bool>& rejected) {
  const RecordProfile profile = ReadRecordProfile(report);
  const bool byDepth = profile.depthsKnown;
  const std::vector<double>& vertical = byDepth ? profile.depth : profile.elapsed;

  std::vector<Point> line;
  for (std::size_t i = 0; i < vertical.size(); ++i)
    line.push_back({vertical[i], profile.temperature[i]});
  std::vector<Point> markers;
  if (profile.type == 1 && report.ComputeInflectionPoints()) {
    for (int k = 0; k < report.GetInflectionCount(); ++k) {
      const DepTemp point = report.GetInflectionPoint(k);
      markers.push_back({static_cast<double>(point.depth), point.temperature});
    }
  } else if (profile.type == 3) {
    markers = line;
  }

  // The axes cover every value drawn; depth and time start at the surface.
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -lowest;
  double deepest = 0.0;
  for (const std::vector<Point>* points : {&line, &markers})
    for (const Point& p : *points) {
      if (std::isnan(p.vertical) || std::isnan(p.temperature)) continue;
      lowest = std::min(lowest, p.temperature);
      highest = std::max(highest, p.temperature);
      deepest = std::max(deepest, p.vertical);
    }
  if (lowest > highest) {
    lowest = 0.0;
    highest = 30.0;
  }
  const Axis temperatureAxis = NiceAxis(lowest, highest);
  const Axis verticalAxis = NiceAxis(0.0, deepest > 0.0 ? deepest : 10.0);

  const std::string callSign = report.GetCallSign();
  const std::string heading =
      (callSign.empty() ? "call sign missing" : callSign) + "  " + DateText(report);
  const std::string subheading = PositionText(report) + "  " + ProbeText(report);

  XmlWriter svg;
  svg.Open("svg")
      .Attribute("xmlns", "http://www.w3.org/2000/svg")
      .Attribute("width", Fixed(kWidth, 0))
      .Attribute("height", Fixed(kHeight, 0))
      .Attribute("viewBox", "0 0 " + Fixed(kWidth, 0) + " " + Fixed(kHeight, 0))
      .Attribute("font-family", "sans-serif");
  svg.Open("title").Text(heading + ", " + subheading).Close();
  svg.Open("rect").Attribute("width", kWidth).Attribute("height", kHeight);
  svg.Attribute("fill", "white").Close();
  Label(svg, kWidth / 2, 26, "middle", "title").Attribute("font-size", "16").Text(heading).Close();
  Label(svg, kWidth / 2, 46, "middle", "title")
      .Attribute("font-size", "13")
      .Text(subheading)
      .Close();
  DrawAxes(svg, temperatureAxis, verticalAxis, byDepth ? "Depth (m)" : "Elapsed time (s)");

  // The line, broken wherever a value is missing.
  svg.Open("g").Attribute("class", "profile").Attribute("fill", "none");
  svg.Attribute("stroke", "#1f4e9c").Attribute("stroke-width", "1.2");
  std::string points;
  const auto flush = [&] {
    if (!points.empty()) svg.Open("polyline").Attribute("points", points).Close();
    points.clear();
  };
  // The points `drawn` picks, each run of them without a gap one polyline.
  const auto trace = [&](auto drawn) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const Point& p = line[i];
      if (!drawn(i) || std::isnan(p.vertical) || std::isnan(p.temperature)) {
        flush();
        continue;
      }
      if (!points.empty()) points += ' ';
      points += Fixed(XOf(temperatureAxis, p.temperature), 2) + "," +
                Fixed(YOf(verticalAxis, p.vertical), 2);
    }
    flush();
  };
  trace([](std::size_t) { return true; });
  svg.Close();

  // The rejected levels over the line, each run of them a line of its own.
  std::size_t rejectedCount = 0;
  for (std::size_t i = 0; i < line.size() && i < rejected.size(); ++i) rejectedCount += rejected[i];
  if (rejectedCount > 0) {
    svg.Open("g").Attribute("class", "qc-rejected").Attribute("fill", "none");
    svg.Attribute("stroke", "#e67e22").Attribute("stroke-width", "2.4");
    trace([&](std::size_t i) { return i < rejected.size() && rejected[i]; });
    svg.Close();
  }

  svg.Open("g").Attribute("class", "inflections").Attribute("fill", "none");
  svg.Attribute("stroke", "#c0392b").Attribute("stroke-width", "1.5");
  for (const Point& p : markers) {
    if (std::isnan(p.vertical) || std::isnan(p.temperature)) continue;
    svg.Open("circle").Attribute("cx", XOf(temperatureAxis, p.temperature));
    svg.Attribute("cy", YOf(verticalAxis, p.vertical)).Attribute("r", "4").Close();
  }
  svg.Close();

  const char* what = profile.type == 1   ? " samples"
                     : profile.type == 2 ? " two-metre levels"
                     : profile.type == 3 ? " inflection points"
                                         : " values (no profile)";
  std::string legend = "line: " + std::to_string(line.size()) + what +
                       "; circles: " + std::to_string(markers.size()) + " inflection points";
  if (!byDepth) legend += "; no usable fall rate, so against elapsed time";
  if (rejectedCount > 0)
    legend += "; orange: " + std::to_string(rejectedCount) + " levels rejected by quality control";
  Label(svg, kLeft, kHeight - 10, "start", "legend")
      .Attribute("font-size", "12")
      .Text(legend)
      .Close();
  return svg.Finish();
}

}  // namespace xbt::tools
