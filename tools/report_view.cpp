#include "tools/report_view.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace xbt::tools {

namespace {

using Kind = ElementView::Kind;

// Units that name how a value is coded rather than what it measures.
bool IsPhysicalUnit(const char* unit) {
  for (const char* coding : {"NUMERIC", "CODE TABLE", "FLAG TABLE", kTextUnit})
    if (std::strcmp(unit, coding) == 0) return false;
  return true;
}

std::string Printf(const char* format, auto... values) {
  const int size = std::snprintf(nullptr, 0, format, values...);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

bool IsMissing(const Descriptor& element) {
  if (element.IsText()) return element.GetValue()[0] == 0xFF;
  return !element.IsSet() || element.GetRaw() == -1;
}

std::uint32_t Raw(const Descriptor& element) {
  return static_cast<std::uint32_t>(element.GetRaw());
}

// (raw + reference) / 10^scale, in double.
double Physical(const Descriptor& element) {
  return (static_cast<double>(Raw(element)) + element.GetReference()) /
         std::pow(10.0, element.GetScale());
}

std::string NumberText(const Descriptor& element) {
  return Printf("%.*f", std::max(element.GetScale(), 0), Physical(element));
}

// Bytes a terminal could take for commands, and the quote and backslash
// that would make the text ambiguous, are shown as \xNN.
std::string Printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"')
      shown += static_cast<char>(c);
    else
      shown += Printf("\\x%02X", static_cast<unsigned>(c));
  }
  return shown;
}

// The table text of a code, or null for a code the table does not list.
const char* Meaning(const ElementView& view) {
  const auto& coded = static_cast<const CodeTableDescriptor&>(*view.element);
  const CodeTable entry = coded.FindCode(view.element->GetRaw());
  return entry.code == -1 ? nullptr : entry.text;
}

InstrumentType InstrumentRow(const ElementView& view) {
  return static_cast<const FXY22067&>(*view.element).FindInstrument(view.element->GetRaw());
}


}  // namespace

