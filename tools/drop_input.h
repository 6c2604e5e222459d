// Loading a drop named on the command line, the one path every subcommand
// that reads a drop takes: a record, or an MK21 export (EDF, or the .prf
// layout) read into a report as `xbt convert` reads it. Problems are told on
// the console as "xbt: FILE: reason".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/xbt_report.h"
#include "tools/command.h"
#include "formats/netcdf/netcdf_reader.h"
#include "tools/profile_options.h"
#include "tools/record_input.h"

namespace CLI {
class App;
}

namespace xbt::tools {

using netcdf::NetcdfProfile;

// True for a name ending in ".prf" or ".edf", in any letter case.
bool IsProfileExport(const std::string& path);

// Reads the export at `path` into `report` (constructed in place by the
// caller) as `xbt convert` does, tag included. Probe-type lines that map to
// no instrument code are appended to `unmappedProbeLines`. False, with the
// reason in words, when the file cannot be read, is no XBT drop, or holds
// more samples than a record can carry.
bool ReadProfileExport(const std::string& path, const ProfileOptions& options,
                       XbtReport& report, std::vector<std::string>& unmappedProbeLines,
                       std::string& reason);

// Adds --force to a command that passes data on: damaged records too.
void AddForceFlag(CLI::App& command, bool& force);

// What an export tells beyond the report itself.
struct DropExtras {
  std::optional<double> salinity;  // the header's salinity (PSU), EDF only
  // The second of the launch time, when the export gives one (a record
  // holds minutes only).
  std::optional<int> launchSecond;
};

// Loads `path` into `report`: as an export when its name ends in .prf or
// .edf or its bytes read as an EDF export, otherwise as a record
// (LoadRecord). An export's `file` holds the record its report packs to
// (empty without a call sign, position or date) and that record's check; its
// warnings are told on the console. kExitTrouble for an export that cannot
// be read, kExitFailed for one that is no XBT drop or too long for a record;
// a damaged record, and an impossible launch date (CheckLaunchDate), as
// `damaged` says. `extras`, when given, takes what an
// export tells beyond the report.
LoadedRecord LoadDrop(const std::string& path, const ProfileOptions& options,
                      const Console& console, XbtReport& report, RecordFile& file,
                      DamagedRecord damaged, DropExtras* extras = nullptr);

// A drop whose launch date does not exist or lies in the future
// (reports/launch_date.h) is named on the console as `damaged` says of a
// damaged record: refused (not loaded, status 1) by a command that passes
// data on, passed on with a warning under --force, shown with a warning and
// status 1 by one that shows it. `loaded` is what loading gave so far.
LoadedRecord CheckLaunchDate(const std::string& name, const Console& console,
                             const XbtReport& report, DamagedRecord damaged, LoadedRecord loaded);

// One drop handed over by ForEachDrop.
struct Drop {
  std::string name;  // the path; "PATH#N" for the N-th drop (from 1) of a netCDF file
  XbtReport& report;
  const NetcdfProfile* netcdf = nullptr;  // the levels, flags and history a netCDF drop carries
};

// Every drop of `path` handed to `take` in turn: one for a record or an export
// (loaded by LoadDrop), each profile of a netCDF file. `take` returns the
// drop's status; the result is the worst of them and of loading. A netCDF file
// that cannot be read is trouble, one holding no drop a failure.
int ForEachDrop(const std::string& path, const ProfileOptions& options, const Console& console,
                DamagedRecord damaged, const std::function<int(const Drop&)>& take);

}  // namespace xbt::tools
