#include "seawater/profile_speed.h"

#include <algorithm>
#include <array>

#include "seawater/conservative_temperature.h"
#include "seawater/pressure.h"
#include "seawater/sound_speed.h"

namespace xbt::seawater {

namespace {

// The factor from an ITS-90 temperature to the IPTS-68 temperature UNESCO
// 1983's coefficients were fitted to (Saunders 1990, WOCE Newsletter 10).
constexpr double kIpts68PerIts90 = 1.00024;

constexpr std::array<SoundSpeedEquationName, 6> kNames{{
    {SoundSpeedEquation::kUnesco, "unesco",
     "UNESCO 1983 (Chen-Millero), T68 = 1.00024 T, TEOS-10 pressure at the latitude"},
    {SoundSpeedEquation::kUnescoIts90, "unesco-its90",
     "UNESCO 1983 with Wong-Zhu 1995 ITS-90 coefficients, TEOS-10 pressure"},
    {SoundSpeedEquation::kDelGrosso, "delgrosso", "Del Grosso 1974, TEOS-10 pressure"},
    {SoundSpeedEquation::kMackenzie, "mackenzie", "Mackenzie 1981, depth in metres"},
    {SoundSpeedEquation::kTeos10, "teos10",
     "TEOS-10 75-term, SA = 35.16504/35 S (no anomaly), CT from T, TEOS-10 pressure"},
    {SoundSpeedEquation::kMk21, "mk21",
     "as the MK21 prints it: UNESCO 1983 IPTS-68 on T as measured, dbar = metres"},
}};

}  // namespace

std::span<const SoundSpeedEquationName> SoundSpeedEquationNames() { return kNames; }

std::optional<SoundSpeedEquation> SoundSpeedEquationNamed(std::string_view name) {
  for (const SoundSpeedEquationName& entry : kNames)
    if (entry.name == name) return entry.equation;
  return std::nullopt;
}

double SoundSpeedAtDepth(SoundSpeedEquation equation, double salinity, double temperature,
                         double depthMetres, double latitudeDegrees) {
  switch (equation) {
    case SoundSpeedEquation::kUnesco:
      return UnescoSoundSpeed(salinity, kIpts68PerIts90 * temperature,
                              PressureFromHeight(-depthMetres, latitudeDegrees));
    case SoundSpeedEquation::kUnescoIts90:
      return UnescoSoundSpeedIts90(salinity, temperature,
                                   PressureFromHeight(-depthMetres, latitudeDegrees));
    case SoundSpeedEquation::kDelGrosso:
      return DelGrossoSoundSpeed(salinity, temperature,
                                 PressureFromHeight(-depthMetres, latitudeDegrees));
    case SoundSpeedEquation::kMackenzie:
      return MackenzieSoundSpeed(salinity, temperature, depthMetres);
    case SoundSpeedEquation::kTeos10: {
      const double absoluteSalinity = ReferenceAbsoluteSalinity(salinity);
      const double pressure = PressureFromHeight(-depthMetres, latitudeDegrees);
      return Teos10SoundSpeed(absoluteSalinity,
                              ConservativeTemperature(absoluteSalinity, temperature, pressure),
                              pressure);
    }
    case SoundSpeedEquation::kMk21:
      return UnescoSoundSpeed(salinity, temperature, depthMetres);
  }
  return UnescoSoundSpeed(salinity, temperature, depthMetres);
}

void SoundSpeedsAtDepths(SoundSpeedEquation equation, std::span<const double> salinity,
                         std::span<const double> temperature, std::span<const double> depthMetres,
                         double latitudeDegrees, std::span<double> speed) {
  const std::size_t count =
      std::min({salinity.size(), temperature.size(), depthMetres.size(), speed.size()});
  const bool fromPressure = equation == SoundSpeedEquation::kUnesco ||
                            equation == SoundSpeedEquation::kUnescoIts90 ||
                            equation == SoundSpeedEquation::kDelGrosso;
  if (!fromPressure) {
    for (std::size_t i = 0; i < count; ++i)
      speed[i] = SoundSpeedAtDepth(equation, salinity[i], temperature[i], depthMetres[i],
                                   latitudeDegrees);
    return;
  }
  // The pressures first, each written where its speed goes.
  PressureAtLatitude(latitudeDegrees).FromDepths(depthMetres.first(count), speed.first(count));
  for (std::size_t i = 0; i < count; ++i) {
    const double pressure = speed[i];
    switch (equation) {
      case SoundSpeedEquation::kUnesco:
        speed[i] = UnescoSoundSpeed(salinity[i], kIpts68PerIts90 * temperature[i], pressure);
        break;
      case SoundSpeedEquation::kUnescoIts90:
        speed[i] = UnescoSoundSpeedIts90(salinity[i], temperature[i], pressure);
        break;
      default:
        speed[i] = DelGrossoSoundSpeed(salinity[i], temperature[i], pressure);
        break;
    }
  }
}

DropSoundSpeed::DropSoundSpeed(SoundSpeedEquation equation, double salinity,
                               double latitudeDegrees)
    : equation_(equation),
      salinity_(salinity),
      latitude_(latitudeDegrees),
      pressure_(latitudeDegrees),
      unesco_(salinity, equation == SoundSpeedEquation::kUnescoIts90) {}

double DropSoundSpeed::AtDepth(double temperature, double depthMetres) const {
  switch (equation_) {
    case SoundSpeedEquation::kUnesco:
      return unesco_(kIpts68PerIts90 * temperature, pressure_.FromHeight(-depthMetres));
    case SoundSpeedEquation::kUnescoIts90:
      return unesco_(temperature, pressure_.FromHeight(-depthMetres));
    case SoundSpeedEquation::kDelGrosso:
      return DelGrossoSoundSpeed(salinity_, temperature, pressure_.FromHeight(-depthMetres));
    case SoundSpeedEquation::kMk21:
      return unesco_(temperature, depthMetres);
    default:  // nothing of the drop's to work out once
      return SoundSpeedAtDepth(equation_, salinity_, temperature, depthMetres, latitude_);
  }
}

void DropSoundSpeed::AtDepths(std::span<const double> temperature,
                              std::span<const double> depthMetres, std::span<double> speed) const {
  const std::size_t count = std::min({temperature.size(), depthMetres.size(), speed.size()});
  temperature = temperature.first(count);
  depthMetres = depthMetres.first(count);
  speed = speed.first(count);
  // UNESCO's variants in two sweeps, each simple enough to run on several
  // levels at once: the pressures, then the speeds over them.
  switch (equation_) {
    case SoundSpeedEquation::kUnesco:
      pressure_.FromDepths(depthMetres, speed);
      unesco_.OverPressures(temperature, kIpts68PerIts90, speed);
      return;
    case SoundSpeedEquation::kUnescoIts90:
      pressure_.FromDepths(depthMetres, speed);
      unesco_.OverPressures(temperature, 1.0, speed);  // × 1 leaves every value as it is
      return;
    case SoundSpeedEquation::kMk21:
      std::copy(depthMetres.begin(), depthMetres.end(), speed.begin());
      unesco_.OverPressures(temperature, 1.0, speed);
      return;
    default:
      for (std::size_t i = 0; i < count; ++i) speed[i] = AtDepth(temperature[i], depthMetres[i]);
  }
}

}  // namespace xbt::seawater
