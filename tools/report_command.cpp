// xbt report -o CRUISE.html FILE...: one self-contained HTML page of a
// cruise: summary, map, section, the table of drops and every profile.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "formats/gshhg/shorelines.h"
#include "tools/background_source.h"
#include "tools/command.h"
#include "tools/record_input.h"
#include "tools/view_input.h"
#include "views/cruise_report.h"
#include "xbt/version.h"

namespace xbt::tools {

namespace {

struct ReportRun {
  std::string output;
  std::vector<std::string> files;
  bool noQc = false;
  std::string coastlines = gshhg::kDebianLowResolution;
  ProfileOptions conversion;
};

// The shorelines of the map's region; none, with a warning, when the file
// cannot be read.
bool LoadCoastlines(const std::string& path, const views::MapRegion& region,
                    views::Coastlines& coastlines, const Console& console) {
  if (path == "none") return false;
  std::vector<std::vector<gshhg::ShorePoint>> lines;
  std::string reason;
  if (!gshhg::ReadShorelines(path, region.south, region.north, region.west,
                             region.west + region.span, gshhg::kSeaShoreLevel, lines, reason)) {
    console.Complain(path, "warning: no coastlines on the map: " + reason);
    return false;
  }
  for (const auto& line : lines) {
    std::vector<views::LatLon>& points = coastlines.emplace_back();
    points.reserve(line.size());
    for (const gshhg::ShorePoint& p : line) points.push_back({p.latitude, p.longitude});
  }
  return true;
}

int RunReport(const ReportRun& run, Console& console) {
  std::vector<views::Drop> drops;
  int status = ReadViewDrops(run.files, run.conversion, run.noQc, true, console, drops);
  if (drops.empty()) return status == kExitOk ? kExitFailed : status;
  views::Coastlines coastlines;
  views::ReportOptions options;
  options.generator = std::string("xbt ") + kVersion;
  options.marks = !run.noQc;
  options.seaFloor = RunSeaFloorAt;
  if (LoadCoastlines(run.coastlines, views::RegionOf(drops), coastlines, console)) {
    options.coastlines = &coastlines;
    options.coastlineSource = "GSHHG (Wessel and Smith 1996)";
  }
  const views::Report report = views::CruiseReportHtml(drops, options);
  for (const auto& [index, reason] : report.left)
    console.Complain(drops[index].name, "not in the section: " + reason);
  return Worse(status, WriteWhole(run.output, report.html, run.files, console));
}

void AddReportCommand(CLI::App& app, Action& chosen) {
  CLI::App* command = app.add_subcommand(
      "report",
      "Write a cruise report: one self-contained HTML page with the summary, a map, the "
      "section, a table of drops and every drop's profile with its flags.");
  const auto run = std::make_shared<ReportRun>();
  command->add_option("-o,--output", run->output, "The HTML file to write (replaced whole)")
      ->required();
  command->add_option("files", run->files,
                      "Records (.bin), exports (.edf, .prf), netCDF, BUFR or WOD files, in any order")
      ->required();
  command->add_option("--coastlines", run->coastlines,
                      "GSHHG binned shorelines for the map (Debian's gmt-gshhg-low), or none")
      ->capture_default_str();
  AddProfileOptions(*command, run->conversion);
  command->add_flag("--no-qc", run->noQc, "draw every level, without quality control");
  command->callback([run, &chosen] {
    chosen = [run](Console& console) { return RunReport(*run, console); };
  });
}

const CommandRegistration kRegistration{94, AddReportCommand};

}  // namespace

}  // namespace xbt::tools
