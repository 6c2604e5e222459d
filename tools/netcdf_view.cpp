#include "tools/netcdf_view.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "formats/netcdf/netcdf_reader.h"
#include "tools/report_view.h"

namespace xbt::tools {

using netcdf::NetcdfProfile;
using netcdf::Levels;
using netcdf::SurfaceCode;

namespace {

Json NumberOrNull(double value) { return std::isnan(value) ? Json(nullptr) : Json(value); }

std::string Cell(double value) {
  if (std::isnan(value)) return "missing";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string LevelTable(const Levels& levels) {
  std::string table = "  depth_m  temperature_c  flag\n";
  for (std::size_t i = 0; i < levels.depth.size(); ++i) {
    char line[96];
    const int flag = i < levels.flags.size() ? levels.flags[i] : -1;
    std::snprintf(line, sizeof line, "%9s  %13s  %4s\n", Cell(levels.depth[i]).c_str(),
                  Cell(levels.temperature[i]).c_str(),
                  flag < 0 ? "-" : std::to_string(flag).c_str());
    table += line;
  }
  return table;
}

Json HistoryJson(const HistoryEntry& h) {
  return Json{{"institution", h.institution}, {"software", h.software},
              {"version", h.version},         {"date", h.date},
              {"action", h.action},           {"parameter", h.parameter},
              {"depth_m", NumberOrNull(h.depth)}, {"previousValue", h.previousValue},
              {"flag", h.flag}};
}

}  // namespace

Json NetcdfDropJson(XbtReport& report, const NetcdfProfile& profile, const std::string& path,
                    std::size_t index) {
  Json document = ReportJson(report, Json{{"file", path},
                                                   {"profileIndex", index},
                                                   {"layout", profile.layout}});
  document["launchSecond"] = profile.launchSecond ? Json(*profile.launchSecond) : Json(nullptr);
  Json depth = Json::array(), temperature = Json::array(), flags = Json::array();
  for (std::size_t i = 0; i < profile.levels.depth.size(); ++i) {
    depth.push_back(NumberOrNull(profile.levels.depth[i]));
    temperature.push_back(NumberOrNull(profile.levels.temperature[i]));
    const int flag = i < profile.levels.flags.size() ? profile.levels.flags[i] : -1;
    flags.push_back(flag < 0 ? Json(nullptr) : Json(flag));
  }
  document["levels"] = Json{{"depth_m", std::move(depth)},
                            {"temperature_c", std::move(temperature)},
                            {"temperature_qc", std::move(flags)}};
  Json codes = Json::object();
  for (const SurfaceCode& code : profile.surfaceCodes) codes[code.code] = code.value;
  document["surfaceCodes"] = std::move(codes);
  Json history = Json::array();
  for (const HistoryEntry& h : profile.history) history.push_back(HistoryJson(h));
  document["history"] = std::move(history);
  document["comments"] = profile.comments;
  return document;
}

std::string NetcdfDropText(XbtReport& report, const NetcdfProfile& profile,
                           const std::string& path, std::size_t index) {
  std::string text = "file: " + path + "\ndrop: " + std::to_string(index + 1) + " (" +
                     profile.layout + ")\n";
  if (profile.launchSecond)
    text += "launch second: " + std::to_string(*profile.launchSecond) + "\n";
  text += ReportText(report);
  text += "levels in the file: " + std::to_string(profile.levels.depth.size()) + "\n" +
          LevelTable(profile.levels);
  if (!profile.surfaceCodes.empty()) {
    text += "surface codes:\n";
    for (const SurfaceCode& code : profile.surfaceCodes)
      text += "  " + code.code + " " + code.value + "\n";
  }
  if (!profile.history.empty()) {
    text += "history: institution software version date action parameter depth_m previous flag\n";
    for (const HistoryEntry& h : profile.history) {
      char line[160];
      const auto field = [](const std::string& value) { return value.empty() ? "-" : value.c_str(); };
      std::snprintf(line, sizeof line, "  %s %s %s %s %s %s %s %s %d\n", field(h.institution),
                    field(h.software), field(h.version), field(h.date), field(h.action),
                    field(h.parameter), Cell(h.depth).c_str(), field(h.previousValue), h.flag);
      text += line;
    }
  }
  for (const std::string& comment : profile.comments) text += comment + "\n";
  return text;
}

}  // namespace xbt::tools
