/*
 * Prepares a drop for a netCDF file. CastOfDrop settles which levels are written; AddNetcdfColumns
 * then works on such a cast in place, appending a flag column through AutomaticFlags and filling
 * the sound speed from the same depths and temperatures. NameCorrection is independent of both and
 * fills only the file's provenance.
 */
#include "exchange/netcdf_drop.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "cast/report_cast.h"

namespace xbt::exchange {

namespace {

// Salinity of the sound speed for a drop whose file states none.
constexpr double kDefaultSalinity = 35.0;

}  // namespace

Cast CastOfDrop(const XbtReport& report, const Cast* cast, std::optional<int> launchSecond) {
  // A given cast is copied whole and `launchSecond` is ignored; only a cast made from the report
  // takes it.
  if (cast != nullptr) return *cast;
  Cast made = CastOfReport(report);
  if (launchSecond) made.meta.time.second = *launchSecond;
  return made;
}

FlagColumn AutomaticFlags(const Cast& cast, const XbtReport& report, bool checked,
                          const qc::BackgroundSource& backgroundOf) {
  FlagColumn flags{"temperature", FlagScheme::kIode, FlagSource::kAutomatic,
                   netcdf::kAutomaticFlagsOrigin, {}};
  std::optional<qc::Background> background;
  if (checked) background = qc::BackgroundFrom(backgroundOf, report);
  // Negative flags are mapped to kNoFlag explicitly, since the column is unsigned and a plain
  // conversion would turn -1 into 255.
  for (const signed char flag :
       netcdf::TemperatureFlags(report, cast.levels.depth, cast.levels.temperature, checked,
                                background ? &*background : nullptr))
    flags.values.push_back(flag < 0 ? kNoFlag : static_cast<std::uint8_t>(flag));
  return flags;
}

void AddNetcdfColumns(Cast& cast, const XbtReport& report, bool checked,
                      const qc::BackgroundSource& backgroundOf, bool soundSpeed,
                      std::optional<double> salinity) {
  const bool flagged =
      std::any_of(cast.levels.flags.begin(), cast.levels.flags.end(), [](const FlagColumn& c) {
        return c.variable == "temperature" &&
               (c.scheme == FlagScheme::kIode || c.scheme == FlagScheme::kMqnc);
      });
  // With `checked` the automatic column is added even beside the cast's own; without it, only when
  // the cast has no temperature column of either scheme, so existing flags are not joined by a
  // column of zeros.
  if (checked || !flagged)
    cast.levels.flags.push_back(AutomaticFlags(cast, report, checked, backgroundOf));
  if (soundSpeed)
    cast.levels.soundSpeed =
        netcdf::SoundSpeeds(report, cast.levels.depth, cast.levels.temperature,
                            salinity.value_or(kDefaultSalinity));
}

void NameCorrection(netcdf::Provenance& provenance, corrections::Scheme scheme) {
  using corrections::Scheme;
  provenance.correctionScheme = corrections::SchemeName(scheme);
  provenance.correctionVersion = corrections::SchemeVersion(scheme);
  switch (scheme) {
    case Scheme::kH95:
      provenance.correctionReference =
          "Hanawa et al. (1995), through each level's time; Kizu et al. (2005) for the TSK T-5";
      break;
    case Scheme::kH95Linear:
      // By this factor a depth of 100 m becomes 103.36 m.
      provenance.correctionReference = "Hanawa et al. (1995), linear form: depth x 1.0336";
      break;
    case Scheme::kCh14:
      provenance.correctionReference = "Cheng et al. (2014), with the 2023 tables";
      break;
  }
}

}  // namespace xbt::exchange
