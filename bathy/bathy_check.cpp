// The values no real BATHY message holds, and the parts every message
// carries. The ranges are rows of one table; two rules look at more than one
// value: a day beyond the length of its month, and a depth above the one
// before it.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bathy/bathy_reading.h"
#include "bathy/sea_temperature.h"
#include "reports/xbt_report.h"

namespace xbt {

namespace {

struct Interval {
  double lowest;
  double highest;
};

// The values a quantity may take: any of up to four intervals.
struct Possible {
  BathyQuantity quantity;
  const char* name;
  const char* format;  // printf format of the value
  const char* ranges;  // the intervals, for a person
  int count;
  Interval intervals[4];
};

// quantity                          name                 format  ranges                   intervals
const Possible kPossible[] = {
    {BathyQuantity::kDay,             "day",               "%.0f", "1 to 31",              1, {{1, 31}}},
    {BathyQuantity::kMonth,           "month",             "%.0f", "1 to 12",              1, {{1, 12}}},
    {BathyQuantity::kHour,            "hour",              "%.0f", "0 to 23",              1, {{0, 23}}},
    {BathyQuantity::kMinute,          "minute",            "%.0f", "0 to 59",              1, {{0, 59}}},
    {BathyQuantity::kQuadrant,        "quadrant",          "%.0f", "1, 3, 5 or 7",         4, {{1, 1}, {3, 3}, {5, 5}, {7, 7}}},
    {BathyQuantity::kLatitude,        "latitude",          "%.3f", "0 to 90 degrees",      1, {{0, 90}}},
    {BathyQuantity::kLatitudeMinutes, "latitude minutes",  "%.0f", "0 to 59",              1, {{0, 59}}},
    {BathyQuantity::kLongitude,       "longitude",         "%.3f", "0 to 180 degrees",     1, {{0, 180}}},
    {BathyQuantity::kLongitudeMinutes,"longitude minutes", "%.0f", "0 to 59",              1, {{0, 59}}},
    {BathyQuantity::kWindDirection,   "wind direction",    "%.0f", "0 to 36 tens of degrees or 99", 2, {{0, 36}, {99, 99}}},
    {BathyQuantity::kCurrentDirection,"current direction", "%.0f", "0 to 36 tens of degrees or 99", 2, {{0, 36}, {99, 99}}},
};

// Days of each month; February with its leap day, as the year of a message
// is only known to the decade.
constexpr int kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::string Formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

const Possible* RowOf(BathyQuantity quantity) {
  for (const Possible& row : kPossible)
    if (row.quantity == quantity) return &row;
  return nullptr;
}

bool Within(const Possible& row, double value) {
  for (int i = 0; i < row.count; ++i)
    if (value >= row.intervals[i].lowest && value <= row.intervals[i].highest) return true;
  return false;
}

}  // namespace

const char* DigitizationMeaning(int k1) {
  switch (k1) {
    case 7: return "values at selected depths";
    case 8: return "values at significant depths";
    default: return nullptr;
  }
}

std::vector<std::string> MissingParts(const XbtReport& report) {
  std::vector<std::string> missing;
  // The profile section opens in group 5, 6 or 7, after the optional wind
  // and air-temperature groups, as the decoder looks for it.
  bool section = false;
  for (std::size_t i = 5; i <= 7 && i < report.textGroups.size(); ++i)
    section = section || report.textGroups[i].starts_with("8888");
  if (!section)
    missing.emplace_back("no profile section (8888k1)");
  else if (report.GetInflectionCount() == 0)
    missing.emplace_back("no level");
  if (report.GetCallSign().find_first_not_of(' ') == std::string::npos)
    missing.emplace_back("no call sign");
  return missing;
}

std::vector<BathyFinding> ImpossibleValues(const BathyReading& reading) {
  std::vector<BathyFinding> findings;
  int month = 0;
  bool haveDepth = false;
  double lastDepth = 0.0;
  for (const BathyValue& value : reading.values) {
    if (value.quantity == BathyQuantity::kMonth) month = static_cast<int>(value.value);
  }
  for (const BathyValue& value : reading.values) {
    if (const Possible* row = RowOf(value.quantity)) {
      if (!Within(*row, value.value)) {
        if (value.quantity == BathyQuantity::kQuadrant && value.value < 0)
          findings.push_back({value.group, "the quadrant is not a digit"});
        else
          findings.push_back({value.group, std::string(row->name) + " " +
                                               Formatted(row->format, value.value) + " is not " +
                                               row->ranges});
      } else if (value.quantity == BathyQuantity::kDay && month >= 1 && month <= 12 &&
                 value.value > kDaysInMonth[month - 1]) {
        findings.push_back({value.group, "day " + Formatted("%.0f", value.value) +
                                             " is not in month " + std::to_string(month) +
                                             ", which has " +
                                             std::to_string(kDaysInMonth[month - 1]) + " days"});
      }
      continue;
    }
    if (value.quantity == BathyQuantity::kDepth) {
      if (haveDepth && value.value < lastDepth)
        findings.push_back({value.group, "depth " + Formatted("%.0f", value.value) +
                                             " m goes back up from " +
                                             Formatted("%.0f", lastDepth) + " m"});
      haveDepth = true;
      lastDepth = value.value;
    } else if (value.quantity == BathyQuantity::kSeaTemperature &&
               !IsSeaTemperature(value.value)) {
      const TemperatureRange range = SeaTemperatures();
      findings.push_back({value.group, "temperature " + Formatted("%.1f", value.value) +
                                           " is not " + Formatted("%.2f", range.coldest) +
                                           " to " + Formatted("%.2f", range.warmest) +
                                           " degrees Celsius"});
    }
  }
  return findings;
}

}  // namespace xbt
