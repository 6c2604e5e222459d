// A ship's track through its drops: the drops that have a position and a
// launch time, in time order, with the distance along the great-circle path
// from one to the next, broken into legs where the ship did not steam
// straight on (a jump far longer than the drops' usual spacing, or days
// between two drops). A cruise is drawn leg by leg; a collection of drops
// from many cruises becomes many legs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "drop.h"

namespace xbt::views {

// The mean radius of the Earth (IUGG), km.
inline constexpr double kEarthRadiusKm = 6371.0088;

// The great-circle distance between two positions (degrees), km; the
// haversine form, exact for short and antipodal distances alike.
double GreatCircleKm(double latitude1, double longitude1, double latitude2, double longitude2);

// The position a `fraction` (0..1) of the way along the great circle from
// the first position to the second, as (latitude, longitude -180..180).
struct LatLon {
  double latitude;
  double longitude;
};
LatLon AlongGreatCircle(LatLon from, LatLon to, double fraction);

// A leg break: a step longer than both of these, or a pause longer than
// this.
inline constexpr double kLegBreakKm = 300.0;
inline constexpr double kLegBreakSpacings = 5.0;  // times the median step
inline constexpr double kLegBreakSeconds = 2.0 * 86400.0;

struct TrackStop {
  std::size_t drop;  // index into the drops given
  double km;         // along the track from the first stop
  double seconds;    // launch time, seconds since 1970
  int leg;           // from 0
};

struct Track {
  std::vector<TrackStop> stops;  // in time order (input order among equal times)
  int legs = 0;
  // The drops left out, each with the reason in words ("no position").
  std::vector<std::pair<std::size_t, std::string>> left;
  // Whether the drops were given in another order than their launch times.
  bool reordered = false;
};

Track TrackOf(const std::vector<Drop>& drops);

}  // namespace xbt::views
