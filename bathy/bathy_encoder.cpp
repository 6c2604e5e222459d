// Writing a report as an FM 63 BATHY ("JJVV") message.
//
// Groups, in order (brackets mark optional groups):
//
//   JJVV YYMMJ GGgg/ QcLaLaLaLaLa LoLoLoLoLoLo [iuddff] [4snTTT]
//   8888k1 IXIXIXXRXR [999hh] zzTTT ... [66666 1ZdZdZdZd] [k5DcDcVcVc] D...D=
//
//   YYMMJ         day, month, last digit of the year
//   GGgg/         hour and minute
//   Qc            quadrant: 1 north-east, 3 south-east, 5 south-west, 7 north-west
//   La.., Lo..    latitude and longitude in thousandths of a degree
//   iuddff        wind: unit indicator, tens of degrees, speed (m/s or knots)
//   4snTTT        air temperature: sign (1 below zero), tenths of a degree
//   k1            7 every second metre, 8 inflection points
//   IXIXIX XRXR   probe and recorder codes
//   999hh zzTTT   hundreds of the depths that follow; depth modulo 100 and
//                 tenths of a degree, 500 added below zero
//   1ZdZdZdZd     water depth in metres
//   k5DcDcVcVc    current: method, tens of degrees, tenths of a knot
//
// A value that is missing, or that its digits cannot carry, is written as
// slashes, so no group is ever longer than its code form; so is a profile
// temperature outside -4.00..36.94, which could read back as a marker.
// A report without a position, a complete date and time or a call sign
// gives the empty text. The groups are laid
// out ten to a line with CR LF between lines, and the text ends with two
// separators.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "bathy/sea_temperature.h"
#include "descriptors/raw_value.h"
#include "reports/xbt_report.h"

