// For the tests of the pictures: an SVG parsed with expat into its elements,
// checks that hold for every picture (no NaN, every coordinate on the
// canvas), and drops made from plain numbers.
#pragma once

#include <expat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cast/cast.h"
#include "cast/report_cast.h"
#include "reports/xbt_report.h"
#include "views/drop.h"

namespace xbt::views::testing {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  std::vector<std::string> classes;  // of its enclosing elements and itself

  std::string Get(const std::string& key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
  bool Has(const std::string& cls) const {
    for (const std::string& c : classes)
      if (c == cls) return true;
    return false;
  }
  double Number(const std::string& key) const { return std::stod(attributes.at(key)); }
};

struct Svg {
  bool wellFormed = false;
  std::string error;
  std::vector<Element> elements;
  std::vector<std::size_t> open;

  std::vector<const Element*> All(const std::string& name, const std::string& cls = {}) const {
    std::vector<const Element*> found;
    for (const Element& e : elements)
      if (e.name == name && (cls.empty() || e.Has(cls))) found.push_back(&e);
    return found;
  }
  std::vector<std::string> Texts(const std::string& cls) const {
    std::vector<std::string> texts;
    for (const Element* e : All("text", cls)) texts.push_back(e->text);
    return texts;
  }
};

inline Svg Parse(const std::string& document) {
  Svg svg;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &svg);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& s = *static_cast<Svg*>(data);
        Element e{name, {}, {}, {}};
        if (!s.open.empty()) e.classes = s.elements[s.open.back()].classes;
        for (int i = 0; attributes[i] != nullptr; i += 2) {
          e.attributes[attributes[i]] = attributes[i + 1];
          if (std::string(attributes[i]) == "class") e.classes.push_back(attributes[i + 1]);
        }
        s.open.push_back(s.elements.size());
        s.elements.push_back(std::move(e));
      },
      [](void* data, const XML_Char*) { static_cast<Svg*>(data)->open.pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<Svg*>(data);
    if (!s.open.empty())
      s.elements[s.open.back()].text.append(text, static_cast<std::size_t>(length));
  });
  svg.wellFormed =
      XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
  if (!svg.wellFormed) svg.error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return svg;
}

struct XY {
  double x, y;
};

// The absolute points of path data made of M, L, h, v and z (what the
// pictures write), or of a polyline's points.
inline std::vector<std::vector<XY>> PathRuns(const std::string& d) {
  std::vector<std::vector<XY>> runs;
  XY at{0, 0};
  char command = 'M';
  const char* p = d.c_str();
  const auto number = [&]() {
    while (*p == ' ' || *p == ',') ++p;
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    p = end;
    return value;
  };
  while (*p != '\0') {
    if (*p == ' ' || *p == ',') {
      ++p;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(*p))) {
      command = *p++;
      if (command == 'z' || command == 'Z') {
        if (!runs.empty() && !runs.back().empty()) runs.back().push_back(runs.back().front());
      }
      continue;
    }
    switch (command) {
      case 'M':
        at.x = number();
        at.y = number();
        runs.push_back({at});
        command = 'L';
        break;
      case 'L':
        at.x = number();
        at.y = number();
        if (runs.empty()) runs.emplace_back();
        runs.back().push_back(at);
        break;
      case 'h':
        at.x += number();
        runs.back().push_back(at);
        break;
      case 'v':
        at.y += number();
        runs.back().push_back(at);
        break;
      default:
        ADD_FAILURE() << "path command " << command << " in " << d;
        return runs;
    }
  }
  return runs;
}

// What every picture must hold to: well-formed, a size and a title, no NaN
// or infinity in any attribute, and every coordinate on the canvas.
inline void ExpectSoundPicture(const Svg& svg) {
  ASSERT_TRUE(svg.wellFormed) << svg.error;
  ASSERT_FALSE(svg.elements.empty());
  const Element& root = svg.elements.front();
  ASSERT_EQ(root.name, "svg");
  const double width = root.Number("width"), height = root.Number("height");
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  EXPECT_FALSE(root.Get("aria-label").empty());
  EXPECT_FALSE(svg.All("title").empty());
  const auto inside = [&](double x, double y, const Element& e) {
    EXPECT_TRUE(x >= -0.01 && x <= width + 0.01 && y >= -0.01 && y <= height + 0.01)
        << e.name << " at " << x << "," << y << " outside " << width << "x" << height;
  };
  for (const Element& e : svg.elements) {
    for (const auto& [key, value] : e.attributes) {
      static const std::regex notANumber(R"((^|[^a-z])-?(nan|inf)([^a-z]|$))", std::regex::icase);
      EXPECT_FALSE(std::regex_search(value, notANumber)) << e.name << " " << key << "=" << value;
    }
    if (e.name == "line") {
      inside(e.Number("x1"), e.Number("y1"), e);
      inside(e.Number("x2"), e.Number("y2"), e);
    } else if (e.name == "circle") {
      inside(e.Number("cx"), e.Number("cy"), e);
    } else if (e.name == "text" && e.Get("transform").empty()) {
      inside(e.Number("x"), e.Number("y"), e);
    } else if (e.name == "rect" && e.attributes.count("x")) {
      inside(e.Number("x"), e.Number("y"), e);
      inside(e.Number("x") + e.Number("width"), e.Number("y") + e.Number("height"), e);
    } else if (e.name == "path") {
      for (const auto& run : PathRuns(e.Get("d")))
        for (const XY& p : run) inside(p.x, p.y, e);
    }
  }
}

// A cast of levels every `step` metres to `deepest`, with temperature
// `t(depth)`, at a position and time.
template <typename Temperature>
Cast MakeCast(double latitude, double longitude, CastTime time, double deepest, double step,
              Temperature t) {
  Cast cast;
  cast.meta.callSign = "TEST1";
  cast.meta.latitude = latitude;
  cast.meta.longitude = longitude;
  cast.meta.time = time;
  cast.meta.probeCode = 52;
  cast.meta.probeName = "Sippican Deep Blue";
  for (double z = 0.5; z <= deepest + 1e-9; z += step) {
    cast.levels.depth.push_back(z);
    cast.levels.temperature.push_back(t(z));
  }
  return cast;
}

inline CastTime Time(int year, int month, int day, int hour, int minute = 0) {
  CastTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = 0;
  return t;
}

// A drop of `cast` with every level accepted, as without quality control.
inline Drop Unchecked(const Cast& cast, const std::string& name = "drop") {
  return DropOfCast(cast, XbtReport{}, name, false, {});
}

// A drop of `cast` checked as the commands check it, through the report
// made of it, against what `backgroundOf` gives.
inline Drop Checked(const Cast& cast, const std::string& name,
                    const qc::BackgroundSource& backgroundOf = {}) {
  XbtReport report;
  std::vector<std::string> notes;
  ReportOfCast(cast, report, notes);
  return DropOfCast(cast, report, name, true, backgroundOf);
}

}  // namespace xbt::views::testing
