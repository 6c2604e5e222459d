// Looking up the background column at a depth.
#include "qc/background.h"

#include <algorithm>
#include <cmath>

namespace xbt::qc {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The number of leading standard depths that have a value: the column ends
// at the first level without one.
std::size_t ColumnLength(const Background& b, const std::vector<double>& values) {
  const std::size_t n = std::min(b.depth.size(), values.size());
  std::size_t k = 0;
  while (k < n && std::isfinite(values[k]) && std::isfinite(b.depth[k])) ++k;
  return k;
}

double Interpolate(const Background& b, const std::vector<double>& values, double depth) {
  const std::size_t n = ColumnLength(b, values);
  if (n == 0 || !(depth <= b.depth[n - 1])) return kNaN;
  if (depth <= b.depth[0]) return values[0];
  // The first standard depth at or below `depth`; there is one, past the first.
  const auto below = std::lower_bound(b.depth.begin(), b.depth.begin() + static_cast<long>(n), depth);
  const auto k = static_cast<std::size_t>(below - b.depth.begin());
  const double z0 = b.depth[k - 1], z1 = b.depth[k];
  if (!(z1 > z0)) return values[k];
  const double w = (depth - z0) / (z1 - z0);
  return values[k - 1] + w * (values[k] - values[k - 1]);
}

}  // namespace

double ClimatologyBottom(const Background& b) {
  const std::size_t n = ColumnLength(b, b.temperature);
  return n == 0 ? kNaN : b.depth[n - 1];
}

double ClimatologicalTemperature(const Background& b, double depth) {
  return Interpolate(b, b.temperature, depth);
}

double ClimatologicalSalinity(const Background& b, double depth) {
  return Interpolate(b, b.salinity, depth);
}

TemperatureSpan ClimatologicalSpan(const Background& b, double top, double bottom) {
  const std::size_t n = ColumnLength(b, b.temperature);
  if (n == 0 || !(top <= bottom) || !(top <= b.depth[n - 1])) return {kNaN, kNaN};
  bottom = std::min(bottom, b.depth[n - 1]);
  double coldest = ClimatologicalTemperature(b, top);
  double warmest = coldest;
  const double atBottom = ClimatologicalTemperature(b, bottom);
  coldest = std::min(coldest, atBottom);
  warmest = std::max(warmest, atBottom);
  for (std::size_t k = 0; k < n; ++k)
    if (b.depth[k] > top && b.depth[k] < bottom) {
      coldest = std::min(coldest, b.temperature[k]);
      warmest = std::max(warmest, b.temperature[k]);
    }
  return {coldest, warmest};
}

}  // namespace xbt::qc
