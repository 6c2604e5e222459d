// xbt soundspeed FILE...: a drop's sound-speed profile for an echosounder,
// thinned and extended as asked, in the file format of survey software.
#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "seawater/profile_speed.h"
#include "survey/sound_speed_profile.h"
#include "survey/survey_formats.h"
#include "tools/command.h"
#include "tools/output_file.h"
#include "tools/drop_input.h"
#include "tools/record_input.h"
#include "cast/report_cast.h"
#include "qc/quality_control.h"

namespace xbt::tools {

namespace {

constexpr double kDefaultSalinity = 35.0;

struct SoundSpeedOptions {
  std::vector<std::string> files;
  std::optional<double> salinity;
  std::string equation = "unesco";
  std::optional<double> thin;
  std::optional<std::size_t> maxPoints;
  std::optional<double> extendTo;
  std::string format = "csv";
  bool force = false;
  bool noQc = false;
  std::string output;
  std::string outputDir;
  ProfileOptions conversion;
};

// Loads a record or an export; the exit status. A survey file passes the
// profile on: a damaged record only with --force.
int LoadSurveyDrop(const std::string& path, const SoundSpeedOptions& options, Console& console,
                   XbtReport& report, DropExtras& extras) {
  RecordFile file;
  const LoadedRecord loaded =
      LoadDrop(path, options.conversion, console, report, file,
               PassOnIf(options.force), &extras);
  return loaded.loaded ? kExitOk : loaded.status;
}

// The drop's name for file headers and output names: the input's file name
// without its extension.
std::string DropName(const std::string& path) {
  if (path == "-") return "stdin";
  return std::filesystem::path(path).stem().string();
}

std::string ProbeText(XbtReport& report) {
  const InstrumentType row = report.instrumentType.FindInstrument(report.instrumentType.GetRaw());
  return row.code == -1 || row.text == nullptr ? "XBT" : row.text;
}

// Quality control: the profile ends above the first rejected level below the
// surface layer, so that a wire-break or clamp tail never becomes an absurd
// sound speed. What is left out is told on stderr.
void KeepUsableLevels(const std::string& path, const Console& console, const XbtReport& report,
                      RecordProfile& drop) {
  const std::size_t usable = qc::UsableLevelCount(qc::CheckRecordProfile(report, drop));
  if (usable >= drop.depth.size()) return;
  char depth[32];
  std::snprintf(depth, sizeof depth, "%.2f", drop.depth[usable]);
  console.Complain(path, std::string("quality control: levels from ") + depth +
                             " m left out (xbt qc tells why; --no-qc keeps them)");
  drop.depth.resize(usable);
  drop.temperature.resize(usable);
}

// The survey profile of one drop; kExitOk, or the status with the reason told.
int BuildProfile(const std::string& path, const SoundSpeedOptions& options, Console& console,
                 survey::SoundSpeedProfile& profile) {
  auto report = std::make_unique<XbtReport>();
  DropExtras extras;
  if (const int loaded = LoadSurveyDrop(path, options, console, *report, extras); loaded != kExitOk)
    return loaded;
  RecordProfile drop = ReadRecordProfile(*report);
  if (drop.type < 1 || drop.type > 3) {
    console.Complain(path, "no profile: the type of data is not 1, 2 or 3");
    return kExitFailed;
  }
  if (!drop.depthsKnown) {
    console.Complain(path, "no depths: the probe type has no fall rate");
    return kExitFailed;
  }
  if (!options.noQc) KeepUsableLevels(path, console, *report, drop);
  const CalendarTime time = report->GetDateTime();
  const double latitude = report->GetLatitude();
  const double longitude = report->GetLongitude();
  if (time.tm_year == -1 || time.tm_mon == -1 || time.tm_mday == -1 || time.tm_hour == -1 ||
      time.tm_min == -1 || latitude == -9999.0 || longitude == -9999.0) {
    console.Complain(path, "no date, time or position: a survey profile needs them");
    return kExitFailed;
  }
  profile.name = DropName(path);
  profile.probe = ProbeText(*report);
  profile.time = {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, 0};
  profile.latitude = latitude;
  profile.longitude = longitude;
  const double salinity = options.salinity.value_or(extras.salinity.value_or(kDefaultSalinity));
  survey::SoundSpeedLevels(drop.depth, drop.temperature, salinity,
                           *seawater::SoundSpeedEquationNamed(options.equation), latitude,
                           profile.levels);
  if (profile.levels.empty()) {
    console.Complain(path, "no level with both a depth and a temperature");
    return kExitFailed;
  }
  if (options.thin || options.maxPoints)
    survey::ThinInPlace(profile.levels, options.thin.value_or(0.0),
                        options.maxPoints.value_or(std::numeric_limits<std::size_t>::max()));
  if (options.extendTo) survey::ExtendToDepth(profile.levels, *options.extendTo);
  return kExitOk;
}

// The inputs by device and inode, looked up once, so that checking every
// output of a large batch against every input stays linear.
class InputFiles {
 public:
  explicit InputFiles(const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
      struct stat status {};
      if (input != "-" && ::stat(input.c_str(), &status) == 0)
        files_.emplace(std::pair{status.st_dev, status.st_ino}, input);
    }
  }
  // The input that `output` names, or the empty text.
  std::string At(const std::string& output) const {
    struct stat status {};
    if (::stat(output.c_str(), &status) != 0) return {};
    const auto found = files_.find(std::pair{status.st_dev, status.st_ino});
    return found == files_.end() ? std::string() : found->second;
  }

