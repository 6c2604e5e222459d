/*
 * Translates between a report's descriptor elements and a cast's plain numbers, in both
 * directions. Reading runs through ForEachLevel, which walks whichever profile form the type of
 * data names and hands each level to a callback in hundredths; ProfileOf keeps those, while
 * ReadRecordProfile turns them into doubles for CastOfReport. Writing goes through ReportOfCast,
 * which fills elements, adds a note where a value does not fit, and picks the profile form by
 * testing the levels against the probe's fall rate. Missing values change shape on the way: raw -1
 * or a first byte 0xFF in an element, nullopt in hundredths, NaN or -1 in the cast.
 */
#include "cast/report_cast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "corrections/correction_state.h"
#include "descriptors/code_tables.h"
#include "descriptors/raw_value.h"

namespace xbt {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Samples and inflection points a record carries at the most: the count of
// replicated groups is 16 bits, all ones missing.
constexpr std::size_t kMaxRecordLevels = 65534;

// A text is judged by its first byte alone, a number by being unset or by raw -1, which is all
// ones in 32 bits. Physical and Code both rely on this test before they touch the raw value.
bool IsMissing(const Descriptor& element) {
  if (element.IsText()) return element.GetValue()[0] == 0xFF;
  return !element.IsSet() || element.GetRaw() == -1;
}

// (raw + reference) / 10^scale in the element's unit; NaN when missing.
double Physical(const Descriptor& element) {
  if (IsMissing(element)) return kNaN;
  // The raw value passes through uint32_t so that a 32-bit field with its top bit set counts as a
  // large positive number, not a negative one. For example, raw 2500 with reference -9000 and
  // scale 2 gives -6500 / 100 = -65.0.
  const double value =
      static_cast<double>(static_cast<std::uint32_t>(element.GetRaw())) + element.GetReference();
  return element.GetScale() > 0 ? value / std::pow(10.0, element.GetScale()) : value;
}

// The -1 returned for a missing code is what ReportOfCast later tests with >= 0 to leave the
// element alone.
int Code(const Descriptor& element) { return IsMissing(element) ? -1 : element.GetRaw(); }

long long Hundredths(double value) { return RoundHalfAway(value * 100.0); }

double FromHundredths(const std::optional<long long>& hundredths) {
  return hundredths ? static_cast<double>(*hundredths) / 100.0 : kNaN;
}

// The format must consume exactly one double. Text beyond 95 characters is cut by snprintf, so
// messages have to stay short.
std::string Describe(const char* format, double value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Sets a numeric element to a physical value in its unit, rounded to its
// resolution; false (the element missing) when the value is out of its range.
bool SetPhysical(Descriptor& element, double value) {
  // NaN means the cast has no value: the element stays as it was and the call counts as a success,
  // so no note is made.
  if (std::isnan(value)) return true;
  const double scaled = value * std::pow(10.0, element.GetScale()) - element.GetReference();
  // The half unit on each side admits values that round onto a limit: with a maximum of 100, a
  // scaled 100.4 passes and is stored as 100. An infinite value fails the comparison before it can
  // reach the integer conversion.
  if (!(scaled >= element.GetMinimum() - 0.5 && scaled <= element.GetMaximum() + 0.5)) return false;
  element.SetValue(static_cast<int>(std::llround(scaled)));
  // The element is read back because SetValue has the last word: a result that is unset or equals
  // the missing pattern is reported as a failure.
  return element.IsSet() && element.GetRaw() != -1;
}

// The fall-rate coefficients of a probe code, in the table's units; false
// for a code without them.
bool TableFallRate(int probeCode, double& a, double& b) {
  const FXY22067 table;
  const InstrumentType row = table.FindInstrument(probeCode);
  // A row code of -1 means the table has no such probe, and -1.0 marks an absent coefficient. The
  // caller's a and b are left untouched in both cases.
  if (row.code == -1 || row.fallRateA == -1.0 || row.fallRateB == -1.0) return false;
  a = row.fallRateA;
  b = row.fallRateB;
  return true;
}

// Whether the levels are full-resolution samples of `probeCode`: level i at
// i / 10 s and at that time's fall-rate depth (to the centimetre), or without
// a depth.
bool AreFallRateSamples(const CastLevels& levels, int probeCode) {
  double a = 0, b = 0;
  // Levels without one elapsed time each cannot be samples. An empty cast whose probe has a fall
  // rate passes, since the loop finds nothing to contradict it, and so becomes a sample record
  // with no samples.
  if (!TableFallRate(probeCode, a, b) || levels.elapsed.size() != levels.size()) return false;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const double t = static_cast<double>(i) / 10.0;
    if (std::fabs(levels.elapsed[i] - t) > 1e-6) return false;
    if (std::isnan(levels.depth[i])) continue;
    // The table's b is in thousandths of a m/s², hence the division. With a = 6.5 and b = -2,
    // level 100 lies at t = 10 s and 65 - 0.2 = 64.8 m.
    const double depth = a * t + b / 1000.0 * t * t;
    // Rounding to the centimetre moves a depth by up to 0.005 m; the extra 0.0001 absorbs
    // floating-point error.
    if (std::fabs(levels.depth[i] - depth) > 0.0051) return false;
  }
  return true;
}

// Callers often pass a setter's result as the first argument. Both arguments are evaluated before
// the call in no fixed order, so the text must not depend on what that setter changes.
void NoteUnless(bool held, const std::string& what, std::vector<std::string>& notes) {
  if (!held) notes.push_back(what);
}

}  // namespace

