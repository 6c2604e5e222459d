#include "tools/cast_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace xbt::tools {

namespace {

// The shortest decimal that reads back as `value`.
std::string Shortest(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Bytes a terminal could take for commands, and the quote and backslash
// that would make the text ambiguous, are shown as \xNN.
std::string Printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      shown += escaped;
    }
  }
  return shown;
}

Json NumberJson(double value) { return std::isnan(value) ? Json(nullptr) : Json(value); }
Json CodeJson(long long value) { return value < 0 ? Json(nullptr) : Json(value); }
Json TextJson(const std::string& value) { return value.empty() ? Json(nullptr) : Json(value); }

// One field of the metadata: its member name, its value as JSON and as text,
// and the unit of a physical value.
struct Field {
  const char* key;
  Json json;
  std::string text;
  const char* unit = nullptr;
};

Field TextField(const char* key, const std::string& value) {
  return {key, TextJson(value), value.empty() ? "missing" : "\"" + Printable(value) + "\""};
}
Field NumberField(const char* key, double value, const char* unit) {
  return {key, NumberJson(value),
          std::isnan(value) ? "missing" : Shortest(value) + (unit ? std::string(" ") + unit : ""),
          unit};
}
Field CodeField(const char* key, long long value) {
  return {key, CodeJson(value), value < 0 ? "missing" : std::to_string(value)};
}

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// "1934-08-07 10:22:12", each part the source does not give left out.
std::string TimeText(const CastTime& t) {
  std::string text;
  if (t.HasDate()) text = std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day);
  else if (t.year >= 0) text = std::to_string(t.year) + ", month or day missing";
  if (t.HasTime()) {
    text += (text.empty() ? "" : " ") + TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
    if (!std::isnan(t.second)) {
      const std::string second = Shortest(t.second);
      text += ":" + (t.second < 10 ? "0" + second : second);
    }
  }
  return text.empty() ? "missing" : text;
}

Json TimeJson(const CastTime& t) {
  const auto part = [](int value) { return value < 0 ? Json(nullptr) : Json(value); };
  Json time{{"year", part(t.year)},   {"month", part(t.month)},   {"day", part(t.day)},
            {"hour", part(t.hour)},   {"minute", part(t.minute)}, {"second", NumberJson(t.second)}};
  const std::optional<double> epoch = EpochSeconds(t);
  time["epochSeconds"] = epoch ? Json(*epoch) : Json(nullptr);
  return time;
}

std::vector<Field> FieldsOf(const CastMetadata& m) {
  std::vector<Field> fields = {
      TextField("callSign", m.callSign),
      TextField("shipName", m.shipName),
      CodeField("imoNumber", m.imoNumber),
      CodeField("wodUniqueCast", m.wodUniqueCast),
      m.uniqueTag ? Field{"uniqueTag", Json(*m.uniqueTag), std::to_string(*m.uniqueTag)}
                  : Field{"uniqueTag", nullptr, "missing"},
      TextField("id", m.id),
      TextField("line", m.line),
      TextField("cruise", m.cruise),
      TextField("country", m.country),
      NumberField("latitude", m.latitude, "degrees_north"),
      NumberField("longitude", m.longitude, "degrees_east"),
      Field{"time", TimeJson(m.time), TimeText(m.time)},
      CodeField("probeCode", m.probeCode),
      TextField("probeName", m.probeName),
      NumberField("fallRateA", m.fallRateA, "m/s"),
      NumberField("fallRateB", m.fallRateB, "m/s2"),
      CodeField("recorderCode", m.recorderCode),
      CodeField("launcherType", m.launcherType),
      CodeField("probeSerial", m.probeSerial),
      CodeField("wodProbeType", m.wodProbeType),
      CodeField("softwareVersion", m.softwareVersion),
      CodeField("digitization", m.digitization),
      CodeField("windInstrument", m.windInstrument),
      NumberField("windDirection", m.windDirection, "degrees"),
      NumberField("windSpeed", m.windSpeed, "m/s"),
      NumberField("airTemperature", m.airTemperature, "K"),
      CodeField("currentMethod", m.currentMethod),
      NumberField("currentDirection", m.currentDirection, "degrees"),
      NumberField("currentSpeed", m.currentSpeed, "m/s"),
      NumberField("shipHeading", m.shipHeading, "degrees"),
      NumberField("shipSpeed", m.shipSpeed, "m/s"),
      NumberField("waterDepth", m.waterDepth, "m"),
      CodeField("typeOfData", m.typeOfData),
      CodeField("dataQuality", m.dataQuality),
      CodeField("reportSubCategory", m.reportSubCategory),
      CodeField("inmarsatSubCategory", m.inmarsatSubCategory),
  };
  Field flag = CodeField("profileFlag", m.profileFlag);
  if (m.profileFlag >= 0) {
    flag.json = Json{{"value", m.profileFlag}, {"scheme", FlagSchemeName(m.profileFlagScheme)}};
    flag.text += std::string(" (") + FlagSchemeName(m.profileFlagScheme) + ")";
  }
  fields.push_back(std::move(flag));
  return fields;
}

