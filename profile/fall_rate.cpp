// Depth from elapsed time and back, through the probe's fall-rate equation
//
//   z(t) = A t + B' t^2      A = fallRateA (m/s), B' = 0.001 fallRateB (m/s^2)
//
// Sample i was taken at i / 10 s; filtered value m belongs to sample m + 1,
// that is to (m + 1) / 10 s. A temperature at a whole-metre depth is
// interpolated linearly in time between the two values around the moment the
// probe passed that depth.
//
// A missing sample or filtered value (-9999.0) is no temperature: an
// interpolation that needs one gives none.
//
// Everything is computed in double, but every time is rounded to float before
// it is used and every depth or temperature result is rounded to float: the
// one-metre series and the inflection points depend on those exact bits.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "descriptors/raw_value.h"
#include "reports/xbt_report.h"

namespace xbt {

namespace {

constexpr float kMissing = static_cast<float>(kMissingValue);
constexpr double kSamplesPerSecond = 10.0;

struct FallRate {
  bool usable;
  double a;  // metres per second
  double b;  // metres per second squared (B')
};

FallRate FallRateOf(const FXY22067& instrument) {
  const FallRateCoefficients c = instrument.GetFallRate();
  const bool usable = c.code != -1 && c.fallRateA != -1.0 && c.fallRateB != -1.0;
  return {usable, c.fallRateA, 0.001 * c.fallRateB};
}

// Time in seconds at which sample or filtered position `tenths` was taken.
float TimeOfPosition(std::size_t tenths) {
  return static_cast<float>(static_cast<double>(tenths) / kSamplesPerSecond);
}

// Sample positions below this have their time as a product (GetSampleDepths).
constexpr std::size_t kExactTenths = std::size_t{1} << 24;

double DepthAtTime(const FallRate& rate, float t) {
  const double time = t;
  return rate.a * time + rate.b * time * time;
}

// Depth reached after `tenths` tenths of a second, rounded half up; -1 without
// a fall rate.
int MaxDepthAfter(const FallRate& rate, std::size_t tenths) {
  if (!rate.usable) return -1;
  return TruncateToRaw(DepthAtTime(rate, TimeOfPosition(tenths)) + 0.5);
}

// Time at which the probe reaches depth z: the root of B' t^2 + A t - z = 0
// nearer to z / A. A linear fall rate (B' = 0) has z / A itself, the limit of
// the root as B' goes to 0.
float TimeAtDepth(const FallRate& rate, int z) {
  const double depth = z;
  if (rate.b == 0.0) return static_cast<float>(depth / rate.a);
  const double root = std::sqrt(rate.a * rate.a - 4.0 * rate.b * -depth);
  return static_cast<float>((-rate.a + root) / (2.0 * rate.b));
}

// Where depth z falls in a series of `count` values taken ten per second:
// between element k - 1 and element k, a fraction f of the way.
struct Bracket {
  std::size_t k;
  double f;
};

// No bracket for z < 1, without a fall rate, past the end of the series, or
// before its second element (k < 1, only for a probe faster than 10 m/s). A
// depth the probe never reaches (the root is not a number) has none either.
std::optional<Bracket> BracketDepth(const FallRate& rate, int z, std::size_t count) {
  if (z < 1 || !rate.usable) return std::nullopt;
  const double x = kSamplesPerSecond * TimeAtDepth(rate, z);
  if (!(x >= 1.0 && x < static_cast<double>(count))) return std::nullopt;
  // x lies in [1, count): its whole part and the exact fraction, as a
  // floating modulus splits it.
  const auto whole = static_cast<std::size_t>(x);
  return Bracket{whole, x - static_cast<double>(whole)};
}

// Temperature at depth z interpolated in the filtered series; -9999.0 where
// it cannot be given.
float FilteredTemperatureAt(const FallRate& rate, int z, const std::vector<float>& filtered) {
  const auto at = BracketDepth(rate, z, filtered.size());
  if (!at) return kMissing;
  const float t1 = filtered[at->k - 1];
  const float t2 = filtered[at->k];
  if (t1 == kMissing || t2 == kMissing) return kMissing;
  const auto d = static_cast<float>(static_cast<double>(t2) - t1);
  return static_cast<float>(t1 + d * at->f);
}

}  // namespace

int XbtReport::GetSampleCount() const { return static_cast<int>(samples.size()); }

float XbtReport::GetSampleTemperature(int i) const {
  if (i < 0 || i >= GetSampleCount()) return kMissing;
  const FXY22042S& sample = samples[static_cast<std::size_t>(i)];
  return sample.GetRaw() == -1 ? kMissing : PhysicalValue(sample);
}

int XbtReport::GetProfileMaxDepth() const {
  return MaxDepthAfter(FallRateOf(instrumentType), samples.size());
}

int XbtReport::GetFilteredMaxDepth() const {
  return MaxDepthAfter(FallRateOf(instrumentType), filtered.size());
}

float XbtReport::GetSampleDepth(int i) const {
  const FallRate rate = FallRateOf(instrumentType);
  if (!rate.usable || i < 0 || i >= GetSampleCount()) return kMissing;
  return static_cast<float>(DepthAtTime(rate, TimeOfPosition(static_cast<std::size_t>(i))));
}

bool XbtReport::GetSampleDepths(std::vector<double>& depths) const {
  depths.clear();
  const FallRate rate = FallRateOf(instrumentType);
  if (!rate.usable) return false;
  depths.resize(samples.size());
  // Below 2^24 samples float(i * 0.1) is float(i / 10.0), TimeOfPosition's
  // time, for every i (checked over all of them in the tests): a product in
  // place of a division per sample.
  const std::size_t byProduct = std::min(depths.size(), kExactTenths);
  for (std::size_t i = 0; i < byProduct; ++i) {
    const auto t = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(i)) * 0.1);
    depths[i] = static_cast<float>(DepthAtTime(rate, t));
  }
  for (std::size_t i = byProduct; i < depths.size(); ++i)
    depths[i] = static_cast<float>(DepthAtTime(rate, TimeOfPosition(i)));
  return true;
}

