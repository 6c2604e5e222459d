// Sound speed at a depth of a profile by a chosen equation: the choice a
// survey user makes, and the pressure each equation is given.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "pressure.h"
#include "sound_speed.h"

namespace xbt::seawater {

enum class SoundSpeedEquation {
  kUnesco,       // UNESCO 1983, IPTS-68 coefficients, T68 = 1.00024 T90, p from depth
  kUnescoIts90,  // UNESCO 1983 with Wong and Zhu's ITS-90 coefficients, p from depth
  kDelGrosso,    // Del Grosso 1974, p from depth
  kMackenzie,    // Mackenzie 1981, depth itself
  kTeos10,       // TEOS-10 75-term, SA by the reference ratio, CT from T, p from depth
  kMk21,         // what the MK21 recorder prints: IPTS-68 coefficients on T as
                 // measured, pressure in dbar equal to depth in metres
};

// The equations by their command-line name, in the order they are offered.
struct SoundSpeedEquationName {
  SoundSpeedEquation equation;
  std::string_view name;
  std::string_view description;
};
std::span<const SoundSpeedEquationName> SoundSpeedEquationNames();

// The equation called `name`; absent for a name that is none of them.
std::optional<SoundSpeedEquation> SoundSpeedEquationNamed(std::string_view name);

// The latitude pressure is computed at when a drop has none: 45°, where the
// standard gravity holds.
inline constexpr double kDefaultLatitude = 45.0;

// Sound speed (m/s) at `depthMetres` for practical salinity `salinity` and
// the in-situ temperature `temperature` (°C, ITS-90 as XBT systems report
// it), pressure from depth at `latitudeDegrees` (TEOS-10 p_from_z).
double SoundSpeedAtDepth(SoundSpeedEquation equation, double salinity, double temperature,
                         double depthMetres, double latitudeDegrees);

// SoundSpeedAtDepth(equation, salinity[i], temperature[i], depthMetres[i],
// latitudeDegrees) of each level into `speed` (as many as all four hold),
// for a drop whose levels have salinities of their own: the pressures are
// worked out for all levels at once. The same values, to the bit.
void SoundSpeedsAtDepths(SoundSpeedEquation equation, std::span<const double> salinity,
                         std::span<const double> temperature, std::span<const double> depthMetres,
                         double latitudeDegrees, std::span<double> speed);

// SoundSpeedAtDepth for the many levels of one drop: what depends on the
// equation, the salinity and the latitude alone is worked out once. Gives the
// same value, to the bit, as SoundSpeedAtDepth with the same arguments.
class DropSoundSpeed {
 public:
  DropSoundSpeed(SoundSpeedEquation equation, double salinity, double latitudeDegrees);
  double AtDepth(double temperature, double depthMetres) const;
  // AtDepth(temperature[i], depth[i]) of each level, into `speed` (as many
  // as all three hold); the same values, worked out level beside level.
  void AtDepths(std::span<const double> temperature, std::span<const double> depthMetres,
                std::span<double> speed) const;

 private:
  SoundSpeedEquation equation_;
  double salinity_;
  double latitude_;
  PressureAtLatitude pressure_;
  UnescoAtSalinity unesco_;
};

}  // namespace xbt::seawater