// ---- the levels ---------------------------------------------------------------

// One column of the level table: its name (a single word), its values, and
// for a flag column its flags.
struct Column {
  std::string name;
  const std::vector<double>* values = nullptr;
  const FlagColumn* flags = nullptr;
};

std::string Word(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text.empty() ? "unnamed" : text;
}

std::vector<Column> ColumnsOf(const CastLevels& levels) {
  std::vector<Column> columns;
  const auto add = [&](const char* name, const std::vector<double>& values) {
    if (!values.empty()) columns.push_back({name, &values, nullptr});
  };
  add("depth_m", levels.depth);
  add("temperature_c", levels.temperature);
  add("salinity", levels.salinity);
  add("sound_speed_m_s", levels.soundSpeed);
  add("elapsed_s", levels.elapsed);
  add("depth_uncertainty_m", levels.depthUncertainty);
  add("temperature_uncertainty_c", levels.temperatureUncertainty);
  add("salinity_uncertainty", levels.salinityUncertainty);
  for (std::size_t k = 0; k < levels.flags.size(); ++k)
    columns.push_back({Word(levels.flags[k].variable) + "_flag" + std::to_string(k + 1), nullptr,
                       &levels.flags[k]});
  for (const ExtraColumn& extra : levels.extra) {
    columns.push_back({Word(extra.name), &extra.values, nullptr});
    if (!extra.uncertainty.empty())
      columns.push_back({Word(extra.name) + "_uncertainty", &extra.uncertainty, nullptr});
  }
  return columns;
}

std::string Cell(const Column& column, std::size_t i) {
  if (column.flags != nullptr) {
    const std::uint8_t flag = i < column.flags->values.size() ? column.flags->values[i] : kNoFlag;
    return flag == kNoFlag ? "-" : std::to_string(flag);
  }
  const double value = i < column.values->size() ? (*column.values)[i] : kNoValue;
  return std::isnan(value) ? "missing" : Shortest(value);
}

std::string LevelsText(const CastLevels& levels) {
  std::string text = "levels: " + std::to_string(levels.size()) + "\n";
  for (std::size_t k = 0; k < levels.flags.size(); ++k) {
    const FlagColumn& f = levels.flags[k];
    const char* who = f.source == FlagSource::kFile     ? "as the file gives them"
                      : f.source == FlagSource::kExpert ? "set by an expert"
                                                        : "set by automatic quality control";
    text += "  " + Word(f.variable) + "_flag" + std::to_string(k + 1) + ": " +
            FlagSchemeName(f.scheme) + " flags of the " + Printable(f.variable) + ", " + who +
            (f.origin.empty() ? "" : " (" + Printable(f.origin) + ")") + "\n";
  }
  for (const ExtraColumn& extra : levels.extra)
    text += "  " + Word(extra.name) + ": " + Printable(extra.name) +
            (extra.units.empty() ? "" : " in " + Printable(extra.units)) +
            (extra.code >= 0 ? ", code " + std::to_string(extra.code) : "") + "\n";
  const std::vector<Column> columns = ColumnsOf(levels);
  if (columns.empty()) return text;
  std::vector<std::size_t> width;
  for (const Column& column : columns) width.push_back(std::max<std::size_t>(column.name.size(), 9));
  const auto row = [&](const auto& cell) {
    std::string line;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string value = cell(c);
      line += std::string(c == 0 ? 0 : 2, ' ') +
              std::string(width[c] > value.size() ? width[c] - value.size() : 0, ' ') + value;
    }
    return line + "\n";
  };
  text += row([&](std::size_t c) { return columns[c].name; });
  for (std::size_t i = 0; i < levels.size(); ++i)
    text += row([&](std::size_t c) { return Cell(columns[c], i); });
  return text;
}

