// xbt profile: the profile of records or exports alone, as depth (or elapsed time) and
// temperature.
#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/background_source.h"
#include "tools/cast_view.h"
#include "tools/command.h"
#include "tools/drop_input.h"
#include "cast/report_cast.h"
#include "qc/result_summary.h"
#include "tools/report_view.h"

namespace xbt::tools {

namespace {

struct ProfileRun {
  bool csv = false;
  bool qualityControl = false;
  std::vector<std::string> files;
  ProfileOptions conversion;
};

// One table for one file; with several files, or a file that may hold
// several casts, each table follows a "file: NAME" line, and a blank line
// separates them.
int ShowProfiles(const ProfileRun& options, Console& console) {
  const bool named = options.files.size() > 1;
  int status = kExitOk;
  bool first = true;
  for (const std::string& path : options.files) {
    status = Worse(status, ForEachDrop(path, options.conversion, console, DamagedRecord::kShow,
                                       [&](const Drop& drop) {
      const ProfileView profile = drop.ownReport ? ProfileOf(drop.report) : LevelsView(drop.cast->levels);
      if (drop.ownReport && (profile.type < 1 || profile.type > 3)) {
        console.Complain(drop.name, "no profile: the type of data is not 1, 2 or 3");
        return kExitFailed;
      }
      if (named || formats::HoldsSeveralCasts(drop.kind))
        console.out << (first ? "" : "\n") << "file: " << drop.name << '\n';
      if (!options.qualityControl) {
        console.out << ProfileTable(profile, options.csv);
      } else {
        const std::optional<qc::Background> background = RunBackgroundOf(drop.report);
        const qc::CheckedLevels checked =
            qc::CheckDropLevels(drop.report, drop.ownReport ? nullptr : drop.cast,
                                background ? &*background : nullptr);
        console.out << ProfileTable(profile, options.csv, checked.result.flag);
      }
      first = false;
      return kExitOk;
    }));
  }
  return status;
}

void AddProfileCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<ProfileRun>();
  CLI::App* command = app.add_subcommand(
      "profile",
      "Show the profile of records, MK21 exports or the casts of netCDF, BUFR and WOD files as "
      "depth (m) and temperature (C).");
  command->add_flag("--csv", options->csv,
                    "comma-separated: depth_m,temperature_c (elapsed_s,temperature_c for "
                    "samples without a usable fall rate)");
  command->add_flag("--qc", options->qualityControl,
                    "add a column qc_flag: each row's flag from the automatic quality control "
                    "(IODE: 1 good, 2 probably good, 3 probably bad, 4 bad, 9 missing)");
  command->add_option("FILE", options->files,
                      "records, exports, netCDF, BUFR or WOD files (- reads a record from "
                      "standard input); with several, or a file that may hold several casts, "
                      "each table follows a 'file: NAME' line (FILE#N for the N-th cast)")
      ->required();
  AddProfileOptions(*command, options->conversion);
  command->callback([options, &chosen] {
    chosen = [options](Console& console) { return ShowProfiles(*options, console); };
  });
}

const CommandRegistration kRegistration{20, AddProfileCommand};

}  // namespace

}  // namespace xbt::tools