namespace xbt {

namespace {

// The deepest depth the profile groups can carry: 999hh holds the hundreds,
// and 99999 already opens section 4, so the hundreds stop at 98.
constexpr int kDeepestDepth = 9899;

// Metres per nautical mile over seconds per hour.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;

template <typename... Values>
void AppendFormatted(std::string& text, const char* format, Values... values) {
  char group[32];
  std::snprintf(group, sizeof group, format, values...);
  text += group;
}

// `value` with `format` when it is present and fits its digits (0 to
// `largest`); otherwise the group's slashes.
void AppendOrSlashes(std::string& text, const char* format, int value, int largest,
                     const char* slashes) {
  if (value < 0 || value > largest)
    text += slashes;
  else
    AppendFormatted(text, format, value);
}

bool HasCompleteDateTime(const XbtReport& report) {
  for (const Descriptor* element : std::initializer_list<const Descriptor*>{
           &report.obsYear, &report.obsMonth, &report.obsDay, &report.obsHour,
           &report.obsMinute})
    if (element->GetRaw() == -1) return false;
  return true;
}

// Thousandths of a degree, rounded half up on the magnitude.
int Thousandths(double degrees) {
  return TruncateToRaw(std::trunc((std::fabs(degrees * 10000.0) + 5.0) / 10.0));
}

// The wind unit indicator iu for a wind-instrument code.
char WindIndicator(int instrument) {
  switch (instrument) {
    case 1: return '0';
    case 3: return '1';
    case 0: return '2';
    default: return '3';
  }
}

// A profile group carries only a sea temperature (see sea_temperature.h), so
// that none can read back as another temperature (above +50.0 a TTT reads as
// negative) or as a marker (66666, 88888, 999hh come from TTT codes of -16.6,
// -38.8 and -49.x degrees).

// TTT of a sea temperature already in whole tenths of a degree: the tenths,
// with 500 added below zero; -1 for a temperature the groups do not carry.
int ProfileTtt(double celsius, double tenths) {
  if (!IsSeaTemperature(celsius)) return -1;
  const int v = static_cast<int>(tenths);
  return v < 0 ? -v + 500 : v;
}

// A profile temperature in whole tenths of a degree, rounded half away from
// zero, for levels and inflection points alike: truncating would send every
// point up to 0.1 degrees too cold. A decoded TTT / 10 (19.8 is 19.7999...
// as a float) keeps its tenth.
double ProfileTenths(double celsius) {
  return std::trunc(celsius * 10.0 + std::copysign(0.5, celsius));
}

void AppendProfilePoint(std::string& text, int depth, int ttt) {
  if (ttt < 0)
    AppendFormatted(text, "%2.2d/// ", depth % 100);
  else
    AppendFormatted(text, "%2.2d%3.3d ", depth % 100, ttt);
}

// iuddff, left out when instrument, direction and speed are all missing.
// The indicators 0 and 2 announce a speed in metres per second, so the speed
// is written in that unit after them and in knots after 1 and 3.
void AppendWindGroup(std::string& m, const XbtReport& report) {
  const int instrument = report.GetWindInstrumentType();
  const int degrees = report.GetWindDirection();
  const float knots = report.GetWindSpeed();
  if (instrument == -1 && degrees == -1 && knots == -1.0f) return;
  const char iu = WindIndicator(instrument);
  m += iu;
  AppendOrSlashes(m, "%2.2d", degrees == -1 ? -1 : degrees / 10, 99, "//");
  double speed = knots;
  if (iu == '0' || iu == '2') speed = speed * kMetresPerSecondPerKnot;
  const int ff = TruncateToRaw(knots) == -1 ? -1 : TruncateToRaw(std::trunc(speed + 0.5));
  AppendOrSlashes(m, "%2.2d ", ff, 99, "// ");
}

// 4snTTT, left out when the air temperature is missing.
void AppendAirTemperatureGroup(std::string& m, const XbtReport& report) {
  const float celsius = report.GetDryBulbTemperature();
  if (celsius == static_cast<float>(kMissingValue)) return;
  const int sn = celsius < 0.0f ? 1 : 0;
  const auto t10 = static_cast<float>(static_cast<double>(celsius) * 10.0);
  const int ttt = TruncateToRaw(std::fabs(t10));
  if (ttt > 999)
    AppendFormatted(m, "4%1.1d/// ", sn);
  else
    AppendFormatted(m, "4%1.1d%3.3d ", sn, ttt);
}

// The levels at 2, 4, 6, ... metres down to the last usable depth, each
// temperature rounded half away from zero; 999hh whenever the hundreds
// change. A level without a temperature (missing samples) is no measurement
// and is left out.
void AppendEverySecondMetre(std::string& m, const XbtReport& report) {
  if (!report.AreLevelsBuilt()) return;
  int last = 0;
  if (report.GetTypeOfData() == 1) last = report.GetProfileEnd();
  if (report.GetTypeOfData() == 2) last = report.GetLevelCount() - 1;
  int hundreds = 0;
  for (int z = 2; z <= last && z <= kDeepestDepth; z += 2) {
    const double t = report.GetLevelTemperature(z);
    if (t == kMissingValue) continue;
    const double tenths = ProfileTenths(t);
    if (z / 100 != hundreds) {
      hundreds = z / 100;
      AppendFormatted(m, "999%2.2d ", hundreds);
    }
    AppendProfilePoint(m, z, ProfileTtt(t, tenths));
  }
}

// The inflection points, each temperature rounded to tenths as the levels'
// are; 999hh whenever the hundreds change, also before a first point
// at 100 m or deeper. A point deeper than the groups can carry is left out.
// A point that writes 00000 after another point of its hundreds (a profile
// that goes back up to a whole hundred at 0.0 degrees) gets its 999hh again,
// so that it cannot read back as the bottom mark.
void AppendInflectionPoints(std::string& m, const std::vector<DepTemp>& points) {
  int hundreds = 0;
  bool first = true;
  for (const DepTemp& point : points) {
    if (point.depth < 0 || point.depth > kDeepestDepth) continue;
    const double tenths = ProfileTenths(point.temperature);
    const int ttt = ProfileTtt(point.temperature, tenths);
    if (point.depth / 100 != hundreds || (point.depth % 100 == 0 && ttt == 0 && !first)) {
      hundreds = point.depth / 100;
      AppendFormatted(m, "999%2.2d ", hundreds);
    }
    AppendProfilePoint(m, point.depth, ttt);
    first = false;
  }
}

// A current speed in tenths of a knot, truncated; a speed that the element
// stores exactly as it stores a whole number of tenths keeps that number.
// The element holds hundredths of a metre per second, so a decoded 0.3 knots
// reads back as 0.29 and truncating it would lose a tenth at every pass.
// 10 knots, which reads back as 9.99, has no two-digit tenths and truncates.
int CurrentTenths(float knots, const Descriptor& element) {
  const double scaled = static_cast<double>(knots) * 10.0;
  const int nearest = TruncateToRaw(std::round(scaled));
  if (nearest <= 99 && KnotsToRaw(static_cast<float>(nearest) / 10, element) == element.GetRaw())
    return nearest;
  return TruncateToRaw(std::trunc(scaled));
}

// k5DcDcVcVc: method (1 to 5), tens of degrees rounded, tenths of a knot
// truncated; slashes for what is missing.
std::string CurrentGroup(const XbtReport& report) {
  std::string group;
  const int method = report.GetCurrentMethod();
  if (method == -1 || method == 0 || method == 6)
    group += '/';
  else
    AppendFormatted(group, "%1.1d", method);
  const int degrees = report.GetCurrentDirection();
  const int dc = degrees == -1 ? -1 : TruncateToRaw(std::trunc(degrees / 10.0 + 0.5));
  AppendOrSlashes(group, "%2.2d", dc, 99, "//");
  const float knots = report.GetCurrentSpeed();
  if (knots != -1.0f && knots < 10.0f)
    AppendFormatted(group, "%2.2d ", CurrentTenths(knots, report.currentSpeed));
  else
    group += "// ";
  return group;
}

// 66666 1ZdZdZdZd k5DcDcVcVc, left out when the water depth and the whole
// current are missing; a current without a depth gets "1////".
void AppendSection3(std::string& m, const XbtReport& report) {
  const int waterDepth = report.GetTotalWaterDepth();
  if (waterDepth != -1) {
    m += "66666 ";
    AppendOrSlashes(m, "1%4.4d ", waterDepth, 9999, "1//// ");
  }
  const std::string current = CurrentGroup(report);
  if (current == "///// ") return;
  if (waterDepth == -1) m += "66666 1//// ";
  m += current;
}

// Ten groups to a line: group k is followed by CR LF when k is a multiple of
// ten, by a space otherwise, and one more separator follows the last group.
std::string LaidOut(const std::string& groups) {
  const auto separator = [](int k) { return k % 10 == 0 ? "\r\n" : " "; };
  std::string text;
  int count = 0;
  std::size_t start = groups.find_first_not_of(' ');
  while (start != std::string::npos) {
    const std::size_t end = groups.find(' ', start);
    text.append(groups, start, end - start);
    text += separator(++count);
    start = groups.find_first_not_of(' ', end);
  }
  text += separator(count + 1);
  return text;
}

}  // namespace

std::string XbtReport::EncodeBathy(int selection) {
  // Without a position or a call sign there is no message: a message must end
  // in its call sign, and a bare "=" is refused by every reader.
  const int quadrant = GetQuadrant();
  const std::string sign = GetCallSign();
  if (quadrant == -1 || !HasCompleteDateTime(*this) ||
      sign.find_first_not_of(' ') == std::string::npos)
    return {};

  std::string m = "JJVV ";
  const auto year = static_cast<unsigned>(obsYear.GetRaw());
  AppendFormatted(m, "%2.2d%2.2d%1.1d ", obsDay.GetRaw(), obsMonth.GetRaw(),
                  static_cast<int>(year % 10));
  AppendFormatted(m, "%2.2d%2.2d/ ", obsHour.GetRaw(), obsMinute.GetRaw());
  AppendFormatted(m, "%1.1d", quadrant);
  AppendFormatted(m, "%5.5d ", Thousandths(GetLatitude()));
  AppendFormatted(m, "%6.6d ", Thousandths(GetLongitude()));
  AppendWindGroup(m, *this);
  AppendAirTemperatureGroup(m, *this);

  m += "8888";
  if (selection == 1) m += "7 ";
  if (selection == 2) m += "8 ";
  AppendOrSlashes(m, "%3.3d", GetInstrumentType(), 999, "///");
  AppendOrSlashes(m, "%2.2d ", GetRecorderType(), 99, "// ");

  // The inflection points are chosen once for a full-resolution report.
  if (GetTypeOfData() == 1 && !inflectionsDone) ComputeInflectionPoints();
  if (selection == 1) {
    // A one-metre series read from a two-metre record is complete as it is.
    if (GetTypeOfData() == 2) levelsBuilt = true;
    AppendEverySecondMetre(m, *this);
  }
  if (selection == 2) AppendInflectionPoints(m, inflections);

  AppendSection3(m, *this);
  m += sign;
  m += '=';
  return LaidOut(m);
}

}  // namespace xbt
