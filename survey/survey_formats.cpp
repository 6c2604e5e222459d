#include "survey/survey_formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "seawater/conductivity.h"
#include "seawater/pressure.h"
#include "seawater/profile_speed.h"
#include "survey/fixed_text.h"

namespace xbt::survey {

namespace {

// Appends printf-style text.
[[gnu::format(printf, 2, 3)]] void Append(std::string& out, const char* format, ...) {
  char buffer[256];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length > 0)
    out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// A body line: the values in turn, each "%<width>.<precision>f", joined by
// `separator`, then `tail` (a line end, or more fields and a line end).
struct Field {
  double value;
  int precision;
  int width = 0;
};
void AppendLine(std::string& out, std::initializer_list<Field> fields, std::string_view separator,
                std::string_view tail) {
  bool first = true;
  for (const Field& field : fields) {
    if (!first) out.append(separator);
    first = false;
    AppendFixed(out, field.value, field.precision, field.width);
  }
  out.append(tail);
}

int DayOfYear(const CastTime& time) {
  static constexpr std::array<int, 12> kDaysBefore{0,   31,  59,  90,  120, 151,
                                                   181, 212, 243, 273, 304, 334};
  const bool leap = (time.year % 4 == 0 && time.year % 100 != 0) || time.year % 400 == 0;
  const int month = std::clamp(time.month, 1, 12);
  return kDaysBefore[static_cast<std::size_t>(month - 1)] + time.day + (leap && month > 2 ? 1 : 0);
}

// An angle as whole degrees and minutes (to the hundredth) or minutes and
// seconds (to the hundredth), rounded once so that 59.999' becomes the next
// degree; the sign apart, so that -0.5° keeps it.
struct Sexagesimal {
  bool negative = false;
  long degrees = 0;
  long minutes = 0;
  double seconds = 0.0;         // with minutes: the seconds part
  double decimalMinutes = 0.0;  // without: minutes to the hundredth
};

Sexagesimal DegreesMinutes(double angle) {
  Sexagesimal result;
  const long hundredths = std::lround(std::abs(angle) * 6000.0);
  result.negative = angle < 0.0 && hundredths > 0;
  result.degrees = hundredths / 6000;
  result.decimalMinutes = static_cast<double>(hundredths % 6000) / 100.0;
  return result;
}

Sexagesimal DegreesMinutesSeconds(double angle) {
  Sexagesimal result;
  const long hundredths = std::lround(std::abs(angle) * 360000.0);
  result.negative = angle < 0.0 && hundredths > 0;
  result.degrees = hundredths / 360000;
  result.minutes = hundredths % 360000 / 6000;
  result.seconds = static_cast<double>(hundredths % 6000) / 100.0;
  return result;
}

// --- Writers: one per format. -----------------------------------------------

// The header holds what the drop gives; a line of what it lacks keeps its
// name with an empty value.
void WriteCsv(const SoundSpeedProfile& p, std::string& out) {
  if (p.hasTime) {
    Append(out, "Date, %04d-%02d-%02d\n", p.time.year, p.time.month, p.time.day);
    Append(out, "Time, %02d:%02d:%02d\n", p.time.hour, p.time.minute, p.time.second);
  } else {
    out += "Date, \nTime, \n";
  }
  if (p.hasPosition)
    Append(out, "Latitude, %.7f\nLongitude, %.7f\n", p.latitude, p.longitude);
  else
    out += "Latitude, \nLongitude, \n";
  out += "depth, sound speed, salinity, temperature\n";
  for (const SoundSpeedLevel& l : p.levels)
    AppendLine(out, {{l.depth, 3}, {l.speed, 3}, {l.salinity, 3}, {l.temperature, 3}}, ",", "\n");
}

// ( SoundVelocity  1.0 0 YYYYMMDDHHMM lat lon -1 0 0 source P count )
void WriteAsvp(const SoundSpeedProfile& p, std::string& out) {
  Append(out, "( SoundVelocity  1.0 0 %04d%02d%02d%02d%02d %.7f %.7f -1 0 0 xbt P %04zu )\n",
         p.time.year, p.time.month, p.time.day, p.time.hour, p.time.minute, p.latitude, p.longitude,
         p.levels.size());
  for (const SoundSpeedLevel& l : p.levels)
    AppendLine(out, {{l.depth, 2}, {l.speed, 2}}, " ", "\n");
}

// $MVS12,00000,count,HHMMSS,DD,MM,YYYY, CR LF; one "depth,speed,T,S," CR LF
// per level; then "DDMM.mm,N,DDDMM.mm,E,0.0,,Source: ...,*XX\" CR LF, XX
// the XOR of every character between '$' and '*'.
void WriteS12(const SoundSpeedProfile& p, std::string& out) {
  Append(out, "$MVS12,00000,%04zu,%02d%02d%02d,%02d,%02d,%04d,\r\n", p.levels.size(), p.time.hour,
         p.time.minute, p.time.second, p.time.day, p.time.month, p.time.year);
  for (const SoundSpeedLevel& l : p.levels)
    AppendLine(out, {{l.depth, 2}, {l.speed, 1}, {l.temperature, 2}, {l.salinity, 2}}, ",",
               ",\r\n");
  const Sexagesimal lat = DegreesMinutes(p.latitude);
  const Sexagesimal lon = DegreesMinutes(p.longitude);
  Append(out, "%02ld%05.2f,%c,%03ld%05.2f,%c,0.0,,Source: xbt,", lat.degrees, lat.decimalMinutes,
         lat.negative ? 'S' : 'N', lon.degrees, lon.decimalMinutes, lon.negative ? 'W' : 'E');
  Append(out, "*%02X\\\r\n", DatagramChecksum(out));
}

// [SVP_VERSION_2], the source, then a section: "Section YYYY-DDD HH:MM:SS
// DD:MM:SS.ss DDD:MM:SS.ss" and "depth speed" lines, all CR LF.
void WriteCaris(const SoundSpeedProfile& p, std::string& out) {
  out = "[SVP_VERSION_2]\r\n";
  Append(out, "%s\r\n", p.name.c_str());
  const Sexagesimal lat = DegreesMinutesSeconds(p.latitude);
  const Sexagesimal lon = DegreesMinutesSeconds(p.longitude);
  Append(out, "Section %04d-%03d %02d:%02d:%02d %s%02ld:%02ld:%05.2f %s%03ld:%02ld:%05.2f\r\n",
         p.time.year, DayOfYear(p.time), p.time.hour, p.time.minute, p.time.second,
         lat.negative ? "-" : "", lat.degrees, lat.minutes, lat.seconds, lon.negative ? "-" : "",
         lon.degrees, lon.minutes, lon.seconds);
  for (const SoundSpeedLevel& l : p.levels)
    AppendLine(out, {{l.depth, 6}, {l.speed, 6}}, " ", "\r\n");
}

void WriteHypack(const SoundSpeedProfile& p, std::string& out) {
  Append(out, "FTP NEW 3 %.9f %.9f %02d:%02d %02d/%02d/%04d\r\n", p.latitude, p.longitude,
         p.time.hour, p.time.minute, p.time.month, p.time.day, p.time.year);
  for (const SoundSpeedLevel& l : p.levels)
    AppendLine(out, {{l.depth, 2}, {l.speed, 2}}, " ", "\r\n");
}

// Five header lines (title, D/M/YYYY, H:M:S, probe, source), then depth,
// speed, salinity and temperature in columns of twelve.
void WriteSonardyne(const SoundSpeedProfile& p, std::string& out) {
  Append(out, "%s\n%d/%d/%d\n%d:%d:%d\nProbe: %s\nSource: xbt\n", p.name.c_str(), p.time.day,
         p.time.month, p.time.year, p.time.hour, p.time.minute, p.time.second, p.probe.c_str());
  for (const SoundSpeedLevel& l : p.levels)
    AppendLine(out,
               {{l.depth, 4, 12}, {l.speed, 4, 12}, {l.salinity, 4, 12}, {l.temperature, 4, 12}},
               "", "\n");
}

// Version 2: times of observation and logging, positions of the cast and of
// the ship, the count, ten comment lines, then one line per observation.
void WriteUnb(const SoundSpeedProfile& p, std::string& out) {
  out = "2  # version 2 UNB format\n";
  for (const char* what : {"date and time of observation", "logging time"})
    Append(out, "%04d %03d %02d:%02d:%02d # %s\n", p.time.year, DayOfYear(p.time), p.time.hour,
           p.time.minute, p.time.second, what);
  for (const char* what : {"location of observation", "location of ship"})
    Append(out, "%.7f %.7f # %s\n", p.latitude, p.longitude, what);
  Append(out, "%zu # no. of raw observations\n", p.levels.size());
  Append(out, "%zu # no. of processed observations\n", p.levels.size());
  Append(out, "# drop %s, probe %s\n", p.name.c_str(), p.probe.c_str());
  out += "# sound speed from temperature and salinity, written by xbt\n";
  // Seven comment lines, the first of them the profile's notes.
  for (std::size_t i = 0; i < 7; ++i)
    out += i < p.notes.size() ? "# " + p.notes[i] + "\n" : std::string("#\n");
  out += "# index depth speed temperature salinity\n";
  std::size_t index = 0;
  for (const SoundSpeedLevel& l : p.levels) {
    Append(out, "%zu ", ++index);
    AppendLine(out, {{l.depth, 3}, {l.speed, 3}, {l.temperature, 3}, {l.salinity, 3}}, " ",
               " 0.000 0\n");
  }
}

// The conductivity (mS/cm) of a level, from its salinity, temperature
// (ITS-90 to IPTS-68) and the pressure at its depth; 0 outside PSS-78.
double ConductivityOf(const SoundSpeedLevel& l, const seawater::PressureAtLatitude& pressure) {
  const double ratio = seawater::ConductivityRatio(l.salinity, 1.00024 * l.temperature,
                                                   pressure.FromHeight(-l.depth));
  return std::isfinite(ratio) ? ratio * seawater::kStandardConductivity : 0.0;
}

void WriteElac(const SoundSpeedProfile& p, std::string& out) {
  out =
      "# depth   veloc.    temp.     salin.    cond.\n"
      "# [m]     [m/s]     [C]       [PSU]     [mS/cm]\n"
      "\n"
      ".profile 0\n";
  const seawater::PressureAtLatitude pressure(p.hasPosition ? p.latitude
                                                             : seawater::kDefaultLatitude);
  for (const SoundSpeedLevel& l : p.levels)
    AppendLine(out,
               {{l.depth, 2, 8},
                {l.speed, 2, 10},
                {l.temperature, 2, 10},
                {l.salinity, 2, 10},
                {ConductivityOf(l, pressure), 2, 10}},
               "", "\n");
}

// AML CALC, as the EA440 reads it: CR LF only; levels above 1 mm skipped.
void WriteCalc(const SoundSpeedProfile& p, std::string& out) {
  Append(out, "CALC,0001,%02d-%02d-%04d,1,meters\r\n", p.time.day, p.time.month, p.time.year);
  out += "AML SOUND VELOCITY PROFILER S/N:00000\r\n";
  Append(out, "DATE:%02d%03d TIME:%02d:%02d\r\n", p.time.year % 100, DayOfYear(p.time), p.time.hour,
         p.time.minute);
  out += "DEPTH OFFSET (M):00000.0\r\nDEPTH (M) VELOCITY (M/S) TEMP (C)\r\n";
  for (const SoundSpeedLevel& l : p.levels)
    if (l.depth >= 0.001)
      AppendLine(out, {{l.depth, 1, 7}, {l.speed, 2, 8}, {l.temperature, 3, 7}}, " ", "\r\n");
  out += "0  0  0\r\n*** NAV ****\r\n";
  Append(out, "Bottom Depth (m): %.1f\r\n", p.levels.empty() ? 0.0 : p.levels.back().depth);
  out += "Ship's Log (N): 0.0\r\n";
}

// The cast's time and position are a comment: what the drop lacks is left
// out of it.
void WriteMbSystem(const SoundSpeedProfile& p, std::string& out) {
  Append(out, "# Water velocity profile from XBT drop %s (%s)\n", p.name.c_str(), p.probe.c_str());
  if (p.hasTime || p.hasPosition) {
    out += "# Cast";
    if (p.hasTime)
      Append(out, " %04d-%02d-%02d %02d:%02d:%02d UTC", p.time.year, p.time.month, p.time.day,
             p.time.hour, p.time.minute, p.time.second);
    if (p.hasPosition) Append(out, " at %.7f %.7f", p.latitude, p.longitude);
    out += "\n";
  }
  out += "# depth (m) velocity (m/s)\n";
  for (const SoundSpeedLevel& l : p.levels)
    AppendLine(out, {{l.depth, 2}, {l.speed, 2}}, " ", "\n");
}

using Writer = void (*)(const SoundSpeedProfile&, std::string&);

struct FormatRow {
  SurveyFormatName name;
  Writer write;
  bool needsTime;      // its header carries the cast's date and time
  bool needsPosition;  // and its position
};

// Each format's writer, and whether its header needs the launch time and
// the position.
//             format                  name         extension  description                             writer     time   position
constexpr std::array<FormatRow, 10> kFormats{{
    {{SurveyFormat::kCsv,       "csv",       ".csv",  "CSV with date, time and position"},   WriteCsv,       false, false},
    {{SurveyFormat::kAsvp,      "asvp",      ".asvp", "Kongsberg ASVP"},                     WriteAsvp,      true,  true},
    {{SurveyFormat::kS12,       "s12",       ".s12",  "Kongsberg SSP datagram S12 (CR LF)"}, WriteS12,       true,  true},
    {{SurveyFormat::kCaris,     "caris",     ".svp",  "CARIS SVP version 2 (CR LF)"},        WriteCaris,     true,  true},
    {{SurveyFormat::kHypack,    "hypack",    ".vel",  "HYPACK velocity (CR LF)"},            WriteHypack,    true,  true},
    {{SurveyFormat::kSonardyne, "sonardyne", ".pro",  "Sonardyne profile"},                  WriteSonardyne, true,  false},
    {{SurveyFormat::kUnb,       "unb",       ".unb",  "UNB sound speed profile"},            WriteUnb,       true,  true},
    {{SurveyFormat::kElac,      "elac",      ".sva",  "ELAC SVA"},                           WriteElac,      false, false},
    {{SurveyFormat::kCalc,      "calc",      ".calc", "AML CALC (CR LF)"},                   WriteCalc,      true,  false},
    {{SurveyFormat::kMbSystem,  "mbsystem",  ".sv",   "MB-System velocity profile"},         WriteMbSystem,  false, false},
}};

constexpr std::array<SurveyFormatName, kFormats.size()> NamesOf() {
  std::array<SurveyFormatName, kFormats.size()> names{};
  for (std::size_t i = 0; i < kFormats.size(); ++i) names[i] = kFormats[i].name;
  return names;
}
constexpr std::array<SurveyFormatName, kFormats.size()> kNames = NamesOf();

}  // namespace

std::span<const SurveyFormatName> SurveyFormatNames() { return kNames; }

std::optional<SurveyFormat> SurveyFormatNamed(std::string_view name) {
  for (const SurveyFormatName& entry : kNames)
    if (entry.name == name) return entry.format;
  return std::nullopt;
}

const SurveyFormatName& SurveyFormatEntry(SurveyFormat format) {
  for (const SurveyFormatName& entry : kNames)
    if (entry.format == format) return entry;
  return kNames.front();
}

std::string WriteSurveyProfile(SurveyFormat format, const SoundSpeedProfile& profile) {
  std::string text;
  WriteSurveyProfile(format, profile, text);
  return text;
}

std::string SurveyProfileLacks(SurveyFormat format, const SoundSpeedProfile& profile) {
  for (const FormatRow& row : kFormats) {
    if (row.name.format != format) continue;
    const bool time = row.needsTime && !profile.hasTime;
    const bool position = row.needsPosition && !profile.hasPosition;
    if (time && position) return "no date, time or position";
    if (time) return "no date and time";
    if (position) return "no position";
  }
  return {};
}

void WriteSurveyProfile(SurveyFormat format, const SoundSpeedProfile& profile, std::string& text) {
  text.clear();
  if (!SurveyProfileLacks(format, profile).empty()) return;
  for (const FormatRow& row : kFormats)
    if (row.name.format == format) return row.write(profile, text);
}

unsigned DatagramChecksum(std::string_view datagram) {
  const std::size_t start = datagram.find('$');
  unsigned checksum = 0;
  if (start == std::string_view::npos) return checksum;
  for (std::size_t i = start + 1; i < datagram.size() && datagram[i] != '*'; ++i)
    checksum ^= static_cast<unsigned char>(datagram[i]);
  return checksum;
}

}  // namespace xbt::survey
