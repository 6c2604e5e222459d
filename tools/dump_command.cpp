// xbt dump: every element of each record and its profile, as text or as JSON
// Lines (one object per file).
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/drop_input.h"
#include "formats/netcdf/netcdf_reader.h"
#include "tools/netcdf_view.h"
#include "tools/report_view.h"

namespace xbt::tools {

using netcdf::IsNetcdfFile;

namespace {

struct DumpOptions {
  bool json = false;
  std::vector<std::string> files;
  ProfileOptions conversion;
};

const char* TagValidText(const std::optional<bool>& valid) {
  if (!valid) return "not checked (the tag covers the full-resolution record)";
  return *valid ? "yes" : "no";
}

int Dump(const DumpOptions& options, Console& console) {
  int status = kExitOk;
  bool first = true;
  for (const std::string& path : options.files) {
    if (IsNetcdfFile(path)) {
      status = Worse(status, DumpNetcdfFile(path, options.json, console, first));
      continue;
    }
    auto report = std::make_unique<XbtReport>();
    RecordFile file;
    DropExtras extras;
    const LoadedRecord loaded = LoadDrop(path, options.conversion, console, *report, file,
                                         DamagedRecord::kShow, &extras);
    status = Worse(status, loaded.status);
    if (!loaded.loaded) continue;  // nothing of this file is written
    const std::optional<bool> valid = TagValid(file.check);
    if (options.json) {
      // The record holds the launch time to the minute; an export may give
      // its second.
      Json extra{{"file", path}, {"tagValid", valid ? Json(*valid) : Json(nullptr)}};
      Json document = ReportJson(*report, std::move(extra));
      document["launchSecond"] = extras.launchSecond ? Json(*extras.launchSecond) : Json(nullptr);
      console.out << JsonLine(document) << '\n';
    } else {
      const std::string text = ReportText(*report);
      console.out << (first ? "" : "\n") << "file: " << path << '\n'
                  << "tag valid: " << TagValidText(valid) << '\n';
      if (extras.launchSecond)
        console.out << "launch second: " << *extras.launchSecond << " (the record holds minutes)\n";
      console.out << text;
    }
    first = false;
  }
  return status;
}

void AddDumpCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* command = app.add_subcommand(
      "dump",
      "Show every element and the profile of XBT records (.bin), MK21 exports (EDF, .prf) or "
      "netCDF drops.");
  command->add_flag("--json", options->json,
                    "JSON Lines: one object per file, keys named after the elements");
  command->add_option("FILE", options->files,
                      "records, exports or netCDF files (- reads standard input)")
      ->required();
  AddProfileOptions(*command, options->conversion);
  command->callback([options, &chosen] {
    chosen = [options](Console& console) { return Dump(*options, console); };
  });
}

const CommandRegistration kRegistration{10, AddDumpCommand};

}  // namespace

}  // namespace xbt::tools
