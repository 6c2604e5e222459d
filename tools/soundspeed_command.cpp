// xbt soundspeed FILE...: a drop's sound-speed profile for an echosounder,
// thinned and extended as asked, in the file format of survey software.
#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/survey_drop.h"
#include "reports/launch_date.h"
#include "seawater/profile_speed.h"
#include "survey/sound_speed_profile.h"
#include "survey/survey_formats.h"
#include "tools/background_source.h"
#include "tools/command.h"
#include "tools/output_file.h"
#include "tools/drop_input.h"
#include "tools/record_input.h"

namespace xbt::tools {

namespace {

// A salinity given as a number; none for "climatology".
std::optional<double> SalinityValue(const std::string& text) {
  if (text == "climatology") return std::nullopt;
  return std::stod(text);
}

// "" when `text` is "climatology" or a practical salinity 0..42.
std::string CheckSalinity(const std::string& text) {
  if (text == "climatology") return {};
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    if (used == text.size() && value >= 0.0 && value <= 42.0) return {};
  } catch (const std::exception&) {
  }
  return "a practical salinity 0 to 42, or climatology, not " + text;
}

// "" when `text` is "floor" or a depth 0..12000 m.
std::string CheckExtension(const std::string& text) {
  if (text == "floor") return {};
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    if (used == text.size() && value >= 0.0 && value <= 12000.0) return {};
  } catch (const std::exception&) {
  }
  return "a depth 0 to 12000 m, or floor, not " + text;
}

struct SoundSpeedOptions {
  std::vector<std::string> files;
  std::string salinity = "climatology";  // a number, or "climatology"
  std::string equation = "unesco";
  std::optional<double> thin;
  std::optional<std::size_t> maxPoints;
  std::string extendTo;  // a depth in metres, or "floor"; empty: none
  std::string format = "csv";
  bool force = false;
  bool noQc = false;
  std::string output;
  std::string outputDir;
  // --time: the launch time of a drop that gives none.
  std::optional<survey::CastTime> time;
  ProfileOptions conversion;
};

// "" when `text` is a launch time YYYY-MM-DDTHH:MM[:SS] (UTC) of a date the
// calendar has and not in the future, with `time` set; else why not.
std::string ReadLaunchTime(const std::string& text, survey::CastTime& time) {
  int consumed = 0;
  time = {};
  const int read = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n:%2d%n", &time.year,
                               &time.month, &time.day, &time.hour, &time.minute, &consumed,
                               &time.second, &consumed);
  const bool whole = (read == 5 || read == 6) && static_cast<std::size_t>(consumed) == text.size();
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  if (!whole || time.year < 0 || time.month < 0 || time.day < 0 || time.hour < 0 ||
      time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59)
    return "a launch time is YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS (UTC), not " + text;
  return ImpossibleLaunchDate(time.year, time.month, time.day, now);
}

// What quality control left out, told on stderr.
void TellKept(const std::string& path, const Console& console, const survey::KeptLevels& kept) {
  if (kept.ended) {
    char depth[32];
    std::snprintf(depth, sizeof depth, "%.2f", kept.endDepth);
    console.Complain(path, std::string("quality control: levels from ") + depth +
                               " m left out (xbt qc tells why; --no-qc keeps them)");
  }
  if (kept.single > 0)
    console.Complain(path, "quality control: " + std::to_string(kept.single) +
                               " single rejected levels left out");
}

// The survey profile of one drop; kExitOk, or the status with the reason
// told.
int BuildProfile(const Drop& in, const std::string& name, const SoundSpeedOptions& options,
                 Console& console, survey::SoundSpeedProfile& profile) {
  exchange::SurveyRequest request;
  request.equation = *seawater::SoundSpeedEquationNamed(options.equation);
  request.salinity = SalinityValue(options.salinity);
  request.checked = !options.noQc;
  request.thin = options.thin;
  request.maxPoints = options.maxPoints;
  request.extendToFloor = options.extendTo == "floor";
  if (!options.extendTo.empty() && !request.extendToFloor)
    request.extendTo = std::stod(options.extendTo);
  request.time = options.time;
  request.latitude = options.conversion.latitude;
  request.longitude = options.conversion.longitude;
  const exchange::SurveyDrop drop{.report = in.report,
                                  .ownReport = in.ownReport,
                                  .cast = in.cast,
                                  .statedSalinity = in.salinity,
                                  .launchSecond = in.launchSecond};
  const exchange::SurveyOutcome outcome =
      exchange::BuildSurveyProfile(drop, request, name, RunBackgroundOf, profile);
  TellKept(in.name, console, outcome.kept);
  if (outcome.refusal.empty()) return kExitOk;
  console.Complain(in.name, (outcome.noSeaFloor ? "--extend-to floor: " : "") + outcome.refusal);
  return kExitFailed;
}

