// Quality control of a report's full-resolution samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "cast/report_cast.h"
#include "qc/quality_control.h"
#include "reports/xbt_report.h"

namespace xbt::qc {

namespace {

bool IsMissingSample(const Descriptor& sample) { return !sample.IsSet() || sample.GetRaw() == -1; }

// The temperature of every raw value a sample can hold (0 to the element's
// maximum), worked out once by the element's own scale: a look-up in place
// of a division per sample.
const std::vector<float>& TemperatureOfRaw() {
  static const std::vector<float> table = [] {
    const FXY22042S sample;
    const PhysicalScale scale(sample);
    std::vector<float> temperatures(static_cast<std::size_t>(sample.GetMaximum()) + 1);
    for (std::size_t raw = 0; raw < temperatures.size(); ++raw)
      temperatures[raw] = scale.Of(static_cast<std::int32_t>(raw));
    return temperatures;
  }();
  return table;
}

double Known(double value) { return value == xbt::kMissingValue ? kUnknown : value; }

}  // namespace

std::optional<Background> BackgroundFrom(const BackgroundSource& source, const XbtReport& report) {
  if (!source) return std::nullopt;
  return source(report);
}

void ReadReportProfile(const XbtReport& report, std::int64_t checkedAt, ReportProfile& out) {
  const int count = report.GetSampleCount();
  if (!report.GetSampleDepths(out.depth))
    out.depth.assign(static_cast<std::size_t>(count), kUnknown);
  out.temperature.resize(static_cast<std::size_t>(count));
  if (count > 0) {
    const PhysicalScale scale(report.samples[0]);  // every sample has the same definition
    const std::vector<float>& known = TemperatureOfRaw();
    for (std::size_t i = 0; i < out.temperature.size(); ++i) {
      const Descriptor& sample = report.samples[i];
      const auto raw = static_cast<std::uint32_t>(sample.GetRaw());  // -1 lies past the table
      if (sample.IsSet() && raw < known.size())
        out.temperature[i] = known[raw];
      else
        out.temperature[i] = IsMissingSample(sample) ? kUnknown : scale.Of(sample.GetRaw());
    }
  }
  out.profile = LaunchOf(report, checkedAt);
  out.profile.depth = out.depth;
  out.profile.temperature = out.temperature;
}

Profile LaunchOf(const XbtReport& report, std::int64_t checkedAt) {
  Profile p;
  p.probeCode = report.GetInstrumentType();
  p.latitude = Known(report.GetLatitude());
  p.longitude = Known(report.GetLongitude());
  const CalendarTime when = report.GetDateTime();
  p.year = when.tm_year == -1 ? -1 : when.tm_year + 1900;
  p.month = when.tm_mon == -1 ? -1 : when.tm_mon + 1;
  p.day = when.tm_mday;
  p.hour = when.tm_hour;
  p.minute = when.tm_min;
  p.waterDepth = report.GetTotalWaterDepth();
  p.checkedAt = checkedAt;
  return p;
}

Result CheckReport(const XbtReport& report, std::int64_t checkedAt, const Background* background,
                   std::span<const Threshold> table) {
  ReportProfile profile;
  ReadReportProfile(report, checkedAt, profile);
  profile.profile.background = background;
  return Check(profile.profile, table);
}

Result CheckLevels(const XbtReport& report, std::span<const double> depth,
                   std::span<const double> temperature, const Background* background) {
  Profile checked = LaunchOf(report, static_cast<std::int64_t>(std::time(nullptr)));
  checked.depth = depth;
  checked.temperature = temperature;
  checked.background = background;
  return Check(checked);
}

Result CheckRecordProfile(const XbtReport& report, const RecordProfile& profile,
                          const Background* background) {
  return CheckLevels(report, profile.depth, profile.temperature, background);
}

void KeepSamples(XbtReport& report, std::size_t count) {
  if (report.samples.size() <= count) return;
  report.samples.resize(count);
  if (report.sampleValues.size() > count) report.sampleValues.resize(count);
  report.filtered.clear();
  report.filterDone = false;
  report.ClearLevels();
  report.levelsBuilt = false;
  report.profileEndFound = false;
  report.profileEnd = -1;
  report.inflections.clear();
  report.SetInflectionsDone(false);
}

std::size_t KeepUsableSamples(XbtReport& report, const Result& result) {
  const std::size_t usable = std::min(UsableLevelCount(result), report.samples.size());
  KeepSamples(report, usable);
  std::size_t cleared = 0;
  for (std::size_t i = 0; i < usable; ++i) {
    if (!IsRejected(result, i) || IsMissingSample(report.samples[i])) continue;
    report.samples[i].SetValue(-1);  // below the element's range: missing
    if (i < report.sampleValues.size()) report.sampleValues[i] = xbt::kMissingValue;
    ++cleared;
  }
  if (cleared > 0) {
    // The derived series are made again from the samples as they now are.
    report.filtered.clear();
    report.filterDone = false;
    report.ClearLevels();
    report.profileEndFound = false;
    report.profileEnd = -1;
    report.inflections.clear();
    report.SetInflectionsDone(false);
  }
  return cleared;
}

}  // namespace xbt::qc
