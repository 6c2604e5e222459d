// The drops on a map: coastlines and a graticule, the track through the
// drops in time order (great circles, leg by leg), and each drop a dot
// coloured by its QC outcome. Plate carrée with the scale of longitude set
// for the map's middle latitude; a region that crosses the antimeridian is
// drawn across it, not split.
#pragma once

#include <string>
#include <vector>

#include "drop.h"
#include "track.h"
#include "xml_writer.h"

namespace xbt::views {

// Coastlines as polylines of positions (degrees north, east).
using Coastlines = std::vector<std::vector<LatLon>>;

// The region a map shows: latitudes south..north, longitudes from west
// eastward over `span` degrees (west in -180..180; west + span may pass
// 180, across the antimeridian).
struct MapRegion {
  double south = -90, north = 90;
  double west = -180, span = 360;

  // `longitude` placed within the region's longitudes (unwrapped around
  // its middle), so that the region's east of 180 reads as 190, not -170.
  double Unwrapped(double longitude) const;
  bool Contains(LatLon p) const;
};

// The smallest region around the drops that have a position, widened by a
// margin (a tenth of its size, at least kMapMarginDegrees); the whole world
// when they span most of it. Without a position: the whole world.
inline constexpr double kMapMarginDegrees = 2.0;
MapRegion RegionOf(const std::vector<Drop>& drops);

struct MapOptions {
  // The largest size the map may take; it keeps the region's shape within.
  double width = 800;
  double height = 520;
  const Coastlines* coastlines = nullptr;
  // Where the coastlines come from, said under the map.
  std::string coastlineSource;
  Markup markup = Markup::kXmlDocument;
};

std::string MapSvg(const std::vector<Drop>& drops, const MapRegion& region,
                   const MapOptions& options = {});

}  // namespace xbt::views
