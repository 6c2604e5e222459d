// IMOS SOOP-XBT delayed-mode files (FV01): one profile per file.
//   float DEPTH(DEPTH) ; byte DEPTH_quality_control(DEPTH) ;
//   float TEMP(DEPTH) ; byte TEMP_quality_control(DEPTH) ;   IMOS (IOC) flags, set
//        by the expert who edited the drop
//   float DEPTH_RAW(DEPTH), TEMP_RAW(DEPTH) and their _quality_control, in files
//        made with the raw drop beside the edited one
//   double TIME ; float LATITUDE, LONGITUDE ; each with a _quality_control
//   HISTORY_INSTITUTION, HISTORY_STEP, HISTORY_SOFTWARE, HISTORY_SOFTWARE_RELEASE,
//        HISTORY_DATE, HISTORY_PARAMETER, HISTORY_START_DEPTH, HISTORY_PREVIOUS_VALUE,
//        HISTORY_QC_FLAG on N_HISTORY (newer files), or the global `history`
//        text, a line per action: "<date> - <software> version <v>: Previous value
//        TEMP=30.203 at DEPTH=0.67 - Action performed on parameter: CS(...)"
//   global: XBT_uniqueid, Callsign or Platform_code, ship_name, XBT_line,
//        XBT_cruise_ID, XBT_instrument_serialnumber, XBT_probetype_fallrate_equation
//        ("...value: 052" or '"probe=...,code=052,a=6.691,b=-2.25"'),
//        XBT_recorder_type ("...value: 71" or '"72, TURO/CSIRO Quoll ..."'), and the
//        other XBT_* and gtspp_* attributes, kept as coded values.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "cast/report_cast.h"
#include "corrections/correction_state.h"
#include "formats/netcdf/netcdf_reader.h"
#include "formats/netcdf/netcdf_reading.h"

namespace xbt::netcdf::reading {

namespace {

// NaN stands for "no value" throughout this reader. Times, positions and depths start as NaN and
// keep it until something is read; tests use std::isnan, since NaN compares unequal even to
// itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// %.10g keeps ten significant digits and drops trailing zeros, so a flag read as 1.0 becomes "1"
// and 30.203 stays "30.203".
std::string NumberText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// A global attribute as text, numbers in their shortest decimal.
std::string GlobalText(const NetcdfFile& nc, const char* name) {
  // Text wins: the numeric form is asked for only when the text comes back empty, as it does for a
  // numeric attribute. Of an array only the first number is kept, and an attribute found in
  // neither form gives an empty string.
  const std::string text = nc.TextAttribute(NC_GLOBAL, name);
  if (!text.empty()) return Trimmed(text);
  const std::vector<double> values = nc.NumberAttributes(NC_GLOBAL, name);
  return values.empty() ? std::string() : NumberText(values[0]);
}

// The first whole number in `text` after `after` (anywhere when empty).
std::optional<long long> NumberAfter(const std::string& text, const char* after) {
  // When `after` is given but not found, the result is nullopt; the search does not fall back to
  // the whole text. The digits need not follow at once: in "value: 052" the space after the colon
  // is skipped. A sign is skipped too, so the result is not negative.
  std::size_t at = 0;
  if (*after != '\0') {
    at = text.find(after);
    if (at == std::string::npos) return std::nullopt;
    at += std::strlen(after);
  }
  while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) ++at;
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  // Twelve digits fit a long long, so std::stoll cannot throw out of range here. Leading zeros
  // count toward the twelve but vanish from the value: "052" gives 52.
  if (end == at || end - at > 12) return std::nullopt;
  return std::stoll(text.substr(at, end - at));
}

// The number after `key=` in "probe=...,code=052,a=6.691,b=-2.25"; NaN when absent.
double KeyedNumber(const std::string& text, const char* key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return kNaN;
  // strtod leaves `end` where it started when nothing converts, which tells a key without a number
  // apart from a real 0. For "a=6.691,b=-2.25" and key "a=" it stops at the comma and gives 6.691.
  char* end = nullptr;
  const double value = std::strtod(text.c_str() + at + std::strlen(key), &end);
  return end == text.c_str() + at + std::strlen(key) ? kNaN : value;
}

// Matched with case, in calendar order: the index plus one is the month number.
const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One line of the global history text; false when it is of another form.
bool HistoryOfLine(const std::string& line, HistoryEntry& h) {
  // "Mon Apr 18 00:00:00 2016 - CSIRO QC Cookbook software version 1.0:
  //  Previous value TEMP=30.203 at DEPTH=0.67 - Action performed on parameter: QC(Quality Control)"
  char weekday[8] = {}, month[8] = {};
  // The widths in the format keep each word, with its closing NUL, inside its 8-byte buffer. The
  // clock time is parsed only because the year stands behind it; the date kept is year, month and
  // day.
  int day = 0, hour = 0, minute = 0, second = 0, year = 0;
  if (std::sscanf(line.c_str(), "%7s %7s %d %d:%d:%d %d", weekday, month, &day, &hour, &minute,
                  &second, &year) != 7)
    return false;
  int m = 0;
  while (m < 12 && std::strcmp(month, kMonths[m]) != 0) ++m;
  if (m == 12) return false;
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, m + 1, day);
  h.date = date;
  // The colon is looked for from the dash on, so the search begins past the clock time. A line
  // that lacks either mark is refused, though h.date is already set by then.
  const std::size_t dash = line.find(" - ");
  const std::size_t colon = dash == std::string::npos ? dash : line.find(": ", dash);
  if (colon == std::string::npos) return false;
  std::string software = line.substr(dash + 3, colon - dash - 3);
  // "CSIRO QC Cookbook software version 1.0" splits into version "1.0" and, once the trailing "
  // software" is cut as well, software "CSIRO QC Cookbook". Without " version " the version stays
  // empty.
  const std::size_t version = software.rfind(" version ");
  if (version != std::string::npos) {
    h.version = software.substr(version + 9);
    software.resize(version);
  }
  if (software.size() > 9 && software.compare(software.size() - 9, 9, " software") == 0)
    software.resize(software.size() - 9);
  h.software = software;
  const std::string rest = line.substr(colon + 2);
  // Two conversions are enough: the parameter and its previous value, kept as the text the line
  // holds. When the depth part does not parse, `depth` stays NaN and the entry is still filled.
  char parameter[32] = {}, previous[64] = {};
  double depth = kNaN;
  if (std::sscanf(rest.c_str(), "Previous value %31[^=]=%63s at DEPTH=%lf", parameter, previous,
                  &depth) >= 2) {
    h.parameter = parameter;
    h.previousValue = previous;
    h.depth = depth;
  }
  const std::size_t action = rest.find("Action performed on parameter: ");
  if (action != std::string::npos) {
    // 31 is the length of the phrase just found. "QC(Quality Control)" is cut at the parenthesis
    // to "QC"; with no parenthesis, find gives npos and the whole remainder is kept.
    const std::string code = rest.substr(action + 31);
    h.action = code.substr(0, code.find('('));
  }
  return true;
}

}  // namespace

