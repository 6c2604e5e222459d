// Loading the drops named on the command line, the one path every subcommand
// that reads a drop takes: any file the reader of any file reads (our
// records, MK21 exports, netCDF, BUFR, WOD), each cast in turn, with the
// report it came from or one made from it. Problems are told on the console
// as "xbt: FILE: reason"; what a reader says about a file's values, as
// "xbt: FILE: message 3: ...".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cast/cast.h"
#include "formats/any/any_reader.h"
#include "formats/netcdf/netcdf_reader.h"
#include "reports/xbt_report.h"
#include "tools/command.h"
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

// A drop whose launch date does not exist or lies in the future
// (reports/launch_date.h) is named on the console as `damaged` says of a
// damaged record: refused (not loaded, status 1) by a command that passes
// data on, passed on with a warning under --force, shown with a warning and
// status 1 by one that shows it. `loaded` is what loading gave so far.
LoadedRecord CheckLaunchDate(const std::string& name, const Console& console,
                             const XbtReport& report, DamagedRecord damaged, LoadedRecord loaded);

// One drop handed over by ForEachDrop.
struct Drop {
  std::string name;  // the path; "PATH#N" for the N-th cast (from 1) of a netCDF, BUFR or WOD file
  // The drop's report: a record's or an export's own, the one the netCDF
  // reader gives a drop, or one ReportOfCast made of a cast of BUFR or WOD.
  XbtReport& report;
  // The cast as read; null for a record or an export, whose report is the
  // drop (CastOfReport makes its cast).
  const Cast* cast = nullptr;
  formats::FileKind kind = formats::FileKind::kUnknown;
  // The report is the drop itself, as every command has always taken it: a
  // record, an export, a drop of the netCDF layouts this toolkit writes or of
  // MQNC. False: the cast is the drop, and the report serves only what needs
  // one.
  bool ownReport = true;
  // What a report made of the cast could not carry, one line each.
  std::vector<std::string> reportNotes;
  // Records: the check of their bytes. Exports: that of the record they
  // pack to. Null for other sources.
  const RecordCheck* check = nullptr;
  std::optional<double> salinity;  // the salinity an EDF export's header states
  // The second of the launch time, when an export or a netCDF drop gives one
  // (a record holds minutes only).
  std::optional<int> launchSecond;
  const NetcdfProfile* netcdf = nullptr;  // the levels, flags and history a netCDF drop carries
};

// Every drop of `path` handed to `take` in turn. `take` returns the drop's
// status; the result is the worst of them and of reading: 2 for a file that
// cannot be read or holds no drop (of no known kind or layout), 1 for one
// whose drop is refused (an empty record, an export of another probe, a
// netCDF file without drops), and for a damaged record and an impossible
// launch date (CheckLaunchDate) as `damaged` says.
int ForEachDrop(const std::string& path, const ProfileOptions& options, const Console& console,
                DamagedRecord damaged, const std::function<int(const Drop&)>& take);

// The one drop of a record or an export at `path`, for commands that take
// exactly those (compare): the report in `report`, its record and check in
// `file`. A file of another kind is refused by name.
LoadedRecord LoadDrop(const std::string& path, const ProfileOptions& options,
                      const Console& console, std::unique_ptr<XbtReport>& report,
                      RecordFile& file, DamagedRecord damaged);

}  // namespace xbt::tools
