// Quality control and sound-speed thinning of any profile: the bytes give the
// levels of a drop (depths that step down, or any depths at all), with
// temperatures on the recorder's grid, its clamp values among them, and
// missing or infinite values. Neither may crash or hang, and what they give
// must hold together:
// - quality control gives every level a flag of the IODE scale, the same on a
//   second run, and a profile flag no better than that of a level below the
//   surface layer that is not missing;
// - thinning keeps levels in increasing order, the first and the last, at
//   most the cap, and without a cap leaves no level it dropped farther than
//   the tolerance from the line between the kept levels around it;
// - ThinInPlace keeps the levels ThinLevels names.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "qc/quality_control.h"
#include "seawater/profile_speed.h"
#include "survey/sound_speed_profile.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A temperature from 16 bits: the recorder's hundredths from -4 °C (the
// clamp values -2.53 and 35.5 lie on it), or a missing or infinite value.
double Temperature(std::uint16_t bits) {
  switch (bits) {
    case 0xFFFF: return std::numeric_limits<double>::quiet_NaN();
    case 0xFFFE: return kInf;
    case 0xFFFD: return -kInf;
    default: return (bits % 4096) / 100.0 - 4.0;
  }
}

struct Input {
  bool drop = false;  // depths step down from the surface
  std::vector<double> depth, temperature;
  double tolerance = 0.0;
  std::size_t cap = 0;
};

// Byte 0 chooses the depths' kind, byte 1 the tolerance, byte 2 the cap;
// then 4 bytes a level: temperature, then a depth step in centimetres
// (a drop) or a depth in decimetres from -3276.8 m (any depths), 0xFFFF
// being missing.
Input Read(const std::uint8_t* data, std::size_t size) {
  Input in;
  if (size < 3) return in;
  in.drop = (data[0] & 1) != 0;
  // -2, below the deviation of a stretch without a level that is a number,
  // or -0.25 to 3.6, zero included.
  in.tolerance = data[1] < 8 ? -2.0 : (static_cast<int>(data[1]) - 24) / 64.0;
  in.cap = data[2] == 0 ? std::numeric_limits<std::size_t>::max() : data[2];
  double z = 0.0;
  for (std::size_t at = 3; at + 4 <= size; at += 4) {
    std::uint16_t t, d;
    std::memcpy(&t, data + at, 2);
    std::memcpy(&d, data + at + 2, 2);
    in.temperature.push_back(Temperature(t));
    if (d == 0xFFFF) {
      in.depth.push_back(std::numeric_limits<double>::quiet_NaN());
    } else if (in.drop) {
      z += d / 100.0;
      in.depth.push_back(z);
    } else {
      in.depth.push_back(static_cast<std::int16_t>(d) / 10.0);
    }
  }
  return in;
}

bool IsIodeFlag(std::uint8_t flag) {
  return flag == xbt::qc::kGood || flag == xbt::qc::kProbablyGood ||
         flag == xbt::qc::kProbablyBad || flag == xbt::qc::kBad || flag == xbt::qc::kMissing;
}

