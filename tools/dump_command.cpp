// xbt dump: every element of each record and its profile, or every field of
// a cast of another source, as text or as JSON Lines (one object per record
// or cast).
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/cast_view.h"
#include "tools/command.h"
#include "tools/drop_input.h"
#include "tools/netcdf_view.h"
#include "tools/report_view.h"

namespace xbt::tools {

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

// One drop: a record or an export as its report, a netCDF drop of our
// layouts as its report and the file's levels, any other cast as itself.
void DumpDrop(const Drop& drop, const std::string& path, std::size_t number, bool json,
              bool first, Console& console) {
  const std::string gap = first ? "" : "\n";
  if (!drop.ownReport) {
    if (json)
      console.out << JsonLine(CastJson(*drop.cast, path, number)) << '\n';
    else
      console.out << gap << CastText(*drop.cast, path, number);
    return;
  }
  if (drop.netcdf != nullptr) {
    if (json)
      console.out << JsonLine(NetcdfDropJson(drop.report, *drop.netcdf, path, number - 1)) << '\n';
    else
      console.out << gap << NetcdfDropText(drop.report, *drop.netcdf, path, number - 1);
    return;
  }
  static const RecordCheck kUnchecked;
  const std::optional<bool> valid = TagValid(drop.check != nullptr ? *drop.check : kUnchecked);
  if (json) {
    // The record holds the launch time to the minute; an export may give
    // its second.
    Json extra{{"file", path}, {"tagValid", valid ? Json(*valid) : Json(nullptr)}};
    Json document = ReportJson(drop.report, std::move(extra));
    document["launchSecond"] = drop.launchSecond ? Json(*drop.launchSecond) : Json(nullptr);
    console.out << JsonLine(document) << '\n';
  } else {
    console.out << gap << "file: " << path << '\n'
                << "tag valid: " << TagValidText(valid) << '\n';
    if (drop.launchSecond)
      console.out << "launch second: " << *drop.launchSecond << " (the record holds minutes)\n";
    console.out << ReportText(drop.report);
  }
}

int Dump(const DumpOptions& options, Console& console) {
  int status = kExitOk;
  bool first = true;
  for (const std::string& path : options.files) {
    std::size_t number = 0;
    status = Worse(status, ForEachDrop(path, options.conversion, console, DamagedRecord::kShow,
                                       [&](const Drop& drop) {
                                         DumpDrop(drop, path, ++number, options.json, first,
                                                  console);
                                         first = false;
                                         return kExitOk;
                                       }));
  }
  return status;
}

void AddDumpCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* command = app.add_subcommand(
      "dump",
      "Show every element and the profile of XBT records (.bin), MK21 exports (EDF, .prf) or "
      "netCDF drops, and every field of the casts of BUFR, WOD and other netCDF files.");
  command->add_flag("--json", options->json,
                    "JSON Lines: one object per record or cast, keys named after the elements "
                    "and fields");
  command->add_option("FILE", options->files,
                      "records, exports, netCDF, BUFR or WOD files (- reads a record from "
                      "standard input)")
      ->required();
  AddProfileOptions(*command, options->conversion);
  command->callback([options, &chosen] {
    chosen = [options](Console& console) { return Dump(*options, console); };
  });
}

const CommandRegistration kRegistration{10, AddDumpCommand};

}  // namespace

}  // namespace xbt::tools
