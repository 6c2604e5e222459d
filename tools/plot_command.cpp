// xbt plot -o OUT.svg FILE.bin, or xbt plot --output-dir DIR FILE.bin...:
// each record's profile as an SVG picture.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/output_file.h"
#include "tools/drop_input.h"
#include "cast/report_cast.h"
#include "qc/quality_control.h"
#include "tools/svg_plot.h"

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

// The entries of the record's profile that quality control rejects below
// the surface layer.
std::vector<bool> RejectedLevels(const XbtReport& report) {
  const qc::Result result = qc::CheckRecordProfile(report, ReadRecordProfile(report));
  std::vector<bool> rejected(result.flag.size());
  for (std::size_t i = 0; i < rejected.size(); ++i) rejected[i] = qc::IsRejected(result, i);
  return rejected;
}

// The picture of one drop.
std::string Picture(XbtReport& report, const PlotRun& run) {
  return run.noQc ? RenderProfileSvg(report) : RenderProfileSvg(report, RejectedLevels(report));
}

// Writes `svg` into `output` whole; the status of the write.
int WritePicture(const std::string& output, const std::string& svg, const PlotRun& run,
                 Console& console) {
  if (const std::string input = InputAt(output, run.files); !input.empty()) {
    console.Complain(output, "is the input " + input + ", not written over");
    return kExitTrouble;
  }
  std::string reason;
  AtomicOutput picture(output);
  if (!picture.Open(reason) || !picture.Write(svg.data(), svg.size(), reason) ||
      !picture.Commit(reason)) {
    console.Complain(output, reason);
    return kExitTrouble;
  }
  return kExitOk;
}

// -o: the one drop of `file`; a netCDF file of several drops draws none.
int PlotOne(const std::string& file, const std::string& output, const PlotRun& run,
            Console& console) {
  if (const std::string input = InputAt(output, run.files); !input.empty()) {
    console.Complain(output, "is the input " + input + ", not written over");
    return kExitTrouble;
  }
  std::string svg;
  std::size_t drops = 0;
  const int status =
      ForEachDrop(file, run.conversion, console, DamagedRecord::kShow, [&](const Drop& drop) {
        if (++drops == 1) svg = Picture(drop.report, run);
        return kExitOk;
      });
  if (drops > 1) {
    console.Complain(file, "holds " + std::to_string(drops) +
                               " drops, one picture takes one: --output-dir draws each");
    return kExitTrouble;
  }
  if (drops == 0) return status;
  return Worse(status, WritePicture(output, svg, run, console));
}

int RunPlot(const PlotRun& run, Console& console) {
  if (!run.output.empty()) return PlotOne(run.files.front(), run.output, run, console);
  // One picture per drop, named after its file: DIR/NAME.svg, DIR/NAME_N.svg for
  // the N-th drop of a netCDF file.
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
      if (drop.netcdf != nullptr)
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
      return WritePicture(output, Picture(drop.report, run), run, console);
    }));
  }
  return status;
}

void AddPlotCommand(CLI::App& app, Action& chosen) {
  CLI::App* command = app.add_subcommand(
      "plot", "Draw records' profiles as SVG: temperature against depth (or elapsed time).");
  const auto run = std::make_shared<PlotRun>();
  CLI::Option* output =
      command->add_option("-o,--output", run->output, "The SVG file to write (replaced whole)");
  CLI::Option* outputDir =
      command
          ->add_option("--output-dir", run->outputDir,
                       "write one picture per drop here, NAME.svg for NAME.bin, NAME_N.svg for the "
                       "N-th drop of NAME.nc")
          ->check(CLI::ExistingDirectory);
  output->excludes(outputDir);
  command->add_option("files", run->files,
                      "Records (.bin), exports (.edf, .prf) or netCDF files; - reads standard input")
      ->required();
  AddProfileOptions(*command, run->conversion);
  command->add_flag("--no-qc", run->noQc, "draw the profile without quality-control marks");
  command->callback([run, output, outputDir, &chosen] {
    if (output->count() == 0 && outputDir->count() == 0)
      throw CLI::RequiredError("-o or --output-dir");
    if (output->count() > 0 && run->files.size() > 1)
      throw CLI::ValidationError("-o", "one record per picture: --output-dir takes several");
    chosen = [run](Console& console) { return RunPlot(*run, console); };
  });
}

const CommandRegistration kRegistration{90, AddPlotCommand};

}  // namespace

}  // namespace xbt::tools