Json ValuesJson(const std::vector<double>& values) {
  Json array = Json::array();
  for (double value : values) array.push_back(NumberJson(value));
  return array;
}

Json LevelsJson(const CastLevels& levels) {
  Json json{{"count", levels.size()},
            {"depth_m", ValuesJson(levels.depth)},
            {"temperature_c", ValuesJson(levels.temperature)},
            {"salinity", ValuesJson(levels.salinity)},
            {"soundSpeed_m_s", ValuesJson(levels.soundSpeed)},
            {"elapsed_s", ValuesJson(levels.elapsed)},
            {"depthUncertainty_m", ValuesJson(levels.depthUncertainty)},
            {"temperatureUncertainty_c", ValuesJson(levels.temperatureUncertainty)},
            {"salinityUncertainty", ValuesJson(levels.salinityUncertainty)}};
  Json flags = Json::array();
  for (const FlagColumn& f : levels.flags) {
    Json values = Json::array();
    for (std::uint8_t flag : f.values) values.push_back(flag == kNoFlag ? Json(nullptr) : Json(flag));
    flags.push_back(Json{{"variable", f.variable},
                         {"scheme", FlagSchemeName(f.scheme)},
                         {"source", FlagSourceName(f.source)},
                         {"origin", TextJson(f.origin)},
                         {"values", std::move(values)}});
  }
  json["flags"] = std::move(flags);
  Json extra = Json::array();
  for (const ExtraColumn& e : levels.extra)
    extra.push_back(Json{{"name", e.name},
                         {"units", TextJson(e.units)},
                         {"code", CodeJson(e.code)},
                         {"values", ValuesJson(e.values)},
                         {"uncertainty", ValuesJson(e.uncertainty)}});
  json["extra"] = std::move(extra);
  return json;
}

// ---- correction state, codes, history -------------------------------------------

std::string CorrectionText(const CorrectionState& c) {
  std::string text = c.equation == DepthEquation::kUnknown
                         ? std::string("correction: the equation behind the depths is not known")
                         : std::string("correction: depths by the ") +
                               DepthEquationName(c.equation) + " equation";
  if (!std::isnan(c.fallRateA) && !std::isnan(c.fallRateB))
    text += " (" + Shortest(c.fallRateA) + " m/s, " + Shortest(c.fallRateB) + " m/s2)";
  if (!c.basis.empty()) text += ", " + Printable(c.basis);
  if (c.inferred) text += " (inferred)";
  text += "\n";
  if (c.applied.empty()) return text + "  applied since: nothing\n";
  for (const Correction& applied : c.applied)
    text += "  applied since: " + Printable(applied.scheme) +
            (applied.version.empty() ? "" : " " + Printable(applied.version)) +
            (applied.detail.empty() ? "" : ": " + Printable(applied.detail)) + "\n";
  return text;
}

Json CorrectionJson(const CorrectionState& c) {
  Json applied = Json::array();
  for (const Correction& each : c.applied)
    applied.push_back(Json{{"scheme", each.scheme},
                           {"version", TextJson(each.version)},
                           {"detail", TextJson(each.detail)}});
  return Json{{"equation", DepthEquationName(c.equation)},
              {"fallRateA_m_s", NumberJson(c.fallRateA)},
              {"fallRateB_m_s2", NumberJson(c.fallRateB)},
              {"applied", std::move(applied)},
              {"basis", TextJson(c.basis)},
              {"inferred", c.inferred}};
}

