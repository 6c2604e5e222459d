// The background a profile is held against: the climatological temperature
// and salinity of the ocean at the drop's position, at standard depths, and
// the depth of the sea floor around it. Plain values, so that the checks
// need no data files; formats/climatology reads them from the Levitus
// climatology and ETOPO5.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace xbt::qc {

struct Background {
  // Standard depths in metres from the surface down, and the climatology's
  // temperature (degrees Celsius) and practical salinity at each; NaN where
  // the climatology holds no ocean (below its sea floor).
  std::vector<double> depth;
  std::vector<double> temperature;
  std::vector<double> salinity;
  // The shallowest and the deepest sea floor (metres, positive down) within
  // the sea-floor search radius around the position; NaN where unknown.
  double seaFloorShallowest = std::numeric_limits<double>::quiet_NaN();
  double seaFloorDeepest = std::numeric_limits<double>::quiet_NaN();
};

// The deepest standard depth at which the climatology has a temperature; NaN
// when it has none.
double ClimatologyBottom(const Background& background);

// The climatological temperature or salinity at `depth`: linear between the
// standard depths around it, the shallowest value above the first; NaN
// below the deepest standard depth with a value, and without one.
double ClimatologicalTemperature(const Background& background, double depth);
double ClimatologicalSalinity(const Background& background, double depth);

// One column of the background, its temperature or its salinity, with the
// extent of its values found once: At(depth) gives what the two functions
// above give, for the many depths of a profile.
class BackgroundColumn {
 public:
  // `values` is background.temperature or background.salinity; both must
  // outlive the column.
  BackgroundColumn(const Background& background, const std::vector<double>& values);
  double At(double depth) const;

 private:
  const Background& background_;
  const std::vector<double>& values_;
  std::size_t length_;  // the standard depths from the top with a value
};

// The lowest and highest climatological temperature over [top, bottom] (the
// column being linear between standard depths, at the ends or at standard
// depths inside); both NaN where the climatology covers none of it. Below
// its deepest value the column is cut there.
struct TemperatureSpan {
  double coldest;
  double warmest;
};
TemperatureSpan ClimatologicalSpan(const Background& background, double top, double bottom);

}  // namespace xbt::qc
