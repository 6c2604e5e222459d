// xbt plot -o OUT.svg FILE..., or xbt plot --output-dir DIR FILE...: drops'
// profiles as SVG pictures, overlaid in one or one picture each.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/drop_input.h"
#include "tools/output_file.h"
#include "tools/view_input.h"
#include "views/profile_plot.h"

namespace xbt::tools {

namespace {

namespace fs = std::filesystem;

struct PlotRun {
  std::string output;
  std::string outputDir;
  std::vector<std::string> files;
  bool noQc = false;
  ProfileOptions conversion;
};

std::string Picture(const std::vector<const views::Drop*>& drops, const PlotRun& run) {
  views::ProfilePlotOptions options;
  options.marks = !run.noQc;
  return views::ProfileSvg(drops, options);
}

// -o: every drop of every file in one picture, overlaid when there are
// several.
int PlotTogether(const PlotRun& run, Console& console) {
  if (const std::string input = InputAt(run.output, run.files); !input.empty()) {
    console.Complain(run.output, "is the input " + input + ", not written over");
    return kExitTrouble;
  }
  std::vector<views::Drop> drops;
  const int status = ReadViewDrops(run.files, run.conversion, run.noQc, false, console, drops);
  if (drops.empty()) return status;
  std::vector<const views::Drop*> drawn;
  for (const views::Drop& drop : drops) drawn.push_back(&drop);
  return Worse(status, WriteWhole(run.output, Picture(drawn, run), run.files, console));
}

int RunPlot(const PlotRun& run, Console& console) {
  if (!run.output.empty()) return PlotTogether(run, console);
  // One picture per drop, named after its file: DIR/NAME.svg, DIR/NAME_N.svg for
  // the N-th cast of a netCDF, BUFR or WOD file.
  int status = kExitOk;
  std::map<std::string, std::string> drawnFrom;  // picture -> drop
  for (const std::string& file : run.files) {
    if (file == "-") {
      console.Complain(file, "standard input gives no picture name: use -o");
      status = Worse(status, kExitTrouble);
      continue;
    }
    std::size_t index = 0;
    status = Worse(status, ForEachDrop(file, run.conversion, console, DamagedRecord::kShow,
                                       [&](const Drop& drop) {
      fs::path name = fs::path(file).filename();
      if (formats::HoldsSeveralCasts(drop.kind))
        name = name.stem().string() + "_" + std::to_string(++index) + ".svg";
      else
        name.replace_extension(".svg");
      const std::string output = (fs::path(run.outputDir) / name).string();
      const auto [earlier, fresh] = drawnFrom.emplace(output, drop.name);
      if (!fresh) {
        console.Complain(drop.name, "not drawn: its picture " + output + " is that of " +
                                        earlier->second);
        return kExitTrouble;
      }
      const views::Drop view = ViewOf(drop, !run.noQc);
      return WriteWhole(output, Picture({&view}, run), run.files, console);
    }));
  }
  return status;
}

void AddPlotCommand(CLI::App& app, Action& chosen) {
  CLI::App* command = app.add_subcommand(
      "plot",
      "Draw profiles as SVG: temperature against depth (or elapsed time), several drops "
      "overlaid in one picture with -o, or one picture each with --output-dir.");
  const auto run = std::make_shared<PlotRun>();
  CLI::Option* output = command->add_option(
      "-o,--output", run->output,
      "The SVG file to write (replaced whole): every drop named, overlaid with a legend");
  CLI::Option* outputDir =
      command
          ->add_option("--output-dir", run->outputDir,
                       "write one picture per drop here, NAME.svg for NAME.bin, NAME_N.svg for the "
                       "N-th cast of a netCDF, BUFR or WOD file NAME.*")
          ->check(CLI::ExistingDirectory);
  output->excludes(outputDir);
  command->add_option("files", run->files,
                      "Records (.bin), exports (.edf, .prf), netCDF, BUFR or WOD files; - reads a "
                      "record from standard input")
      ->required();
  AddProfileOptions(*command, run->conversion);
  command->add_flag("--no-qc", run->noQc, "draw the profile without quality-control marks");
  command->callback([run, output, outputDir, &chosen] {
    if (output->count() == 0 && outputDir->count() == 0)
      throw CLI::RequiredError("-o or --output-dir");
    chosen = [run](Console& console) { return RunPlot(*run, console); };
  });
}

const CommandRegistration kRegistration{90, AddPlotCommand};

}  // namespace

}  // namespace xbt::tools