namespace {

// Each level of the record's profile in turn, as put(i, depth, temperature)
// in hundredths (of a metre, of a degree), nullopt where missing; `count` is
// told the number of levels first. Returns the form's name.
template <typename Count, typename Put>
const char* ForEachLevel(const XbtReport& report, Count count, Put put) {
  using Hundredth = std::optional<long long>;
  const auto temperature = [](const Descriptor& sample) -> Hundredth {
    if (IsMissing(sample)) return std::nullopt;
    // Hundredths exactly: raw + reference, for an element of scale 2.
    return static_cast<long long>(static_cast<std::uint32_t>(sample.GetRaw())) +
           sample.GetReference();
  };
  const int type = report.GetTypeOfData();
  if (type == 1) {
    // A negative count is raised to 0 first, as converting it to size_t would give an enormous
    // number of samples.
    const auto samples = static_cast<std::size_t>(std::max(0, report.GetSampleCount()));
    count(samples);
    // The fall rate looked up once for all samples, each depth as
    // GetSampleDepth gives it; none without a usable fall rate.
    std::vector<double> depths;
    report.GetSampleDepths(depths);
    for (std::size_t i = 0; i < samples; ++i) {
      // Samples beyond the end of the depth list get the missing marker. Both sides of the later
      // comparison are narrowed to float, so the marker still matches exactly.
      const float depth =
          i < depths.size() ? static_cast<float>(depths[i]) : static_cast<float>(kMissingValue);
      put(i,
          depth == static_cast<float>(kMissingValue) ? std::nullopt : Hundredth(Hundredths(depth)),
          temperature(report.samples[i]));
    }
    return "samples";
  }
  if (type == 2) {
    // Level n (n metres) stands at index n - 1; the record carries 2, 4, ...
    count(report.levels.size() / 2);
    // Index 1 is the 2 m level and goes out as put(0, 200, ...), index 3 as put(1, 400, ...). With
    // an odd number of levels the last one is skipped, which agrees with the halved count
    // announced above.
    for (std::size_t i = 1; i < report.levels.size(); i += 2)
      put(i / 2, Hundredth(static_cast<long long>(i + 1) * 100), temperature(report.levels[i]));
    return "levels";
  }
  if (type == 3) {
    count(report.inflections.size());
    for (std::size_t i = 0; i < report.inflections.size(); ++i) {
      const DepTemp& point = report.inflections[i];
      const bool missing = point.temperature == static_cast<float>(kMissingValue);
      // A negative depth stands for a missing one. The long long factor carries the multiplication
      // out in 64 bits, so a large depth cannot overflow.
      put(i, point.depth < 0 ? std::nullopt : Hundredth(point.depth * 100LL),
          missing ? std::nullopt : Hundredth(Hundredths(point.temperature)));
    }
    return "points";
  }
  // For any other type neither callback runs, so the callers' vectors stay empty.
  return "";
}

}  // namespace

