// A drop as the netCDF layouts write it: the cast (a record's or an export's
// made of its report), our automatic quality control's flags of its levels
// and, when asked, their sound speed; the correction the casts went through,
// named in what the file says of itself.
#pragma once

#include <optional>

#include "../cast/cast.h"
#include "../corrections/corrections.h"
#include "../formats/netcdf/netcdf_layout.h"
#include "../qc/quality_control.h"
#include "../reports/xbt_report.h"

namespace xbt::exchange {

// The cast of a drop: `cast` as its file gives it (levels, flags, raw
// columns, the correction state) when given, else for a record or an export
// its report's, with the launch second the export gives.
Cast CastOfDrop(const XbtReport& report, const Cast* cast, std::optional<int> launchSecond);

// Our automatic quality control's flags of the cast's levels as they are
// (corrected or not), on the IOC scale; `checked` false flags every level 0,
// no QC performed. `report` gives the launch metadata the checks need and
// `backgroundOf` the background at its position.
FlagColumn AutomaticFlags(const Cast& cast, const XbtReport& report, bool checked,
                          const qc::BackgroundSource& backgroundOf);

// What a netCDF file adds to a cast it writes: the automatic flags (with
// `checked` false only for a cast without flags of its own on the IOC
// scale, which is then flagged 0) and with `soundSpeed` the sound speed of
// each level at `salinity`, the one an export states, else 35;
// `backgroundOf` as in AutomaticFlags.
void AddNetcdfColumns(Cast& cast, const XbtReport& report, bool checked,
                      const qc::BackgroundSource& backgroundOf, bool soundSpeed,
                      std::optional<double> salinity);

// Names the correction `scheme` in what a netCDF file says of itself.
void NameCorrection(netcdf::Provenance& provenance, corrections::Scheme scheme);

}  // namespace xbt::exchange