std::string JsonLine(const Json& document) {
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<ElementView> ElementsOf(const XbtReport& r) {
  const std::vector<ElementView> named = {
      {"callSign", &r.callSign, Kind::kText},
      {"inmarsatSubCategory", &r.inmarsatSubCategory, Kind::kNumber},
      {"reportSubCategory", &r.reportSubCategory, Kind::kNumber},
      {"latitude", &r.latitude, Kind::kNumber},
      {"longitude", &r.longitude, Kind::kNumber},
      {"obsYear", &r.obsYear, Kind::kNumber},
      {"obsMonth", &r.obsMonth, Kind::kNumber},
      {"obsDay", &r.obsDay, Kind::kNumber},
      {"obsHour", &r.obsHour, Kind::kNumber},
      {"obsMinute", &r.obsMinute, Kind::kNumber},
      {"shipName", &r.shipName, Kind::kText},
      // The catalogue gives the IMO number a scale of 1, but the report
      // stores the number itself as the raw value (9214745, not 921474.5).
      {"imoNumber", &r.imoNumber, Kind::kIdentifier},
      {"uniqueTag", &r.uniqueTag, Kind::kTag},
      {"softwareVersion", &r.softwareVersion, Kind::kNumber},
      {"probeSerialNumber", &r.probeSerialNumber, Kind::kNumber},
      {"typeOfData", &r.typeOfData, Kind::kCode},
      {"dataQuality", &r.dataQuality, Kind::kCode},
      {"instrumentType", &r.instrumentType, Kind::kInstrument},
      {"recorderType", &r.recorderType, Kind::kCode},
      {"windInstrumentType", &r.windInstrumentType, Kind::kCode},
      {"windDirection", &r.windDirection, Kind::kNumber},
      {"windSpeed", &r.windSpeed, Kind::kNumber},
      {"dryBulbTemperature", &r.dryBulbTemperature, Kind::kNumber},
      {"currentMethod", &r.currentMethod, Kind::kCode},
      {"currentDirection", &r.currentDirection, Kind::kNumber},
      {"currentSpeed", &r.currentSpeed, Kind::kNumber},
      {"shipHeading", &r.shipHeading, Kind::kNumber},
      {"shipSpeed", &r.shipSpeed, Kind::kNumber},
      {"totalWaterDepth", &r.totalWaterDepth, Kind::kNumber},
      {"replicationFactor", &r.replicationFactor, Kind::kNumber},
      {"replicationCount", &r.replicationCount, Kind::kNumber},
  };
  std::vector<ElementView> views;
  const auto add = [&](const Descriptor* element) {
    for (const ElementView& view : named)
      if (view.element == element) views.push_back(view);
  };
  for (const Descriptor* element : r.headerList) add(element);
  for (const Descriptor* element : r.reportList) add(element);
  return views;
}

std::string ValueText(const ElementView& view) {
  const Descriptor& element = *view.element;
  if (IsMissing(element)) return "missing";
  switch (view.kind) {
    case Kind::kText:
      return "\"" + Printable(TextOf(element)) + "\"";
    case Kind::kTag:
      return Printf("%" PRIu32 " (0x%08" PRIX32 ")", Raw(element), Raw(element));
    case Kind::kIdentifier:
      return Printf(Raw(element) == 0 ? "%" PRIu32 " (none)" : "%" PRIu32, Raw(element));
    case Kind::kCode: {
      const char* meaning = Meaning(view);
      return Printf("%d %s", element.GetRaw(), meaning ? meaning : "(not in the table)");
    }
    case Kind::kInstrument: {
      const InstrumentType row = InstrumentRow(view);
      if (row.code == -1) return Printf("%d (not in the table)", element.GetRaw());
      std::string text = Printf("%d %s", element.GetRaw(), row.text);
      if (row.fallRateA == -1.0 || row.fallRateB == -1.0)
        text += ", no fall rate";
      else
        text += Printf(", A %g m/s, B %g mm/s2", row.fallRateA, row.fallRateB);
      if (row.maxDepth != -1) text += Printf(", maximum depth %d m", row.maxDepth);
      return text;
    }
    case Kind::kNumber:
      break;
  }
  std::string text = NumberText(element);
  if (IsPhysicalUnit(element.GetUnit())) text += std::string(" ") + element.GetUnit();
  return text;
}

Json ValueJson(const ElementView& view) {
  const Descriptor& element = *view.element;
  if (IsMissing(element)) return nullptr;
  switch (view.kind) {
    case Kind::kText:
      return TextOf(element);
    case Kind::kTag:
      return Raw(element);
    case Kind::kIdentifier:
      return Raw(element) == 0 ? Json(nullptr) : Json(Raw(element));
    case Kind::kCode: {
      const char* meaning = Meaning(view);
      return Json{{"code", element.GetRaw()},
                  {"meaning", meaning ? Json(meaning) : Json(nullptr)}};
    }
    case Kind::kInstrument: {
      const InstrumentType row = InstrumentRow(view);
      const bool known = row.code != -1;
      const bool falls = known && row.fallRateA != -1.0 && row.fallRateB != -1.0;
      return Json{{"code", element.GetRaw()},
                  {"meaning", known ? Json(row.text) : Json(nullptr)},
                  {"fallRateA_m_s", falls ? Json(row.fallRateA) : Json(nullptr)},
                  {"fallRateB_mm_s2", falls ? Json(row.fallRateB) : Json(nullptr)},
                  {"maxDepth_m", known && row.maxDepth != -1 ? Json(row.maxDepth) : Json(nullptr)}};
    }
    case Kind::kNumber:
      break;
  }
  if (element.GetScale() <= 0) return static_cast<long long>(std::llround(Physical(element)));
  return Physical(element);
}

std::string HundredthsText(long long hundredths) {
  const unsigned long long magnitude =
      hundredths < 0 ? 0ULL - static_cast<unsigned long long>(hundredths)
                     : static_cast<unsigned long long>(hundredths);
  return Printf("%s%llu.%02llu", hundredths < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

Json HundredthsJson(const std::optional<long long>& hundredths) {
  if (!hundredths) return nullptr;
  return static_cast<double>(*hundredths) / 100.0;
}

namespace {

// The table, with the qc_flag column when `flagged`.
std::string Table(const ProfileView& profile, bool csv, bool flagged,
                  std::span<const std::uint8_t> flags) {
  const char* place = profile.byElapsedTime ? "elapsed_s" : "depth_m";
  std::string table = csv ? Printf("%s,temperature_c%s\n", place, flagged ? ",qc_flag" : "")
                          : Printf("%9s  temperature_c%s\n", place, flagged ? "  qc_flag" : "");
  const auto cell = [&](const std::optional<long long>& value) {
    return value ? HundredthsText(*value) : std::string(csv ? "" : "missing");
  };
  for (std::size_t i = 0; i < profile.depthCm.size(); ++i) {
    const std::string depth =
        profile.byElapsedTime ? Printf("%zu.%zu", i / 10, i % 10) : cell(profile.depthCm[i]);
    const std::string temperature = cell(profile.temperatureCentidegrees[i]);
    if (!flagged) {
      table += csv ? depth + "," + temperature + "\n"
                   : Printf("%9s  %13s\n", depth.c_str(), temperature.c_str());
      continue;
    }
    const std::string flag = i < flags.size() ? Printf("%d", flags[i]) : std::string();
    table += csv ? depth + "," + temperature + "," + flag + "\n"
                 : Printf("%9s  %13s  %7s\n", depth.c_str(), temperature.c_str(), flag.c_str());
  }
  return table;
}

}  // namespace

std::string ProfileTable(const ProfileView& profile, bool csv) {
  return Table(profile, csv, false, {});
}

std::string ProfileTable(const ProfileView& profile, bool csv,
                         std::span<const std::uint8_t> flags) {
  return Table(profile, csv, true, flags);
}

std::string ReportText(XbtReport& report) {
  std::string text;
  for (const ElementView& view : ElementsOf(report))
    text += Printf("%-20s %-46s %s\n", view.key, view.element->GetName(),
                   ValueText(view).c_str());
  const ProfileView profile = ProfileOf(report);
  if (profile.type < 1 || profile.type > 3) {
    text += "profile: none (type of data is not 1, 2 or 3)\n";
    return text;
  }
  text += Printf("profile: %zu %s\n", profile.depthCm.size(), profile.form);
  text += ProfileTable(profile, false);
  return text;
}

Json ReportJson(XbtReport& report, Json extra) {
  Json document = std::move(extra);
  const std::vector<ElementView> elements = ElementsOf(report);
  for (const ElementView& view : elements) {
    document[view.key] = ValueJson(view);
    if (view.kind == Kind::kTag)
      document["uniqueTagHex"] =
          IsMissing(*view.element) ? Json(nullptr)
                                   : Json(Printf("0x%08" PRIX32, Raw(*view.element)));
  }
  // The unit of every physical value, keyed as the value; the profile's
  // units are in its keys.
  Json units = Json::object();
  for (const ElementView& view : elements)
    if (view.kind == Kind::kNumber && IsPhysicalUnit(view.element->GetUnit()))
      units[view.key] = view.element->GetUnit();
  document["units"] = std::move(units);
  const ProfileView profile = ProfileOf(report);
  Json depths = Json::array();
  Json temperatures = Json::array();
  depths.get_ref<Json::array_t&>().reserve(profile.depthCm.size());
  temperatures.get_ref<Json::array_t&>().reserve(profile.depthCm.size());
  for (std::size_t i = 0; i < profile.depthCm.size(); ++i) {
    depths.push_back(HundredthsJson(profile.depthCm[i]));
    temperatures.push_back(HundredthsJson(profile.temperatureCentidegrees[i]));
  }
  document["profile"] = Json{{"type", profile.type >= 1 && profile.type <= 3
                                          ? Json(profile.type)
                                          : Json(nullptr)},
                             {"depth_m", std::move(depths)},
                             {"temperature_c", std::move(temperatures)}};
  return document;
}

}  // namespace xbt::tools