ProfileView ProfileOf(const XbtReport& report) {
  ProfileView profile;
  profile.type = report.GetTypeOfData();
  // A maximum depth of -1 is the sign that no fall rate is usable; ReadRecordProfile draws
  // depthsKnown from the same test.
  if (profile.type == 1) profile.byElapsedTime = report.GetProfileMaxDepth() == -1;
  profile.form = ForEachLevel(
      report,
      [&](std::size_t n) {
        profile.depthCm.reserve(n);
        profile.temperatureCentidegrees.reserve(n);
      },
      [&](std::size_t, std::optional<long long> depth, std::optional<long long> temperature) {
        profile.depthCm.push_back(depth);
        profile.temperatureCentidegrees.push_back(temperature);
      });
  return profile;
}

// The same profile that dump shows, to the hundredth, as plain numbers.
RecordProfile ReadRecordProfile(const XbtReport& report) {
  RecordProfile profile;
  profile.type = report.GetTypeOfData();
  profile.depthsKnown = profile.type == 2 || profile.type == 3 ||
                        (profile.type == 1 && report.GetProfileMaxDepth() != -1);
  const bool timed = profile.type == 1;
  ForEachLevel(
      report,
      [&](std::size_t n) {
        // Sized here because the second callback writes by index; this depends on ForEachLevel
        // announcing the count before the first level. Only samples get elapsed times, so the
        // vector stays empty for the other forms.
        profile.depth.resize(n);
        profile.temperature.resize(n);
        if (timed) profile.elapsed.resize(n);
      },
      [&](std::size_t i, std::optional<long long> depth, std::optional<long long> temperature) {
        if (timed) profile.elapsed[i] = static_cast<double>(i) / 10.0;
        profile.depth[i] = FromHundredths(depth);
        profile.temperature[i] = FromHundredths(temperature);
      });
  return profile;
}

void SetProbe(CastMetadata& meta, int probeCode) {
  meta.probeCode = probeCode;
  const FXY22067 table;
  const InstrumentType row = table.FindInstrument(probeCode);
  // An unknown code is still kept in the metadata; only the name and coefficients are left as they
  // were.
  if (row.code == -1) return;
  meta.probeName = row.text;
  double a = 0, b = 0;
  if (TableFallRate(probeCode, a, b)) {
    meta.fallRateA = a;
    meta.fallRateB = b / 1000.0;
  }
}