float XbtReport::GetFilteredSampleDepth(int m) const {
  const FallRate rate = FallRateOf(instrumentType);
  if (!rate.usable || m < 0) return kMissing;
  const float t = TimeOfPosition(static_cast<std::size_t>(m) + 1);
  return static_cast<float>(DepthAtTime(rate, t));
}

float XbtReport::GetTemperatureAtDepth(int z) const {
  return FilteredTemperatureAt(FallRateOf(instrumentType), z, filtered);
}

void XbtReport::TemperaturesAtDepths(int first, int last, std::vector<float>& out) const {
  out.clear();
  if (last < first) return;
  out.reserve(static_cast<std::size_t>(last - first) + 1);
  const FallRate rate = FallRateOf(instrumentType);
  for (int z = first; z <= last; ++z) out.push_back(FilteredTemperatureAt(rate, z, filtered));
}

float XbtReport::GetRawTemperatureAtDepth(int z) const {
  const auto at = BracketDepth(FallRateOf(instrumentType), z, samples.size());
  if (!at) return kMissing;
  const auto shifted = [](const Descriptor& sample) {
    const double raw = static_cast<std::uint32_t>(sample.GetRaw());
    return static_cast<float>(raw + sample.GetReference());
  };
  const Descriptor& earlier = samples[at->k - 1];
  const Descriptor& later = samples[at->k];
  if (earlier.GetRaw() == -1 || later.GetRaw() == -1) return kMissing;
  const float v1 = shifted(earlier);
  const float v2 = shifted(later);
  const auto d = static_cast<float>(static_cast<double>(v2) - v1);
  // Rounded to the element's resolution before scaling. Kept in double: a
  // raw value of another definition need not fit a 32-bit integer.
  const double r = std::trunc(v1 + d * at->f + 0.5);
  return static_cast<float>(r / PowerOfTen(later.GetScale()));
}

int XbtReport::GetFilteredCount() const { return static_cast<int>(filtered.size()); }

FilteredPoint XbtReport::GetFilteredPoint(int m) const {
  if (m < 0 || m >= GetFilteredCount()) return {kMissing, kMissing};
  return {GetFilteredSampleDepth(m), filtered[static_cast<std::size_t>(m)]};
}

}  // namespace xbt