// What a format's header lacks, and the options that give it.
std::string WhatGivesIt(const std::string& lacks, const std::string& format) {
  const std::string header = ": the " + format + " header needs ";
  if (lacks == "no position")
    return lacks + header + "one (--latitude and --longitude give it)";
  if (lacks == "no date and time") return lacks + header + "them (--time gives them)";
  return lacks + header + "them (--time, --latitude and --longitude give them)";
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
  std::size_t drops = 0;
  for (const std::string& file : options.files) {
    std::size_t number = 0;
    status = Worse(status, ForEachDrop(file, options.conversion, console, PassOnIf(options.force),
                                       [&](const Drop& drop) {
      ++number;
      if (++drops > 1 && options.outputDir.empty()) {
        console.Complain(drop.name, "not written: a file of several casts needs --output-dir "
                                    "(one file per drop)");
        return kExitTrouble;
      }
      const std::string name =
          exchange::DropFileName(file, formats::HoldsSeveralCasts(drop.kind), number);
      if (const int built = BuildProfile(drop, name, options, console, profile); built != kExitOk)
        return built;
      if (const std::string lacks = survey::SurveyProfileLacks(format, profile); !lacks.empty()) {
        console.Complain(drop.name, WhatGivesIt(lacks, options.format));
        return kExitFailed;
      }
      survey::WriteSurveyProfile(format, profile, text);
      std::string path = options.output;
      if (!options.outputDir.empty())
        path = (std::filesystem::path(options.outputDir) / (profile.name + extension)).string();
      if (path.empty() || path == "-") {
        console.out << text;
        return kExitOk;
      }
      if (const std::string input = inputs.At(path); !input.empty()) {
        console.Complain(path, "is the input " + input + ", not written over");
        return kExitTrouble;
      }
      if (const auto [at, added] = written.emplace(path, drop.name); !added) {
        console.Complain(drop.name, "its output " + path + " is already written for " + at->second);
        return kExitTrouble;
      }
      return outputs.Add(path, text) ? kExitOk : kExitTrouble;
    }));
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
                   "practical salinity for every level the cast gives none of its own, or "
                   "climatology (the default): an EDF export's header salinity where it has one, "
                   "else the Levitus climatology's at each level's depth, else 35")
      ->type_name("SALINITY|climatology")
      ->capture_default_str()
      ->check(CLI::Validator([](std::string& text) { return CheckSalinity(text); }, ""));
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
                   "continue below the deepest level to DEPTH m (at most 12000), or to the sea "
                   "floor (floor), with the climatology's temperature and salinity; without the "
                   "climatology on the line to the deep-ocean value 1675.8 m/s at 12000 m")
      ->type_name("DEPTH|floor")
      ->check(CLI::Validator([](std::string& text) { return CheckExtension(text); }, ""));
  AddForceFlag(*command, options->force);
  command->add_flag("--no-qc", options->noQc,
                    "take every level, even below a level that quality control rejects");
  command->add_option("--format", options->format, FormatHelp())->check(CLI::IsMember(formats));
  command
      ->add_option_function<std::string>(
          "--time",
          [options](const std::string& text) {
            survey::CastTime time;
            if (const std::string why = ReadLaunchTime(text, time); !why.empty())
              throw CLI::ValidationError("--time", why);
            options->time = time;
          },
          "launch time (UTC) of a drop that gives none, for the formats whose header needs it")
      ->type_name("YYYY-MM-DDTHH:MM[:SS]");
  CLI::Option* output =
      command->add_option("-o,--output", options->output, "the file to write (default stdout)");
  command
      ->add_option("--output-dir", options->outputDir,
                   "write one file per drop into DIR, named from the drop")
      ->excludes(output);
  command->add_option("FILE", options->files,
                      "records (.bin, - reads standard input), MK21 exports (.edf, .prf), netCDF, "
                      "BUFR or WOD files (each drop in turn)")
      ->required();
  AddProfileOptions(*command, options->conversion);
  command->callback([options, &chosen] {
    chosen = [options](Console& console) { return SoundSpeed(*options, console); };
  });
}

const CommandRegistration kRegistration{55, AddSoundSpeedCommand};

}  // namespace

}  // namespace xbt::tools
