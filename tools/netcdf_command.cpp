// xbt netcdf -o CRUISE.nc FILE...: every drop in one CF netCDF file (a
// contiguous ragged array of profiles); with --per-profile --output-dir DIR,
// one NCEI profile-template file per drop. Inputs are records (.bin), MK21
// exports read as xbt convert reads them, and the casts of netCDF files of
// every layout, BUFR and WOD files, each with the flags, history and coded
// values its file gives.
#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "exchange/netcdf_drop.h"
#include "formats/netcdf/netcdf_layout.h"
#include "tools/background_source.h"
#include "tools/command.h"
#include "tools/drop_correction.h"
#include "tools/drop_input.h"
#include "tools/output_file.h"
#include "tools/record_input.h"

namespace xbt::tools {

using netcdf::CruiseWriter;
using netcdf::LevelsOf;
using netcdf::NceiFileName;
using netcdf::WriteNceiProfile;

namespace {

namespace fs = std::filesystem;

struct NetcdfRun {
  std::string output;
  std::string outputDir;
  bool perProfile = false;
  bool noQc = false;
  bool soundSpeed = false;
  bool force = false;
  std::optional<corrections::Scheme> correct;
  std::vector<std::string> files;
  ProfileOptions conversion;
};

// With --correct, the cast corrected; a cast the scheme leaves unchanged is
// written as it is, with a warning that says why.
void CorrectToWrite(const NetcdfRun& run, Cast& cast, const std::string& name, Console& console) {
  if (!run.correct) return;
  const corrections::CorrectionResult result = corrections::CorrectCast(cast, *run.correct);
  if (result.outcome != corrections::Outcome::kApplied)
    console.Complain(name, std::string("warning: not corrected (") +
                               corrections::SchemeName(*run.correct) + " " +
                               corrections::OutcomeName(result.outcome) + "): " + result.reason);
}

// One cast to write, with the report it came from when it is one of our
// records or exports (null otherwise), and its name on the command line.
struct CastToWrite {
  Cast& cast;
  XbtReport* report;
  const std::string& name;
};

// Hands every cast of `path` to `take`, until `take` fails; the exit status
// of reading. A record or an export goes as the cast of its report (with the
// launch second an export gives), the report beside it; a drop of any other
// source as its cast alone. An archive passes the drop on: a damaged record,
// or one of an impossible launch date, only with --force.
int ForEachCast(const NetcdfRun& run, const std::string& path, Console& console,
                const std::function<bool(const CastToWrite&)>& take) {
  bool failed = false;
  return ForEachDrop(path, run.conversion, console, PassOnIf(run.force), [&](const Drop& drop) {
    if (failed) return kExitOk;
    const bool record = drop.cast == nullptr;
    Cast cast = CastOfDrop(drop);
    CorrectToWrite(run, cast, drop.name, console);
    exchange::AddNetcdfColumns(cast, drop.report, !run.noQc, RunBackgroundOf, run.soundSpeed,
                               record ? drop.salinity : std::nullopt);
    failed = !take({cast, record ? &drop.report : nullptr, drop.name});
    return kExitOk;
  });
}

std::string CommandLine(const NetcdfRun& run) {
  std::string line = "xbt netcdf";
  if (run.perProfile) line += " --per-profile --output-dir " + run.outputDir;
  else line += " -o " + run.output;
  if (run.soundSpeed) line += " --sound-speed";
  if (run.correct) line += std::string(" --correct ") + corrections::SchemeName(*run.correct);
  for (const std::string& file : run.files) line += " " + file;
  return line;
}

// What the file says of itself: this command line, and the correction the
// casts went through.
netcdf::Provenance ProvenanceOf(const NetcdfRun& run) {
  netcdf::Provenance provenance{CommandLine(run), ""};
  if (run.correct) exchange::NameCorrection(provenance, *run.correct);
  return provenance;
}

void TellNotes(Console& console, const std::string& name, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) console.Complain(name, "warning: " + note);
}

int WriteCruise(const NetcdfRun& run, Console& console) {
  if (const std::string input = InputAt(run.output, run.files); !input.empty()) {
    console.Complain(run.output, "is the input " + input + ", not written over");
    return kExitTrouble;
  }
  // The output is a regular file or absent, as for every writer: never a
  // link, a FIFO or a device, and a file replaced keeps its mode.
  struct stat existing {};
  const bool replaces = lstat(run.output.c_str(), &existing) == 0;
  if (replaces && !S_ISREG(existing.st_mode)) {
    console.Complain(run.output, S_ISDIR(existing.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return kExitTrouble;
  }
  const std::string temporary = TemporaryBeside(run.output);
  unlink(temporary.c_str());
  std::string reason;
  CruiseWriter writer;
  if (!writer.Open(temporary, ProvenanceOf(run), reason, run.soundSpeed)) {
    console.Complain(run.output, reason);
    unlink(temporary.c_str());
    return kExitFailed;
  }
  int status = kExitOk;
  bool failed = false;
  for (const std::string& file : run.files) {
    const int read = ForEachCast(run, file, console, [&](const CastToWrite& c) {
      std::vector<std::string> notes;
      failed = !writer.Add(c.cast, c.report, reason, &notes);
      TellNotes(console, c.name, notes);
      return !failed;
    });
    status = Worse(status, read);
    if (failed) break;
  }
  const std::size_t drops = writer.ProfileCount();
  if (!writer.Finish(reason) || failed) {
    console.Complain(run.output, reason);
    unlink(temporary.c_str());
    return kExitFailed;
  }
  if (drops == 0) {
    console.Complain(run.output, "not written: no drop could be read");
    unlink(temporary.c_str());
    return Worse(status, kExitFailed);
  }
  if (replaces && chmod(temporary.c_str(), existing.st_mode & 07777) != 0) {
    console.Complain(run.output, std::strerror(errno));
    unlink(temporary.c_str());
    return kExitFailed;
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
    // The status of the writes, kept apart from that of the reading.
    int written = kExitOk;
    const int read = ForEachCast(run, file, console, [&](const CastToWrite& c) {
      const std::string name = c.report != nullptr ? NceiFileName(*c.report) : NceiFileName(c.cast);
      const std::string temporary = TemporaryBeside((fs::path(run.outputDir) / name).string());
      unlink(temporary.c_str());
      std::string reason;
      std::vector<std::string> notes;
      const bool wrote =
          WriteNceiProfile(temporary, c.cast, c.report, ProvenanceOf(run), reason, &notes);
      TellNotes(console, c.name, notes);
      if (!wrote) {
        unlink(temporary.c_str());
        console.Complain(file, name + " not written: " + reason);
        written = Worse(written, kExitFailed);
        return true;
      }
      const std::string placed = PlaceArchiveFile(temporary, run.outputDir, name, reason);
      if (placed.empty()) {
        console.Complain(file, name + " not written: " + reason);
        written = Worse(written, kExitTrouble);
      } else if (fs::path(placed).filename() != name) {
        console.Complain(file, "warning: " + name + " exists; written as " +
                                   fs::path(placed).filename().string());
      }
      return true;
    });
    status = Worse(status, Worse(read, written));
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
  AddCorrectOption(*command, run->correct);
  command->add_option("files", run->files,
                      "Records (.bin), MK21 exports (.edf, .prf), netCDF, BUFR or WOD files")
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
