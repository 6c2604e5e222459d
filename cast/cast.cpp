/*
 * Converts between calendar fields and epoch seconds, names the enumerators, looks up flag columns
 * and coded values, and checks that the columns of a cast agree in length. Lookups scan in stored
 * order and give the first match. The functions share no state.
 */
#include "cast/cast.h"

#include <cmath>
#include <ctime>

namespace xbt {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the date, by the proleptic Gregorian calendar
// (Howard Hinnant's days_from_civil).
long long DaysFromCivil(long long year, int month, int day) {
  // The year is taken to start in March, so a leap day falls at its end. For 1970-01-01 the year
  // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yoe = year - era * 400;
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<double> EpochSeconds(const CastTime& t) {
  if (!t.HasDate() || !t.HasTime()) return std::nullopt;
  // HasDate ensures a month of at least 1, and the month test comes before DaysInMonth, which
  // indexes its table by month - 1 without a check.
  if (t.year > 9999 || t.month > 12 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59)
    return std::nullopt;
  double second = std::isnan(t.second) ? 0.0 : t.second;
  // A leap second, 60, is refused here, as are negative and infinite seconds.
  if (!(second >= 0.0 && second < 60.0)) return std::nullopt;
  const long long days = DaysFromCivil(t.year, t.month, t.day);
  return static_cast<double>(days * 86400 + t.hour * 3600 + t.minute * 60) + second;
}

CastTime TimeOfEpoch(double seconds) {
  CastTime t;
  // Such input returns the time with its fields still marked as not given.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 253402300800.0) return t;  // year 9999
  // Floor, not truncation, keeps the fraction non-negative before 1970: -0.25 gives whole = -1, so
  // 23:59:59 on 31 December 1969, and second = 59.75.
  const double whole = std::floor(seconds);
  const std::time_t s = static_cast<std::time_t>(whole);
  std::tm parts{};
  gmtime_r(&s, &parts);
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec + (seconds - whole);
  return t;
}

const char* DepthEquationName(DepthEquation equation) {
  switch (equation) {
    case DepthEquation::kUnknown: return "unknown";
    case DepthEquation::kOriginal: return "original";
    case DepthEquation::kHanawa1995: return "hanawa-1995";
    case DepthEquation::kKizu2005: return "kizu-2005";
    case DepthEquation::kManufacturer: return "manufacturer";
    case DepthEquation::kNotFallRate: return "not-fall-rate";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

const char* FlagSchemeName(FlagScheme scheme) {
  switch (scheme) {
    case FlagScheme::kIode: return "iode";
    case FlagScheme::kGtspp: return "gtspp";
    case FlagScheme::kWod: return "wod";
    case FlagScheme::kIquod: return "iquod";
    case FlagScheme::kMqnc: return "mqnc";
    case FlagScheme::kOriginator: return "originator";
  }
  return "iode";
}

const char* FlagSourceName(FlagSource source) {
  switch (source) {
    case FlagSource::kFile: return "file";
    case FlagSource::kExpert: return "expert";
    case FlagSource::kAutomatic: return "automatic";
  }
  return "file";
}

// With several sources for one variable, the order of levels.flags decides which is found. The
// pointer refers into that vector, so adding or removing columns may invalidate it.
const FlagColumn* FindFlags(const CastLevels& levels, std::string_view variable) {
  for (const FlagColumn& column : levels.flags)
    if (column.variable == variable) return &column;
  return nullptr;
}

const FlagColumn* FindFlags(const CastLevels& levels, std::string_view variable,
                            FlagSource source) {
  for (const FlagColumn& column : levels.flags)
    if (column.variable == variable && column.source == source) return &column;
  return nullptr;
}

FlagColumn* FindFlags(CastLevels& levels, std::string_view variable, FlagSource source) {
  for (FlagColumn& column : levels.flags)
    if (column.variable == variable && column.source == source) return &column;
  return nullptr;
}

// An empty result may also mean that the code is present with an empty value.
std::string CodeValue(const CastMetadata& meta, std::string_view code) {
  for (const CodedValue& coded : meta.codes)
    if (coded.code == code) return coded.value;
  return {};
}

// Stops at the first misfit. With 3 depths, a salinity of 0 entries passes and one of 2 is
// reported, but temperature must have exactly 3.
std::string CheckColumns(const CastLevels& levels) {
  const std::size_t n = levels.depth.size();
  const auto fits = [n](std::size_t size) { return size == 0 || size == n; };
  if (levels.temperature.size() != n) return "temperature has a length other than depth's";
  struct Named {
    const char* name;
    std::size_t size;
  };
  const Named columns[] = {
      {"salinity", levels.salinity.size()},
      {"sound speed", levels.soundSpeed.size()},
      {"elapsed time", levels.elapsed.size()},
      {"raw depth", levels.depthRaw.size()},
      {"raw temperature", levels.temperatureRaw.size()},
      {"depth uncertainty", levels.depthUncertainty.size()},
      {"temperature uncertainty", levels.temperatureUncertainty.size()},
      {"salinity uncertainty", levels.salinityUncertainty.size()},
  };
  for (const Named& column : columns)
    if (!fits(column.size)) return std::string(column.name) + " has a length other than depth's";
  // Unlike the optional columns above, a flag column that is listed must cover every level, so
  // empty values fail unless there are no levels.
  for (const FlagColumn& column : levels.flags)
    if (column.values.size() != n) return column.variable + " flags have a length other than depth's";
  for (const ExtraColumn& column : levels.extra)
    if (column.values.size() != n || !fits(column.uncertainty.size()))
      return column.name + " has a length other than depth's";
  return {};
}

}  // namespace xbt