 private:
  std::map<std::pair<dev_t, ino_t>, std::string> files_;
};

int SoundSpeed(const SoundSpeedOptions& options, Console& console) {
  if (options.files.size() > 1 && options.outputDir.empty()) {
    console.Complain("soundspeed", "several drops need --output-dir (one file per drop)");
    return kExitTrouble;
  }
  const survey::SurveyFormat format = *survey::SurveyFormatNamed(options.format);
  const std::string extension(survey::SurveyFormatEntry(format).extension);
  int status = kExitOk;
  std::map<std::string, std::string> written;  // output path -> the drop it holds
  const InputFiles inputs(options.files);
  AtomicOutputBatch outputs([&console](const std::string& path, const std::string& reason) {
    console.Complain(path, reason);
  });
  // One profile and one text serve every drop: their storage is reused.
  survey::SoundSpeedProfile profile;
  std::string text;
  for (const std::string& file : options.files) {
    if (const int built = BuildProfile(file, options, console, profile); built != kExitOk) {
      status = Worse(status, built);
      continue;
    }
    survey::WriteSurveyProfile(format, profile, text);
    std::string path = options.output;
    if (!options.outputDir.empty())
      path = (std::filesystem::path(options.outputDir) / (profile.name + extension)).string();
    if (path.empty() || path == "-") {
      console.out << text;
      continue;
    }
    if (const std::string input = inputs.At(path); !input.empty()) {
      console.Complain(path, "is the input " + input + ", not written over");
      status = Worse(status, kExitTrouble);
      continue;
    }
    if (const auto [at, added] = written.emplace(path, file); !added) {
      console.Complain(file, "its output " + path + " is already written for " + at->second);
      status = Worse(status, kExitTrouble);
      continue;
    }
    if (!outputs.Add(path, text)) status = Worse(status, kExitTrouble);
  }
  if (!outputs.Commit()) status = Worse(status, kExitTrouble);
  return status;
}

std::string EquationHelp() {
  std::string text = "sound-speed equation (default unesco):";
  for (const auto& entry : seawater::SoundSpeedEquationNames())
    text += "\n  " + std::string(entry.name) + ": " + std::string(entry.description);
  return text;
}

std::string FormatHelp() {
  std::string text = "output format (default csv):";
  for (const auto& entry : survey::SurveyFormatNames())
    text += "\n  " + std::string(entry.name) + " (" + std::string(entry.extension) +
            "): " + std::string(entry.description);
  return text;
}

void AddSoundSpeedCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<SoundSpeedOptions>();
  CLI::App* command = app.add_subcommand(
      "soundspeed",
      "Write a drop's sound-speed profile (depth, speed, temperature, salinity) for survey "
      "software.");
  command
      ->add_option("--salinity", options->salinity,
                   "practical salinity for every level (default: an EDF export's header salinity, "
                   "else 35)")
      ->check(CLI::Range(0.0, 42.0));
  std::vector<std::string> equations, formats;
  for (const auto& entry : seawater::SoundSpeedEquationNames()) equations.emplace_back(entry.name);
  for (const auto& entry : survey::SurveyFormatNames()) formats.emplace_back(entry.name);
  command->add_option("--equation", options->equation, EquationHelp())
      ->check(CLI::IsMember(equations));
  command
      ->add_option("--thin", options->thin,
                   "thin by Douglas-Peucker in depth and speed to TOLERANCE m/s")
      ->check(CLI::NonNegativeNumber);
  command
      ->add_option("--max-points", options->maxPoints,
                   "keep at most N levels, the worst-fitting first (N >= 2)")
      ->check(CLI::Range(std::size_t{2}, std::numeric_limits<std::size_t>::max()));
  command
      ->add_option("--extend-to", options->extendTo,
                   "continue below the deepest level to DEPTH m (at most 12000) on the line "
                   "to the deep-ocean value 1675.8 m/s at 12000 m")
      ->check(CLI::Range(0.0, 12000.0));
  AddForceFlag(*command, options->force);
  command->add_flag("--no-qc", options->noQc,
                    "take every level, even below a level that quality control rejects");
  command->add_option("--format", options->format, FormatHelp())->check(CLI::IsMember(formats));
  CLI::Option* output =
      command->add_option("-o,--output", options->output, "the file to write (default stdout)");
  command
      ->add_option("--output-dir", options->outputDir,
                   "write one file per drop into DIR, named from the drop")
      ->excludes(output);
  command->add_option("FILE", options->files, "records (.bin, - reads standard input) or .prf")
      ->required();
  AddProfileOptions(*command, options->conversion);
  command->callback([options, &chosen] {
    chosen = [options](Console& console) { return SoundSpeed(*options, console); };
  });
}

const CommandRegistration kRegistration{55, AddSoundSpeedCommand};

}  // namespace

}  // namespace xbt::tools
