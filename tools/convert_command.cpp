// xbt convert: MK21 exports (EDF files and the .prf layout, told apart by
// their content) to binary XBT records, as OVRAConverter writes them, with
// named options, any number of directories and files, an
// output directory, parallel jobs and a summary for scripts.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "converter/conversion.h"
#include "converter/run.h"
#include "tools/background_source.h"
#include "tools/command.h"
#include "tools/profile_options.h"
#include "tools/progress_bar.h"

namespace xbt::tools {

namespace {

namespace fs = std::filesystem;

struct ConvertArguments {
  ProfileOptions profile;
  std::vector<std::string> paths;
  std::string outputDir;
  bool verbose = false;
  bool qualityControl = false;
  bool force = false;
  unsigned jobs = 1;
};

// The record's name as the converter derives it, an ".EDF" ending taking
// ".bin" as ".PRF" does. A file whose name has neither gets ".bin" appended
// to its upper-cased name, which could otherwise be the input itself, and
// always names a record.
std::string OutputName(std::string_view input) {
  std::string name = OutputNameFor(input);
  if (name.ends_with(".EDF")) return name.replace(name.size() - 4, 4, ".bin");
  if (!name.ends_with(".bin")) name += ".bin";
  return name;
}

// The conversions the arguments ask for, in their order, each directory's
// files in name order, each input once. Returns how many arguments could not
// be read.
std::size_t PlanJobs(const ConvertArguments& arguments, const Console& console,
                     ConversionList& jobs) {
  std::size_t unreadable = 0;
  std::error_code ignored;  // the directory was checked when the options were parsed
  const fs::path outputDir = arguments.outputDir.empty()
                                 ? fs::path()
                                 : fs::absolute(arguments.outputDir, ignored).lexically_normal();
  auto plan = [&](const fs::path& directory, std::string_view name) {
    jobs.Add(directory, name, outputDir.empty() ? directory : outputDir, OutputName(name));
  };
  for (const std::string& argument : arguments.paths) {
    std::error_code error;
    const fs::path path = fs::absolute(argument, error).lexically_normal();
    const fs::file_status status = fs::status(path, error);
    if (!error && fs::is_directory(status)) {
      const fs::directory_iterator canList(path, error);  // FindProfileFiles says nothing
    }
    if (error) {
      console.Complain(argument, error.message());
      ++unreadable;
    } else if (fs::is_directory(status)) {
      FindExportFiles(path, [&](std::string_view name) { plan(path, name); });
    } else {
      plan(path.parent_path(), path.filename().native());
    }
  }
  jobs.DropRepeatedInputs();
  return unreadable;
}

const char* StatusWord(ConversionStatus status) {
  switch (status) {
    case ConversionStatus::kWritten: return "written";
    case ConversionStatus::kEmpty: return "empty";
    case ConversionStatus::kFailed: break;
  }
  return "failed";
}

int RunConvert(const ConvertArguments& arguments, Console& console) {
  ConversionList jobs;
  const std::size_t unreadableArguments = PlanJobs(arguments, console, jobs);
  std::size_t counts[3] = {0, 0, 0};
  bool inputsReadable = unreadableArguments == 0;
  ProgressBar progress(console, jobs.size());
  std::size_t done = 0;

  ConversionSettings settings{ToRunOptions(arguments.profile)};
  settings.options.qualityControl = arguments.qualityControl;
  settings.options.refuseImpossibleDates = !arguments.force;
  if (arguments.qualityControl) {
    UseBackground(arguments.profile, console);
    settings.options.background = RunBackgroundOf;
  }
  settings.jobs = arguments.jobs;
  ConvertFiles(jobs, settings, [&](const ConversionJob& job, const ConversionResult& result) {
    ++counts[static_cast<int>(result.status)];
    if (result.inputUnreadable) inputsReadable = false;
    if (!result.diagnostics.empty()) progress.Clear();
    for (const std::string& line : result.diagnostics) console.Complain(job.input.string(), line);
    if (arguments.verbose) {
      console.out << job.input.string() << ": " << StatusWord(result.status);
      if (result.status != ConversionStatus::kFailed) console.out << ' ' << job.output.string();
      if (result.status == ConversionStatus::kWritten)
        console.out << ", " << result.samples << " samples";
      else
        console.out << ", " << result.why;
      console.out << '\n';
      for (const std::string& note : result.notes)
        console.Complain(job.input.string(), "note: " + note);
    }
    progress.Update(++done);
  });
  progress.Clear();

  const std::size_t failed =
      counts[static_cast<int>(ConversionStatus::kFailed)] + unreadableArguments;
  const std::size_t empty = counts[static_cast<int>(ConversionStatus::kEmpty)];
  console.out << "converted " << counts[static_cast<int>(ConversionStatus::kWritten)]
              << ", empty " << empty << ", failed " << failed << '\n';
  if (!inputsReadable) return kExitTrouble;
  return empty + failed > 0 ? kExitFailed : kExitOk;
}

void AddConvertCommand(CLI::App& app, Action& chosen) {
  auto arguments = std::make_shared<ConvertArguments>();
  CLI::App* command = app.add_subcommand(
      "convert",
      "Convert MK21 exports (EDF files and the .prf layout, *.edf and *.prf) to binary XBT "
      "records (<NAME>.bin), as OVRAConverter does; probe-type lines naming no known probe go "
      "to Logfile.txt");
  command->footer(
      "Example:\n  xbt convert --ship \"RV INVESTIGATOR\" --call-sign VLMJ --imo 9616888 \\\n"
      "              --year-format yyyy --output-dir out/ drops/\n"
      "Exit status: 0 every record written, 1 an empty record or a failed file, 2 a usage "
      "error or an input that cannot be read.");
  AddProfileOptions(*command, arguments->profile);
  // Without a call sign every record would be empty.
  command->get_option("--call-sign")->required();
  command->add_option("paths", arguments->paths, "directories (their *.edf and *.prf files) or files")
      ->required();
  command->add_option("--output-dir", arguments->outputDir,
                      "write the records and Logfile.txt here (default: beside each input)")
      ->check(CLI::ExistingDirectory);
  command->add_flag("--verbose", arguments->verbose,
                    "one line per file: written, empty and why, or failed and why");
  command->add_flag("--qc", arguments->qualityControl,
                    "set each record's data quality (0 33 003) from the profile flag of the "
                    "automatic quality control of its samples: IODE 1, 2, 3, 4 give 0, 1, 2, 3, "
                    "and 9 (every sample missing) 3; the samples stay as read");
  command->add_flag("--force", arguments->force,
                    "write the record of a drop whose launch date does not exist (30 February) "
                    "or lies in the future, as read; without it such a drop is refused by name");
  command->add_option("--jobs", arguments->jobs, "files read and packed in parallel")
      ->check(CLI::Range(1u, 256u))
      ->capture_default_str();
  command->callback([arguments, &chosen] {
    chosen = [arguments](Console& console) { return RunConvert(*arguments, console); };
  });
}

const CommandRegistration kRegistration{40, AddConvertCommand};

}  // namespace

}  // namespace xbt::tools
