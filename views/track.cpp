/*
 * Turns drops into an ordered track and does the sphere geometry for it. TrackOf sets aside drops
 * it cannot place in space or time, sorts the rest by launch time, measures the step between
 * neighbours, then accumulates distance and numbers legs in a second pass, since the break
 * threshold depends on the median of all steps. AlongGreatCircle works separately, through unit
 * vectors.
 */
#include "views/track.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace xbt::views {

namespace {

constexpr double kRadians = std::numbers::pi / 180.0;

struct Vector3 {
  double x, y, z;
};

Vector3 UnitOf(LatLon p) {
  const double lat = p.latitude * kRadians, lon = p.longitude * kRadians;
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

}  // namespace

double GreatCircleKm(double latitude1, double longitude1, double latitude2, double longitude2) {
  const double phi1 = latitude1 * kRadians, phi2 = latitude2 * kRadians;
  const double dPhi = phi2 - phi1, dLambda = (longitude2 - longitude1) * kRadians;
  const double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                   std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
  // Rounding can push the root just above 1, where asin would give NaN.
  return 2.0 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

LatLon AlongGreatCircle(LatLon from, LatLon to, double fraction) {
  const Vector3 a = UnitOf(from), b = UnitOf(to);
  const double cosine = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0);
  const double angle = std::acos(cosine);
  double wa = 1.0 - fraction, wb = fraction;
  // For coincident or opposite points the sine nears zero and the division would blow up, so the
  // linear weights stay.
  if (angle > 1e-9 && std::sin(angle) > 1e-9) {  // spherical interpolation
    wa = std::sin((1.0 - fraction) * angle) / std::sin(angle);
    wb = std::sin(fraction * angle) / std::sin(angle);
  }
  const Vector3 p{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
  const double norm = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  // Opposite points cancel out halfway, leaving no direction to normalise.
  if (norm < 1e-12) return from;
  return {std::asin(std::clamp(p.z / norm, -1.0, 1.0)) / kRadians, std::atan2(p.y, p.x) / kRadians};
}

Track TrackOf(const std::vector<Drop>& drops) {
  Track track;
  for (std::size_t i = 0; i < drops.size(); ++i) {
    const CastMetadata& meta = drops[i].meta;
    const double seconds = LaunchSeconds(meta);
    // A NaN time must not reach the sort, whose comparison needs a consistent order.
    if (!HasPosition(meta))
      track.left.emplace_back(i, "no position");
    else if (std::isnan(seconds))
      track.left.emplace_back(i, "no launch time");
    else
      track.stops.push_back({i, 0.0, seconds, 0});
  }
  // Has to be tested before the sort below destroys the input order.
  track.reordered = !std::is_sorted(track.stops.begin(), track.stops.end(),
                                    [](const TrackStop& a, const TrackStop& b) {
                                      return a.seconds < b.seconds;
                                    });
  std::stable_sort(track.stops.begin(), track.stops.end(),
                   [](const TrackStop& a, const TrackStop& b) { return a.seconds < b.seconds; });
  if (track.stops.empty()) return track;

  std::vector<double> steps;
  for (std::size_t k = 1; k < track.stops.size(); ++k) {
    const CastMetadata& a = drops[track.stops[k - 1].drop].meta;
    const CastMetadata& b = drops[track.stops[k].drop].meta;
    steps.push_back(GreatCircleKm(a.latitude, a.longitude, b.latitude, b.longitude));
  }
  std::vector<double> sorted = steps;
  std::sort(sorted.begin(), sorted.end());
  // With an even count this takes the upper middle: steps of 10, 20, 30 and 400 km give 30, so
  // breakKm is max(300, 150) = 300 and only the last step breaks.
  const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
  const double breakKm = std::max(kLegBreakKm, kLegBreakSpacings * median);
  int leg = 0;
  for (std::size_t k = 1; k < track.stops.size(); ++k) {
    TrackStop& stop = track.stops[k];
    const TrackStop& before = track.stops[k - 1];
    // The distance runs on across a leg break, jump included; it doesn't restart at zero.
    stop.km = before.km + steps[k - 1];
    if (steps[k - 1] > breakKm || stop.seconds - before.seconds > kLegBreakSeconds) ++leg;
    stop.leg = leg;
  }
  track.legs = leg + 1;
  return track;
}

}  // namespace xbt::views