// Builds a single cast and hands it over only at the end, so a refusal on the way delivers
// nothing. The levels come first, because their count `n` bounds the flag and raw columns read
// after them.
bool ReadImos(Source& source) {
  NetcdfFile& nc = source.nc;
  const std::string where = "profile 1";
  Cast cast;
  cast.format = "imos-fv01";
  CastMetadata& m = cast.meta;

  const Var depth = Find(nc, "DEPTH");
  const Var temperature = Find(nc, "TEMP");
  // The rank is tested first so that lengths[0] below exists. Comparing dimension ids rather than
  // lengths means TEMP must use DEPTH's own dimension.
  if (depth.shape.rank() != 1 || temperature.shape.dims != depth.shape.dims)
    return source.Refuse("TEMP does not lie on DEPTH(DEPTH)");
  const std::size_t n = depth.shape.lengths[0];
  if (n > kMaxLevels) return source.Refuse(TooManyLevels(n));
  CastLevels& l = cast.levels;
  if (!ReadRun(source, depth, 0, n, kMaxLevels, l.depth) ||
      !ReadRun(source, temperature, 0, n, kMaxLevels, l.temperature))
    return false;
  // `var` is the name in the file, `variable` the name the cast's flag column gets.
  struct Flagged {
    const char* var;
    const char* variable;
  };
  std::vector<double> values;
  for (const Flagged& f : {Flagged{"TEMP_quality_control", "temperature"},
                           Flagged{"DEPTH_quality_control", "depth"},
                           Flagged{"TEMP_RAW_quality_control", "temperature_raw"},
                           Flagged{"DEPTH_RAW_quality_control", "depth_raw"}}) {
    const Var var = Find(nc, f.var);
    if (!var.present()) continue;
    // Flags of the edited columns that lie elsewhere refuse the whole file, since they cannot be
    // matched to levels. Flags of the raw columns are only dropped, with a note.
    if (var.shape.dims != depth.shape.dims) {
      if (std::strstr(f.var, "_RAW") == nullptr) return source.Refuse(var.name + " does not lie on DEPTH");
      source.Note(where + ": " + var.name + " holds other levels than DEPTH; left out");
      continue;
    }
    if (!ReadRun(source, var, 0, n, kMaxLevels, values)) return false;
    l.flags.push_back({f.variable, FlagScheme::kIode, FlagSource::kExpert, f.var,
                       FlagsOf(source, values, where, f.var)});
  }
  for (const auto& [name, column] : {std::pair{"DEPTH_RAW", &l.depthRaw}, std::pair{"TEMP_RAW", &l.temperatureRaw}}) {
    const Var var = Find(nc, name);
    if (!var.present()) continue;
    // Here an equal length is enough; the raw column may lie on a dimension of its own, as it is
    // paired with DEPTH level by level.
    if (var.shape.rank() != 1 || var.shape.lengths[0] != n) {
      source.Note(where + ": " + name + " holds other levels than DEPTH; left out");
      continue;
    }
    if (!ReadRun(source, var, 0, n, kMaxLevels, *column)) return false;
  }

  double time = kNaN, lat = kNaN, lon = kNaN;
  const Var timeVar = Find(nc, "TIME");
  if (!ReadOne(source, timeVar, 0, time) || !ReadOne(source, Find(nc, "LATITUDE"), 0, lat) ||
      !ReadOne(source, Find(nc, "LONGITUDE"), 0, lon))
    return false;
  // A missing time passes without a word. A time whose units cannot be read leaves m.time unset
  // and is noted.
  if (!std::isnan(time)) {
    const std::string units = nc.TextAttribute(timeVar.id, "units");
    if (const std::optional<double> seconds = SecondsOfCfTime(time, units))
      m.time = CastTimeOfSeconds(*seconds);
    else
      source.Note(where + ": TIME " + NumberText(time) + " in \"" + units + "\" names no time");
  }
  m.latitude = lat;
  m.longitude = lon;
  // A cast has no field for the flags of time and position, so they become coded values, such as
  // TIME_quality_control with "1".
  for (const char* name : {"TIME_quality_control", "LATITUDE_quality_control", "LONGITUDE_quality_control"}) {
    double flag = kNaN;
    if (!ReadOne(source, Find(nc, name), 0, flag)) return false;
    if (!std::isnan(flag)) m.codes.push_back({name, NumberText(flag)});
  }

  m.id = GlobalText(nc, "XBT_uniqueid");
  m.callSign = GlobalText(nc, "Callsign");
  if (m.callSign.empty()) m.callSign = GlobalText(nc, "Platform_code");
  m.shipName = GlobalText(nc, "ship_name");
  m.line = GlobalText(nc, "XBT_line");
  m.cruise = GlobalText(nc, "XBT_cruise_ID");
  if (const std::optional<long long> serial = IntegerOfText(GlobalText(nc, "XBT_instrument_serialnumber")))
    m.probeSerial = *serial;
  // Every global attribute of the drop, kept as a coded value.
  int attributes = 0;
  // The status is not needed: `attributes` starts at 0, so an inquiry that sets nothing leaves the
  // loop with nothing to do.
  nc_inq_natts(nc.id(), &attributes);
  for (int a = 0; a < attributes && m.codes.size() < kMaxEntries; ++a) {
    char name[NC_MAX_NAME + 1] = {};
    if (nc_inq_attname(nc.id(), NC_GLOBAL, a, name) != NC_NOERR) continue;
    // rfind with position 0 can match only at the start, so these two tests are prefix tests.
    // Attributes already read into fields above, such as the call sign, are kept here as well.
    const std::string text = name;
    if (text.rfind("XBT_", 0) == 0 || text.rfind("gtspp_", 0) == 0 || text == "Platform_code" ||
        text == "Callsign" || text == "ship_name" || text == "circular_redundancy_code" ||
        text == "csiro_indian_ocean_temperature_archive_id" || text == "quality_control_set")
      m.codes.push_back({text, GlobalText(nc, name)});
  }
  const std::string equation = GlobalText(nc, "XBT_probetype_fallrate_equation");
  // The two wordings are tried in turn: "code=052" or "...value: 052", either giving 52.
  std::optional<long long> probe = NumberAfter(equation, "code=");
  if (!probe) probe = NumberAfter(equation, "value:");
  if (probe) SetProbe(m, static_cast<int>(*probe));
  else if (!equation.empty()) source.Note(where + ": XBT_probetype_fallrate_equation names no probe code");
  // The attribute gives b in thousandths of the cast's unit, so -2.25 is stored as -0.00225, while
  // a is taken as it stands.
  if (const double a = KeyedNumber(equation, "a="); !std::isnan(a)) m.fallRateA = a;
  if (const double b = KeyedNumber(equation, "b="); !std::isnan(b)) m.fallRateB = b / 1000.0;
  const std::string recorder = GlobalText(nc, "XBT_recorder_type");
  std::optional<long long> code = NumberAfter(recorder, "value:");
  if (!code) code = NumberAfter(recorder, "code");
  if (code) m.recorderCode = static_cast<int>(*code);
  for (const char* name : {"predrop_comments", "postdrop_comments"})
    if (std::string text = GlobalText(nc, name); !text.empty()) m.comments.push_back(name + std::string(": ") + text);

  // The history of the edits.
  const Var institution = Find(nc, "HISTORY_INSTITUTION");
  // This one variable decides the form: when it is there the table is read and the global
  // `history` text is not parsed.
  if (institution.present()) {
    const std::size_t entries = institution.shape.rank() >= 1 ? institution.shape.lengths[0] : 0;
    if (entries > kMaxEntries)
      return source.Refuse("N_HISTORY is " + std::to_string(entries) + ", more than " +
                           std::to_string(kMaxEntries));
    // The loop below picks texts by position (0 institution, 1 step, 2 software, 3 release, 4
    // parameter, 5 flag), so the order here must not change alone.
    const char* names[] = {"HISTORY_INSTITUTION", "HISTORY_STEP", "HISTORY_SOFTWARE",
                           "HISTORY_SOFTWARE_RELEASE", "HISTORY_PARAMETER", "HISTORY_QC_FLAG"};
    std::vector<std::vector<std::string>> texts(std::size(names));
    for (std::size_t f = 0; f < std::size(names); ++f)
      if (!ReadTexts(source, Find(nc, names[f]), 0, entries, texts[f])) return false;
    std::vector<double> dates, depths, previous;
    const Var date = Find(nc, "HISTORY_DATE");
    // The loop below indexes these three up to `entries`, so it relies on each being filled that
    // far.
    if (!ReadRun(source, date, 0, entries, kMaxEntries, dates) ||
        !ReadRun(source, Find(nc, "HISTORY_START_DEPTH"), 0, entries, kMaxEntries, depths) ||
        !ReadRun(source, Find(nc, "HISTORY_PREVIOUS_VALUE"), 0, entries, kMaxEntries, previous))
      return false;
    const std::string dateUnits = date.present() ? nc.TextAttribute(date.id, "units") : "";
    for (std::size_t i = 0; i < entries; ++i) {
      HistoryEntry h;
      h.institution = texts[0][i];
      h.software = texts[2][i];
      h.version = texts[3][i];
      h.parameter = texts[4][i];
      // The flag says what was done; the step is used only when the flag is empty.
      h.action = texts[5][i].empty() ? texts[1][i] : texts[5][i];
      h.depth = depths[i];
      if (!std::isnan(previous[i])) h.previousValue = NumberText(previous[i]);
      if (const std::optional<double> seconds = SecondsOfCfTime(dates[i], dateUnits)) {
        const CastTime t = CastTimeOfSeconds(*seconds);
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
        h.date = text;
      }
      cast.history.push_back(h);
    }
  } else {
    const std::string history = nc.TextAttribute(NC_GLOBAL, "history");
    std::size_t at = 0;
    while (at < history.size() && cast.history.size() < kMaxEntries) {
      std::size_t end = history.find('\n', at);
      if (end == std::string::npos) end = history.size();
      // A fresh entry for each line, because a refused line may have set part of it. Such a line
      // is skipped and the rest are still read.
      HistoryEntry h;
      if (HistoryOfLine(history.substr(at, end - at), h)) cast.history.push_back(h);
      at = end + 1;
    }
  }

  // This needs both the raw depths and the probe code, so it stands after the steps that read
  // them.
  m.correction = l.depthRaw.empty()
                     ? corrections::StateOfProbe(m.probeCode)
                     : corrections::StateOfRawDepths(l.depth, l.depthRaw, m.probeCode);
  if (!source.outcome.ok) return false;
  source.Deliver(cast, where);
  return source.outcome.ok;
}

}  // namespace xbt::netcdf::reading
