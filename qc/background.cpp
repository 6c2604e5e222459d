// Looking up the background column at a depth.
#include "qc/background.h"

#include <algorithm>
#include <cmath>

namespace xbt::qc {

namespace {

// Interpolates one background column linearly over its leading run of finite levels. ColumnLength
// fixes that run, BackgroundColumn keeps it with references to the caller's vectors, and At
// searches within it. The free functions build a column per call, and ClimatologicalSpan combines
// two such lookups with the levels between them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The number of leading standard depths that have a value: the column ends
// at the first level without one.
std::size_t ColumnLength(const Background& b, const std::vector<double>& values) {
  const std::size_t n = std::min(b.depth.size(), values.size());
  std::size_t k = 0;
  while (k < n && std::isfinite(values[k]) && std::isfinite(b.depth[k])) ++k;
  return k;
}

}  // namespace

// The length is measured only here, so the vectors must not change while the column is in use.
BackgroundColumn::BackgroundColumn(const Background& background, const std::vector<double>& values)
    : background_(background), values_(values), length_(ColumnLength(background, values)) {}

double BackgroundColumn::At(double depth) const {
  const std::vector<double>& z = background_.depth;
  const std::size_t n = length_;
  // The negated comparison also turns a NaN depth into NaN.
  if (n == 0 || !(depth <= z[n - 1])) return kNaN;
  if (depth <= z[0]) return values_[0];
  // The first standard depth at or below `depth`; there is one, past the first.
  const auto below = std::lower_bound(z.begin(), z.begin() + static_cast<long>(n), depth);
  // The two returns above keep k within 1..n-1, so k - 1 is valid; the search relies on ascending
  // depths.
  const auto k = static_cast<std::size_t>(below - z.begin());
  const double z0 = z[k - 1], z1 = z[k];
  if (!(z1 > z0)) return values_[k];
  // Between 18 at 10 m and 10 at 20 m, depth 15 gives w = 0.5 and 14.
  const double w = (depth - z0) / (z1 - z0);
  return values_[k - 1] + w * (values_[k] - values_[k - 1]);
}

double ClimatologyBottom(const Background& b) {
  const std::size_t n = ColumnLength(b, b.temperature);
  return n == 0 ? kNaN : b.depth[n - 1];
}

double ClimatologicalTemperature(const Background& b, double depth) {
  return BackgroundColumn(b, b.temperature).At(depth);
}

double ClimatologicalSalinity(const Background& b, double depth) {
  return BackgroundColumn(b, b.salinity).At(depth);
}

TemperatureSpan ClimatologicalSpan(const Background& b, double top, double bottom) {
  const std::size_t n = ColumnLength(b, b.temperature);
  if (n == 0 || !(top <= bottom) || !(top <= b.depth[n - 1])) return {kNaN, kNaN};
  // Without this cut the lookup at `bottom` would give NaN.
  bottom = std::min(bottom, b.depth[n - 1]);
  double coldest = ClimatologicalTemperature(b, top);
  double warmest = coldest;
  const double atBottom = ClimatologicalTemperature(b, bottom);
  coldest = std::min(coldest, atBottom);
  warmest = std::max(warmest, atBottom);
  // With 20, 18 and 10 at 0, 10 and 20 m, [5, 15] has ends 19 and 14; the 18 inside changes
  // neither.
  for (std::size_t k = 0; k < n; ++k)
    if (b.depth[k] > top && b.depth[k] < bottom) {
      coldest = std::min(coldest, b.temperature[k]);
      warmest = std::max(warmest, b.temperature[k]);
    }
  return {coldest, warmest};
}

}  // namespace xbt::qc
