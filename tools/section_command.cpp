// xbt section -o SECTION.svg FILE...: temperature along the ship's track
// against depth, as an SVG picture.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "tools/background_source.h"
#include "tools/command.h"
#include "tools/record_input.h"
#include "tools/view_input.h"
#include "views/section.h"

namespace xbt::tools {

namespace {

struct SectionRun {
  std::string output;
  std::vector<std::string> files;
  bool noQc = false;
  double isothermStep = 0;
  ProfileOptions conversion;
};

int RunSection(const SectionRun& run, Console& console) {
  std::vector<views::Drop> drops;
  int status = ReadViewDrops(run.files, run.conversion, run.noQc, true, console, drops);
  if (drops.empty()) return status == kExitOk ? kExitFailed : status;
  views::SectionOptions options;
  options.isothermStep = run.isothermStep;
  options.seaFloor = RunSeaFloorAt;
  const views::Section section = views::SectionSvg(drops, options);
  for (const auto& [index, reason] : section.left)
    console.Complain(drops[index].name, "not in the section: " + reason);
  return Worse(status, WriteWhole(run.output, section.svg, run.files, console));
}

void AddSectionCommand(CLI::App& app, Action& chosen) {
  CLI::App* command = app.add_subcommand(
      "section",
      "Draw a temperature section along the track through the drops in time order: distance "
      "(km) and launch time against depth, isotherms labelled, as SVG.");
  const auto run = std::make_shared<SectionRun>();
  command->add_option("-o,--output", run->output, "The SVG file to write (replaced whole)")
      ->required();
  command->add_option("files", run->files,
                      "Records (.bin), exports (.edf, .prf), netCDF, BUFR or WOD files, in any order")
      ->required();
  command->add_option("--isotherm-step", run->isothermStep,
                      "degrees between isotherms and colour bands (default: about sixteen over "
                      "the section's temperatures)")
      ->check(CLI::Range(0.01, 100.0));
  AddProfileOptions(*command, run->conversion);
  command->add_flag("--no-qc", run->noQc, "use every level, without quality control");
  command->callback([run, &chosen] {
    chosen = [run](Console& console) { return RunSection(*run, console); };
  });
}

const CommandRegistration kRegistration{92, AddSectionCommand};

}  // namespace

}  // namespace xbt::tools