Json HistoryJson(const HistoryEntry& h) {
  return Json{{"institution", TextJson(h.institution)},
              {"software", TextJson(h.software)},
              {"version", TextJson(h.version)},
              {"date", TextJson(h.date)},
              {"action", TextJson(h.action)},
              {"parameter", TextJson(h.parameter)},
              {"depth_m", NumberJson(h.depth)},
              {"previousValue", TextJson(h.previousValue)},
              {"flag", CodeJson(h.flag)}};
}

std::string HistoryText(const std::vector<HistoryEntry>& history) {
  if (history.empty()) return {};
  std::string text =
      "history: institution software version date action parameter depth_m previous flag\n";
  const auto field = [](const std::string& value) {
    return value.empty() ? std::string("-") : Printable(value);
  };
  for (const HistoryEntry& h : history)
    text += "  " + field(h.institution) + " " + field(h.software) + " " + field(h.version) + " " +
            field(h.date) + " " + field(h.action) + " " + field(h.parameter) + " " +
            (std::isnan(h.depth) ? "missing" : Shortest(h.depth)) + " " +
            field(h.previousValue) + " " + (h.flag < 0 ? "-" : std::to_string(h.flag)) + "\n";
  return text;
}

}  // namespace

ProfileView LevelsView(const CastLevels& levels) {
  ProfileView view;
  view.form = "levels";
  const auto hundredths = [](double value) -> std::optional<long long> {
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return std::nullopt;
    return std::llround(value * 100.0);
  };
  for (std::size_t i = 0; i < levels.size(); ++i) {
    view.depthCm.push_back(hundredths(levels.depth[i]));
    view.temperatureCentidegrees.push_back(
        hundredths(i < levels.temperature.size() ? levels.temperature[i] : kNoValue));
  }
  return view;
}

std::string CastText(const Cast& cast, const std::string& path, std::size_t number) {
  std::string text = "file: " + path + "\ncast: " + std::to_string(number) + " (" +
                     (cast.format.empty() ? "unknown" : cast.format) + ")\n";
  for (const Field& field : FieldsOf(cast.meta)) {
    char line[32];
    std::snprintf(line, sizeof line, "%-20s ", field.key);
    text += line + field.text + "\n";
  }
  text += CorrectionText(cast.meta.correction);
  if (!cast.meta.codes.empty()) {
    text += "codes:\n";
    for (const CodedValue& coded : cast.meta.codes)
      text += "  " + Printable(coded.code) + " " + Printable(coded.value) + "\n";
  }
  for (const std::string& comment : cast.meta.comments) text += "comment: " + Printable(comment) + "\n";
  text += HistoryText(cast.history);
  text += LevelsText(cast.levels);
  return text;
}

Json CastJson(const Cast& cast, const std::string& path, std::size_t number) {
  Json document{{"file", path}, {"cast", number}, {"format", TextJson(cast.format)}};
  Json units = Json::object();
  for (Field& field : FieldsOf(cast.meta)) {
    if (field.unit != nullptr) units[field.key] = field.unit;
    document[field.key] = std::move(field.json);
  }
  document["units"] = std::move(units);
  document["correction"] = CorrectionJson(cast.meta.correction);
  Json codes = Json::array();
  for (const CodedValue& coded : cast.meta.codes)
    codes.push_back(Json{{"code", coded.code}, {"value", coded.value}});
  document["codes"] = std::move(codes);
  document["comments"] = cast.meta.comments;
  Json history = Json::array();
  for (const HistoryEntry& h : cast.history) history.push_back(HistoryJson(h));
  document["history"] = std::move(history);
  document["levels"] = LevelsJson(cast.levels);
  return document;
}

}  // namespace xbt::tools