Cast CastOfReport(const XbtReport& report) {
  Cast cast;
  cast.format = "record";
  CastMetadata& m = cast.meta;
  m.callSign = report.GetCallSign();
  m.shipName = TextOf(report.shipName);
  // An IMO number of 0 is treated as absent, like a missing one.
  if (!IsMissing(report.imoNumber) && report.imoNumber.GetRaw() != 0)
    m.imoNumber = report.imoNumber.GetRaw();
  // Only IsSet is asked here, not IsMissing, so a set tag whose bits are all ones is kept as
  // 4294967295.
  if (report.uniqueTag.IsSet())
    m.uniqueTag = static_cast<std::uint32_t>(report.uniqueTag.GetRaw());
  m.latitude = Physical(report.latitude);
  m.longitude = Physical(report.longitude);
  const CalendarTime t = report.GetDateTime();
  // CalendarTime counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  // Negative values are mapped to -1 first, or a missing year would turn into 1899.
  m.time.year = t.tm_year < 0 ? -1 : t.tm_year + 1900;
  m.time.month = t.tm_mon < 0 ? -1 : t.tm_mon + 1;
  m.time.day = t.tm_mday;
  m.time.hour = t.tm_hour;
  m.time.minute = t.tm_min;

  SetProbe(m, Code(report.instrumentType));
  m.recorderCode = Code(report.recorderType);
  if (!IsMissing(report.probeSerialNumber)) m.probeSerial = report.probeSerialNumber.GetRaw();
  m.softwareVersion = Code(report.softwareVersion);

  m.windInstrument = Code(report.windInstrumentType);
  m.windDirection = Physical(report.windDirection);
  m.windSpeed = Physical(report.windSpeed);
  m.airTemperature = Physical(report.dryBulbTemperature);
  m.currentMethod = Code(report.currentMethod);
  m.currentDirection = Physical(report.currentDirection);
  m.currentSpeed = Physical(report.currentSpeed);
  m.shipHeading = Physical(report.shipHeading);
  m.shipSpeed = Physical(report.shipSpeed);
  m.waterDepth = Physical(report.totalWaterDepth);

  m.typeOfData = Code(report.typeOfData);
  m.dataQuality = Code(report.dataQuality);
  m.reportSubCategory = Code(report.reportSubCategory);
  m.inmarsatSubCategory = Code(report.inmarsatSubCategory);

  // Needs the probe code, so it must follow SetProbe.
  m.correction = corrections::StateOfProbe(m.probeCode);

  RecordProfile profile = ReadRecordProfile(report);
  cast.levels.depth = std::move(profile.depth);
  cast.levels.temperature = std::move(profile.temperature);
  cast.levels.elapsed = std::move(profile.elapsed);
  return cast;
}

