#include "tools/record_profile.h"

#include <cstddef>
#include <limits>
#include <optional>

#include "tools/report_view.h"

namespace xbt::tools {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double FromHundredths(const std::optional<long long>& hundredths) {
  return hundredths ? static_cast<double>(*hundredths) / 100.0 : kNaN;
}

}  // namespace

// The same profile that dump shows, to the hundredth, as plain numbers.
RecordProfile ReadRecordProfile(const XbtReport& report) {
  const ProfileView view = ProfileOf(report);
  RecordProfile profile;
  profile.type = view.type;
  profile.depthsKnown =
      view.type == 2 || view.type == 3 || (view.type == 1 && report.GetProfileMaxDepth() != -1);
  for (std::size_t i = 0; i < view.depthCm.size(); ++i) {
    profile.depth.push_back(FromHundredths(view.depthCm[i]));
    profile.temperature.push_back(FromHundredths(view.temperatureCentidegrees[i]));
    if (view.type == 1) profile.elapsed.push_back(static_cast<double>(i) / 10.0);
  }
  return profile;
}

}  // namespace xbt::tools
