// xbt netcdf -o CRUISE.nc FILE...: every drop in one CF netCDF file (a
// contiguous ragged array of profiles); with --per-profile --output-dir DIR,
// one NCEI profile-template file per drop. Inputs are records (.bin), MK21
// exports (.prf) read as xbt convert reads them, and netCDF files of drops.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/command.h"
#include "formats/netcdf/netcdf_layout.h"
#include "formats/netcdf/netcdf_reader.h"
#include "tools/output_file.h"
#include "tools/drop_input.h"
#include "tools/record_input.h"

namespace xbt::tools {

using netcdf::NetcdfProfile;
using netcdf::Levels;
using netcdf::LevelsOf;
using netcdf::CruiseWriter;
using netcdf::WriteNceiProfile;
using netcdf::NceiFileName;
using netcdf::ReadNetcdfProfiles;
using netcdf::IsNetcdfFile;
using netcdf::TemperatureFlags;
using netcdf::SoundSpeeds;

namespace {

namespace fs = std::filesystem;

// Salinity of the sound speed for a drop whose file states none.
constexpr double kDefaultSalinity = 35.0;

struct NetcdfRun {
  std::string output;
  std::string outputDir;
  bool perProfile = false;
  bool noQc = false;
  bool soundSpeed = false;
  bool force = false;
  std::vector<std::string> files;
  ProfileOptions conversion;
};

// Hands every drop of `path` to `take` with its levels; the exit status.
int ForEachDrop(const NetcdfRun& run, const std::string& path, Console& console,
                const std::function<bool(XbtReport&, const Levels&, std::optional<int>)>& take) {
  if (IsNetcdfFile(path)) {
    std::string reason;
    int count = 0;
    int status = kExitOk;
    const bool read = ReadNetcdfProfiles(
        path,
        [&](NetcdfProfile& profile) {
          ++count;
          const LoadedRecord dated =
              CheckLaunchDate(path + "#" + std::to_string(count), console, *profile.report,
                              PassOnIf(run.force), {kExitOk, true});
          status = Worse(status, dated.status);
          if (!dated.loaded) return true;
          Levels levels = LevelsOf(*profile.report);
          // A drop whose levels fit no record form keeps the file's own.
          if (levels.depth.empty()) levels = profile.levels;
          levels.flags = TemperatureFlags(*profile.report, levels, !run.noQc);
          if (run.soundSpeed)
            levels.soundSpeed = SoundSpeeds(*profile.report, levels, kDefaultSalinity);
          return take(*profile.report, levels, profile.launchSecond);
        },
        reason);
    if (!read) {
      console.Complain(path, reason);
      return kExitTrouble;
    }
    if (count == 0) {
      console.Complain(path, "no drops in the file");
      return kExitFailed;
    }
    return status;
  }
  auto report = std::make_unique<XbtReport>();
  // An archive passes the drop on: a damaged record only with --force.
  RecordFile bytes;
  DropExtras extras;
  const LoadedRecord loaded =
      LoadDrop(path, run.conversion, console, *report, bytes,
               PassOnIf(run.force), &extras);
  if (!loaded.loaded) return loaded.status;
  Levels levels = LevelsOf(*report);
  levels.flags = TemperatureFlags(*report, levels, !run.noQc);
  if (run.soundSpeed)
    levels.soundSpeed = SoundSpeeds(*report, levels, extras.salinity.value_or(kDefaultSalinity));
  return take(*report, levels, extras.launchSecond) ? kExitOk : kExitTrouble;
}

std::string CommandLine(const NetcdfRun& run) {
  std::string line = "xbt netcdf";
  if (run.perProfile) line += " --per-profile --output-dir " + run.outputDir;
  else line += " -o " + run.output;
  if (run.soundSpeed) line += " --sound-speed";
  for (const std::string& file : run.files) line += " " + file;
  return line;
}

// A hidden name beside `target` for writing before the file is in place.
std::string TemporaryBeside(const fs::path& target) {
  return (target.parent_path() / ("." + target.filename().string() + ".xbt" +
                                  std::to_string(getpid()) + ".tmp"))
      .string();
}

int WriteCruise(const NetcdfRun& run, Console& console) {
  if (const std::string input = InputAt(run.output, run.files); !input.empty()) {
    console.Complain(run.output, "is the input " + input + ", not written over");
    return kExitTrouble;
  }
  const std::string temporary = TemporaryBeside(run.output);
  unlink(temporary.c_str());
  std::string reason;
  CruiseWriter writer;
  if (!writer.Open(temporary, {CommandLine(run), ""}, reason, run.soundSpeed)) {
    console.Complain(run.output, reason);
    unlink(temporary.c_str());
    return kExitTrouble;
  }
  int status = kExitOk;
  bool failed = false;
  for (const std::string& file : run.files) {
    status = Worse(status, ForEachDrop(run, file, console, [&](XbtReport& report, const Levels& levels,
                                                               std::optional<int> launchSecond) {
                     failed = !writer.Add(report, levels, reason, launchSecond);
                     return !failed;
                   }));
    if (failed) break;
  }
  const std::size_t drops = writer.ProfileCount();
  if (!writer.Finish(reason) || failed) {
    console.Complain(run.output, reason);
    unlink(temporary.c_str());
    return kExitTrouble;
  }
  if (drops == 0) {
    console.Complain(run.output, "not written: no drop could be read");
    unlink(temporary.c_str());
    return Worse(status, kExitFailed);
  }
  if (std::rename(temporary.c_str(), run.output.c_str()) != 0) {
    console.Complain(run.output, std::strerror(errno));
    unlink(temporary.c_str());
    return kExitTrouble;
  }
  return status;
}

// Puts the written file `temporary` in place under the drop's name, or the
// first of name-2, name-3, ... that is free: a file already there is never
// replaced. The name used, or empty with the reason.
std::string PlaceArchiveFile(const std::string& temporary, const fs::path& dir,
                             const std::string& name, std::string& reason) {
  const std::string stem = fs::path(name).stem().string();
  for (int n = 1; n < 1000; ++n) {
    const fs::path target = dir / (n == 1 ? name : stem + "-" + std::to_string(n) + ".nc");
    if (link(temporary.c_str(), target.c_str()) == 0) {
      unlink(temporary.c_str());
      return target.string();
    }
    if (errno != EEXIST) break;
  }
  reason = std::strerror(errno);
  unlink(temporary.c_str());
  return {};
}

int WritePerProfile(const NetcdfRun& run, Console& console) {
  std::error_code error;
  if (!fs::is_directory(run.outputDir, error)) {
    console.Complain(run.outputDir, "not a directory");
    return kExitTrouble;
  }
  int status = kExitOk;
  for (const std::string& file : run.files) {
    status = Worse(status, ForEachDrop(run, file, console, [&](XbtReport& report, const Levels& levels,
                                                               std::optional<int> launchSecond) {
                     const std::string name = NceiFileName(report);
                     const std::string temporary = TemporaryBeside(fs::path(run.outputDir) / name);
                     unlink(temporary.c_str());
                     std::string reason;
                     if (!WriteNceiProfile(temporary, report, levels, {CommandLine(run), ""}, reason,
                                           launchSecond)) {
                       unlink(temporary.c_str());
                       console.Complain(file, name + " not written: " + reason);
                       status = Worse(status, kExitFailed);
                       return true;
                     }
                     const std::string placed =
                         PlaceArchiveFile(temporary, run.outputDir, name, reason);
                     if (placed.empty()) {
                       console.Complain(file, name + " not written: " + reason);
                       status = Worse(status, kExitTrouble);
                     } else if (fs::path(placed).filename() != name) {
                       console.Complain(file, "warning: " + name + " exists; written as " +
                                                  fs::path(placed).filename().string());
                     }
                     return true;
                   }));
  }
  return status;
}

void AddNetcdfCommand(CLI::App& app, Action& chosen) {
  CLI::App* command = app.add_subcommand(
      "netcdf", "Write drops as CF netCDF: one cruise file, or one NCEI template file per drop.");
  const auto run = std::make_shared<NetcdfRun>();
  CLI::Option* output =
      command->add_option("-o,--output", run->output, "The cruise file to write (replaced whole)");
  CLI::Option* perProfile = command->add_flag(
      "--per-profile", run->perProfile,
      "One file per drop in the NCEI profile template (orthogonal), named from call sign and time");
  CLI::Option* dir = command->add_option("--output-dir", run->outputDir,
                                         "Where --per-profile writes; an existing file is never replaced");
  output->excludes(perProfile);
  perProfile->needs(dir);
  dir->needs(perProfile);
  command->add_flag("--no-qc", run->noQc,
                    "Flag every level 0, no QC performed, instead of the automatic quality "
                    "control's flags");
  command->add_flag("--sound-speed", run->soundSpeed,
                    "Add each level's sound speed (UNESCO 1983 at the drop's latitude, salinity "
                    "of an EDF export's header, else 35)");
  AddForceFlag(*command, run->force);
  command->add_option("files", run->files,
                      "Records (.bin), MK21 exports (.edf, .prf) or netCDF files")
      ->required();
  AddProfileOptions(*command, run->conversion);
  command->callback([run, &chosen] {
    if (!run->perProfile && run->output.empty())
      throw CLI::RequiredError("-o,--output (or --per-profile --output-dir)");
    chosen = [run](Console& console) {
      return run->perProfile ? WritePerProfile(*run, console) : WriteCruise(*run, console);
    };
  });
}

const CommandRegistration kRegistration{85, AddNetcdfCommand};

}  // namespace

}  // namespace xbt::tools