bool ReportOfCast(const Cast& cast, XbtReport& report, std::vector<std::string>& notes) {
  const CastMetadata& m = cast.meta;
  const CastLevels& levels = cast.levels;
  // Checked before anything is written, so a refused cast leaves the report untouched.
  if (levels.size() > kMaxRecordLevels) {
    notes.push_back(std::to_string(levels.size()) + " levels are more than a record carries (" +
                    std::to_string(kMaxRecordLevels) + ")");
    return false;
  }

  report.SetCallSign(m.callSign.c_str());
  NoteUnless(m.callSign.size() <= 9, "call sign \"" + m.callSign + "\" cut to 9 characters",
             notes);
  report.SetShipName(m.shipName.c_str());
  NoteUnless(m.shipName.size() <= 30, "ship name cut to 30 characters", notes);
  if (m.imoNumber >= 0)
    NoteUnless(SetPhysical(report.imoNumber, static_cast<double>(m.imoNumber) / 10.0),
               "IMO number " + std::to_string(m.imoNumber) + " is out of the record's range",
               notes);
  if (m.uniqueTag) report.SetUniqueTag(*m.uniqueTag);

  if (!std::isnan(m.latitude)) {
    report.SetLatitude(m.latitude);
    // The setter's outcome is seen by reading the latitude back: a refused value shows up as
    // missing. Longitude and the probe code are checked the same way.
    NoteUnless(report.GetLatitude() != kMissingValue,
               Describe("latitude %.5f is out of the record's range", m.latitude), notes);
  }
  if (!std::isnan(m.longitude)) {
    report.SetLongitude(m.longitude);
    NoteUnless(report.GetLongitude() != kMissingValue,
               Describe("longitude %.5f is out of the record's range", m.longitude), notes);
  }
  CalendarTime when{};
  // Reverses the shift made in CastOfReport, again keeping a missing year or month at -1 instead
  // of shifting it to another negative number.
  when.tm_year = m.time.year < 0 ? -1 : m.time.year - 1900;
  when.tm_mon = m.time.month < 0 ? -1 : m.time.month - 1;
  when.tm_mday = m.time.day;
  when.tm_hour = m.time.hour;
  when.tm_min = m.time.minute;
  report.SetDateTime(when);
  if (!std::isnan(m.time.second) && m.time.second != 0.0)
    notes.push_back(Describe("launch time to the minute: %g seconds left out", m.time.second));

  if (m.probeCode >= 0) {
    report.SetInstrumentType(m.probeCode);
    NoteUnless(report.GetInstrumentType() == m.probeCode,
               "probe code " + std::to_string(m.probeCode) + " is not in the instrument table",
               notes);
  }
  if (m.recorderCode >= 0) report.SetRecorderType(m.recorderCode);
  if (m.probeSerial >= 0)
    NoteUnless(SetPhysical(report.probeSerialNumber, static_cast<double>(m.probeSerial)),
               "probe serial number " + std::to_string(m.probeSerial) +
                   " is out of the record's range",
               notes);
  if (m.softwareVersion >= 0) report.SetSoftwareVersion(m.softwareVersion);
  if (m.windInstrument >= 0) report.SetWindInstrumentType(m.windInstrument);
  if (m.currentMethod >= 0) report.SetCurrentMethod(m.currentMethod);
  if (m.dataQuality >= 0) report.SetDataQuality(m.dataQuality);
  if (m.reportSubCategory >= 0) report.SetReportSubCategory(m.reportSubCategory);
  if (m.inmarsatSubCategory >= 0) report.inmarsatSubCategory.SetValue(m.inmarsatSubCategory);
  struct Observed {
    // A reference, so that writing through the table below fills the report's own elements.
    Descriptor& element;
    double value;
    const char* name;
  };
  const Observed observed[] = {
      {report.windDirection, m.windDirection, "wind direction"},
      {report.windSpeed, m.windSpeed, "wind speed"},
      {report.dryBulbTemperature, m.airTemperature, "air temperature"},
      {report.currentDirection, m.currentDirection, "current direction"},
      {report.currentSpeed, m.currentSpeed, "current speed"},
      {report.shipHeading, m.shipHeading, "ship's heading"},
      {report.shipSpeed, m.shipSpeed, "ship's speed"},
      {report.totalWaterDepth, m.waterDepth, "total water depth"},
  };
  for (const Observed& o : observed)
    NoteUnless(SetPhysical(o.element, o.value),
               Describe((std::string(o.name) + " %g is out of the record's range").c_str(), o.value),
               notes);

  // Both kinds of profile storage are emptied before the form is chosen, so no earlier levels mix
  // with the new ones.
  report.ClearProfile();
  report.inflections.clear();
  if (AreFallRateSamples(levels, m.probeCode)) {
    report.SetTypeOfData(1);
    // Only temperatures are stored: a sample's time and depth follow from its position and the
    // probe, which is why the levels had to match the fall rate first.
    for (double temperature : levels.temperature)
      report.AddTemperature(std::isnan(temperature) ? static_cast<float>(kMissingValue)
                                                    : static_cast<float>(temperature));
    return true;
  }
  report.SetTypeOfData(3);
  report.SetInflectionsDone(true);
  bool rounded = false;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const double depth = levels.depth[i];
    const double temperature = levels.temperature[i];
    DepTemp point{-1, static_cast<float>(kMissingValue)};
    // Packing gives a point's depth 14 bits, where 16383 is all ones and means missing, so 16382 m
    // is the deepest that can be told apart from it. NaN fails the test and leaves the depth at
    // -1.
    if (std::isfinite(depth) && depth >= 0.0 && depth <= 16382.0) {
      point.depth = static_cast<std::int32_t>(std::lround(depth));
      // A depth of 12.4 m is stored as 12 and sets the flag, while 12.0 does not. The flag yields
      // a single note for the whole profile, not one per level.
      rounded = rounded || point.depth != depth;
    }
    if (std::isfinite(temperature)) point.temperature = static_cast<float>(temperature);
    report.inflections.push_back(point);
  }
  if (rounded) notes.push_back("depths rounded to whole metres (the inflection-point form)");
  return true;
}

}  // namespace xbt
