#include "tools/record_profile.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace xbt::tools {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// (raw + reference) / 10^scale in double precision, NaN when missing.
double TemperatureOf(const Descriptor& element) {
  if (!element.IsSet()) return kNaN;
  const double raw = static_cast<std::uint32_t>(element.GetRaw());
  return (raw + element.GetReference()) / std::pow(10.0, element.GetScale());
}

}  // namespace

RecordProfile ReadRecordProfile(const XbtReport& report) {
  RecordProfile profile;
  profile.type = report.GetTypeOfData();
  if (profile.type == 1) {
    profile.depthsKnown = report.GetProfileMaxDepth() != -1;
    const int count = report.GetSampleCount();
    for (int i = 0; i < count; ++i) {
      const float depth = report.GetSampleDepth(i);
      profile.depth.push_back(depth == kMissingValue ? kNaN : depth);
      profile.temperature.push_back(TemperatureOf(report.samples[static_cast<std::size_t>(i)]));
      profile.elapsed.push_back(i / 10.0);
    }
  } else if (profile.type == 2) {
    // The record's levels stand at the odd indexes of the one-metre series:
    // index k holds the temperature at k + 1 metres.
    profile.depthsKnown = true;
    for (std::size_t k = 1; k < report.levels.size(); k += 2) {
      profile.depth.push_back(static_cast<double>(k + 1));
      profile.temperature.push_back(TemperatureOf(report.levels[k]));
    }
  } else if (profile.type == 3) {
    // A point keeps a lost depth as -1 and a lost temperature as -9999.0; a
    // temperature came from hundredths through single precision, so
    // rounding to hundredths gives back its decimal value.
    profile.depthsKnown = true;
    for (const DepTemp& point : report.inflections) {
      profile.depth.push_back(point.depth < 0 ? kNaN : point.depth);
      profile.temperature.push_back(point.temperature == kMissingValue
                                        ? kNaN
                                        : std::round(point.temperature * 100.0) / 100.0);
    }
  }
  return profile;
}

}  // namespace xbt::tools