void CheckQualityControl(const Input& in) {
  xbt::qc::Profile profile;
  profile.depth = in.depth;
  profile.temperature = in.temperature;
  profile.probeCode = 52;  // a T-7
  profile.latitude = -33.9;
  profile.longitude = 151.2;
  profile.year = 2024, profile.month = 3, profile.day = 14, profile.hour = 9, profile.minute = 30;
  profile.waterDepth = 400;
  // A background like the Tasman Sea's, so that the climatology and
  // sea-floor tests run too.
  xbt::qc::Background background;
  background.depth = {0, 50, 100, 200, 400, 1000};
  background.temperature = {22, 21, 19, 16, 11, 5};
  background.salinity = {35.5, 35.5, 35.4, 35.3, 35.0, 34.5};
  background.seaFloorShallowest = 150;
  background.seaFloorDeepest = 300;
  profile.background = &background;
  const xbt::qc::Result result = xbt::qc::Check(profile);
  const std::size_t n = in.depth.size();
  XBT_FUZZ_CHECK(result.flag.size() == n && result.tests.size() == n, "a level without a flag");
  for (std::size_t i = 0; i < n; ++i) {
    XBT_FUZZ_CHECK(IsIodeFlag(result.flag[i]), "a level's flag is off the IODE scale");
    XBT_FUZZ_CHECK((result.tests[i] & ~result.profileTests) == 0,
                   "a test fired on a level but not on the profile");
    const bool surface = (result.tests[i] & xbt::qc::Bit(xbt::qc::QcTest::kSurfaceLayer)) != 0;
    if (!surface && result.flag[i] != xbt::qc::kMissing && i < result.usableEnd)
      XBT_FUZZ_CHECK(result.profileFlag >= result.flag[i],
                     "the profile flag is better than a usable level's");
    if (i >= result.usableEnd)
      XBT_FUZZ_CHECK(result.flag[i] == xbt::qc::kBad || result.flag[i] == xbt::qc::kMissing,
                     "a level below the end of the usable profile is not bad");
  }
  const xbt::qc::Result again = xbt::qc::Check(profile);
  XBT_FUZZ_CHECK(again.flag == result.flag && again.tests == result.tests &&
                     again.profileFlag == result.profileFlag && again.usableEnd == result.usableEnd,
                 "quality control differs on a second run");
  XBT_FUZZ_CHECK(xbt::qc::UsableLevelCount(result) <= n, "more usable levels than levels");
}

void CheckThinning(const Input& in) {
  std::vector<xbt::survey::SoundSpeedLevel> levels;
  xbt::survey::SoundSpeedLevels(in.depth, in.temperature, 35.0,
                                xbt::seawater::SoundSpeedEquation::kUnesco, -33.9, levels);
  // Where depths go any way, every fourth speed is no number, as no
  // equation gives one from finite values.
  if (!in.drop)
    for (std::size_t i = 3; i < levels.size(); i += 4)
      levels[i].speed = std::numeric_limits<double>::quiet_NaN();
  const std::size_t n = levels.size();
  const std::vector<std::size_t> kept = xbt::survey::ThinLevels(levels, in.tolerance, in.cap);
  XBT_FUZZ_CHECK(std::is_sorted(kept.begin(), kept.end()) &&
                     std::adjacent_find(kept.begin(), kept.end()) == kept.end(),
                 "kept levels out of order");
  XBT_FUZZ_CHECK(kept.size() <= n, "more levels kept than there are");
  if (n > 0) XBT_FUZZ_CHECK(kept.front() == 0 && kept.back() == n - 1, "an end level dropped");
  if (n > 2) XBT_FUZZ_CHECK(kept.size() <= std::max<std::size_t>(in.cap, 2), "the cap exceeded");
  if (in.cap >= n)
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
      const auto& a = levels[kept[k]];
      const auto& b = levels[kept[k + 1]];
      const double span = b.depth - a.depth;
      const double slope = span != 0.0 ? (b.speed - a.speed) / span : 0.0;
      for (std::size_t i = kept[k] + 1; i < kept[k + 1]; ++i) {
        const double deviation =
            std::abs(levels[i].speed - (a.speed + (levels[i].depth - a.depth) * slope));
        XBT_FUZZ_CHECK(!(deviation > in.tolerance), "a dropped level beyond the tolerance");
      }
    }
  auto thinned = levels;
  xbt::survey::ThinInPlace(thinned, in.tolerance, in.cap);
  XBT_FUZZ_CHECK(thinned.size() == kept.size(), "ThinInPlace kept another number of levels");
  for (std::size_t k = 0; k < kept.size(); ++k)
    XBT_FUZZ_CHECK(std::memcmp(&thinned[k], &levels[kept[k]], sizeof thinned[k]) == 0,
                   "ThinInPlace kept another level");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = Read(data, size);
  CheckQualityControl(in);
  CheckThinning(in);
  return 0;
}
