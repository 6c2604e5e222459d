// The corrections over any cast: the bytes give the scheme, the probe, the
// correction state, the launch year and the levels (depths and temperatures
// with missing and infinite values, elapsed times or none). No correction
// may crash or hang, and what it gives must hold together:
// - applied: one corrected depth and temperature per level; after Apply the
//   columns fit, the raw columns hold the levels as they were, the state has
//   gained the scheme; h95-linear is depth x 1.0336 exactly;
// - not applied: a reason, and the levels stay as they were;
// - a correction applied once is never applied again: the second time the
//   same scheme is refused.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "corrections/corrections.h"
#include "fuzz/fuzz_check.h"

namespace {

using xbt::Cast;
using xbt::corrections::Outcome;
using xbt::corrections::Scheme;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Probes of every kind: the original and the new equation, a probe's own,
// no group, no equation, a CTD, none at all.
constexpr int kProbes[] = {41, 42, 1, 52, 11, 231, 461, 421, 61, 21, 71, 202, 221, 830, 700, -1};

double Value(std::uint16_t bits, double scale, double offset) {
  switch (bits) {
    case 0xFFFF: return kNaN;
    case 0xFFFE: return kInf;
    case 0xFFFD: return -kInf;
    default: return static_cast<std::int16_t>(bits) * scale + offset;
  }
}

// Byte 0: the scheme and whether the levels carry elapsed times; byte 1 the
// probe; byte 2 the state; byte 3 the year; then 4 bytes a level: depth in
// decimetres (or, with elapsed times, a step in hundredths of a second) and
// temperature in hundredths.
Cast Read(const std::uint8_t* data, std::size_t size, Scheme& scheme) {
  Cast cast;
  scheme = static_cast<Scheme>(size > 0 ? data[0] % 3 : 0);
  const bool timed = size > 0 && (data[0] & 4) != 0;
  const int probe = kProbes[(size > 1 ? data[1] : 0) % std::size(kProbes)];
  cast.meta.probeCode = probe;
  if (size > 1 && (data[1] & 0x80) != 0) cast.meta.wodProbeType = 2;
  const int state = size > 2 ? data[2] % 8 : 0;
  switch (state) {
    case 0: cast.meta.correction = xbt::corrections::StateOfProbe(probe); break;
    case 1: break;  // the file says nothing
    case 2: cast.meta.correction = xbt::corrections::StateOfWodHeaders(1, 0, probe); break;
    case 3: cast.meta.correction = xbt::corrections::StateOfWodHeaders(kNaN, 1, probe, true); break;
    case 4:
      cast.meta.correction = xbt::corrections::StateOfProbe(probe);
      cast.meta.correction.applied.push_back({"h95-linear", "", ""});
      break;
    case 5:
      cast.meta.correction = xbt::corrections::StateOfProbe(probe);
      cast.meta.correction.applied.push_back({"h95", "", ""});
      break;
    case 6: cast.meta.correction = xbt::corrections::StateOfGtsppDepthCode("03", probe); break;
    default: cast.meta.correction.equation = xbt::DepthEquation::kManufacturer; break;
  }
  cast.meta.time.year = size > 3 ? (data[3] == 0 ? -1 : 1940 + data[3] % 100) : -1;
  double t = 0.0;
  for (std::size_t at = 4; at + 4 <= size; at += 4) {
    std::uint16_t d, temperature;
    std::memcpy(&d, data + at, 2);
    std::memcpy(&temperature, data + at + 2, 2);
    cast.levels.temperature.push_back(Value(temperature, 0.01, 0.0));
    if (timed) {
      t += (d % 1000) / 100.0;
      cast.levels.elapsed.push_back(d == 0xFFFF ? kNaN : t);
      cast.levels.depth.push_back(6.691 * t - 0.00225 * t * t);
    } else {
      cast.levels.depth.push_back(Value(d, 0.1, 0.0));
    }
  }
  return cast;
}

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

bool SameColumn(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scheme scheme;
  Cast cast = Read(data, size, scheme);
  const Cast before = cast;
  const xbt::corrections::CorrectionResult result = xbt::corrections::CorrectCast(cast, scheme);
  const std::size_t n = before.levels.size();
  if (result.outcome != Outcome::kApplied) {
    XBT_FUZZ_CHECK(!result.reason.empty(), "a cast left unchanged says why");
    XBT_FUZZ_CHECK(SameColumn(cast.levels.depth, before.levels.depth) &&
                       SameColumn(cast.levels.temperature, before.levels.temperature),
                   "a cast left unchanged keeps its levels");
    return 0;
  }
  XBT_FUZZ_CHECK(result.reason.empty(), "an applied correction gives no reason");
  XBT_FUZZ_CHECK(cast.levels.depth.size() == n && cast.levels.temperature.size() == n,
                 "one corrected value per level");
  XBT_FUZZ_CHECK(xbt::CheckColumns(cast.levels).empty(), "the columns fit after the correction");
  XBT_FUZZ_CHECK(SameColumn(cast.levels.depthRaw, before.levels.depth) &&
                     SameColumn(cast.levels.temperatureRaw, before.levels.temperature),
                 "the raw columns hold the levels as they were");
  XBT_FUZZ_CHECK(cast.meta.correction.applied.size() >= 1 &&
                     cast.meta.correction.applied.back().scheme ==
                         xbt::corrections::SchemeName(scheme),
                 "the state gains the scheme");
  if (scheme == Scheme::kH95Linear)
    for (std::size_t i = 0; i < n; ++i)
      XBT_FUZZ_CHECK(Same(cast.levels.depth[i], 1.0336 * before.levels.depth[i]),
                     "h95-linear is depth x 1.0336");
  const xbt::corrections::CorrectionResult again = xbt::corrections::CorrectCast(cast, scheme);
  XBT_FUZZ_CHECK(again.outcome == Outcome::kRefused, "a correction is never applied twice");
  return 0;
}
