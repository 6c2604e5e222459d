// xbt bathy: the BATHY (JJVV) text of records, or of MK21 exports (EDF or
// .prf) read as the converter reads them; one after another, or wrapped
// into one GTS bulletin.
//
// A bulletin, as the telex (ITA2) form of the GTS frames it, lines ended by
// CR CR LF:
//   ZCZC 001                starting line and channel sequence number
//   TTAAii CCCC YYGGgg      abbreviated heading: data type and area, centre,
//                           day, hour and minute (UTC)
//   JJVV ... CALL=          each message, ended by "="
//   NNNN                    end of the bulletin
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/bathy_drop.h"
#include "tools/background_source.h"
#include "tools/command.h"
#include "tools/drop_input.h"

namespace xbt::tools {

namespace {

constexpr const char* kBulletinLineEnd = "\r\r\n";
constexpr const char* kStartingLine = "ZCZC 001";
constexpr const char* kEndOfBulletin = "NNNN";

struct BathyOptions {
  bool levels = false;
  bool points = false;
  bool force = false;
  bool noQc = false;
  std::vector<std::string> bulletin;  // TTAAii and CCCC, when given
  std::string time;                   // YYGGgg of the heading; empty: now
  std::vector<std::string> files;
  ProfileOptions conversion;
};

bool AllOf(std::string_view text, bool (*test)(char)) {
  for (char c : text)
    if (!test(c)) return false;
  return true;
}
bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "" when `text` is a heading's data designator TTAAii (four capital
// letters, two digits), else why not.
std::string CheckDesignator(const std::string& text) {
  if (text.size() == 6 && AllOf(std::string_view(text).substr(0, 4), IsUpperLetter) &&
      AllOf(std::string_view(text).substr(4), IsDigit))
    return {};
  return "TTAAii is four capital letters and two digits (SOVX01), not " + text;
}

// "" when `text` is a centre's location indicator CCCC (four capital letters).
std::string CheckCentre(const std::string& text) {
  if (text.size() == 4 && AllOf(text, IsUpperLetter)) return {};
  return "CCCC is four capital letters (KWBC), not " + text;
}

// "" when `text` is YYGGgg: day 01-31, hour 00-23, minute 00-59.
std::string CheckTime(const std::string& text) {
  const auto two = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  if (text.size() == 6 && AllOf(text, IsDigit) && two(0) >= 1 && two(0) <= 31 && two(2) <= 23 &&
      two(4) <= 59)
    return {};
  return "YYGGgg is day, hour and minute (UTC) in six digits (161200), not " + text;
}

// The day, hour and minute of now, in UTC.
std::string NowYYGGgg() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) == nullptr) return "010000";
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", utc.tm_mday, utc.tm_hour, utc.tm_min);
  return text;
}

// What quality control left out of the message, told on stderr.
void TellLeftOut(const std::string& file, const Console& console,
                 const exchange::SamplesLeftOut& leftOut) {
  if (leftOut.ended) {
    char depth[32];
    std::snprintf(depth, sizeof depth, "%.2f", leftOut.endDepth);
    console.Complain(file, std::string("quality control: samples from ") + depth +
                               " m left out (xbt qc tells why; --no-qc keeps them)");
  }
  if (leftOut.single > 0)
    console.Complain(file, "quality control: " + std::to_string(leftOut.single) +
                               " single rejected samples left out");
}

int Bathy(const BathyOptions& options, Console& console) {
  const bool bulletin = !options.bulletin.empty();
  const char* lineEnd = bulletin ? kBulletinLineEnd : "\n";
  std::string text;
  int status = kExitOk;
  int messages = 0;
  for (const std::string& path : options.files) {
    status = Worse(status, ForEachDrop(path, options.conversion, console,
                                       PassOnIf(options.force),
                                       [&](const Drop& drop) {
      // A cast's message is made from a report of it: what that report
      // could not carry is told.
      for (const std::string& note : drop.reportNotes)
        console.Complain(drop.name, "warning: " + note);
      const exchange::BathyMessage message = exchange::BathyOfDrop(
          drop.report, options.levels, !options.noQc, static_cast<std::int64_t>(std::time(nullptr)),
          RunBackgroundOf, "--call-sign gives one to an export");
      TellLeftOut(drop.name, console, message.leftOut);
      if (!message.refusal.empty()) {
        console.Complain(drop.name, message.refusal);
        return kExitFailed;
      }
      for (const std::string& line : message.lines) text += line + lineEnd;
      ++messages;
      return kExitOk;
    }));
  }
  if (!bulletin) {
    console.out << text;
    return status;
  }
  if (messages == 0) {
    console.Tell("no bulletin: no record gave a message");
    return Worse(status, kExitFailed);
  }
  const std::string time = options.time.empty() ? NowYYGGgg() : options.time;
  console.out << kStartingLine << lineEnd << options.bulletin[0] << ' ' << options.bulletin[1]
              << ' ' << time << lineEnd << text << kEndOfBulletin << lineEnd;
  return status;
}

void AddBathyCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<BathyOptions>();
  CLI::App* command = app.add_subcommand(
      "bathy",
      "Write the BATHY (JJVV) messages of drops (records, MK21 exports, netCDF, BUFR or WOD "
      "casts), one after another or as one GTS bulletin.");
  CLI::Option* levels =
      command->add_flag("--levels", options->levels, "the profile at every second metre");
  CLI::Option* points =
      command->add_flag("--points", options->points, "the inflection points (the default)");
  levels->excludes(points);
  CLI::Option* bulletin =
      command
          ->add_option("--bulletin", options->bulletin,
                       "wrap the messages into one GTS bulletin with this heading (SOVX01 KWBC)")
          ->expected(2)
          ->allow_extra_args(false)
          ->type_name("TTAAii CCCC");
  command
      ->add_option("--time", options->time,
                   "day, hour and minute of the bulletin's heading (default: now, UTC)")
      ->type_name("YYGGgg")
      ->needs(bulletin);
  AddForceFlag(*command, options->force);
  command->add_flag("--no-qc", options->noQc,
                    "keep every sample, even below a level that quality control rejects");
  command->add_option("FILE", options->files,
                      "records (.bin, - reads standard input), MK21 exports (.edf, .prf), netCDF, "
                      "BUFR or WOD files (each drop in turn)")
      ->required();
  AddProfileOptions(*command, options->conversion);
  command->callback([options, &chosen] {
    if (!options->bulletin.empty()) {
      for (const std::string& why :
           {CheckDesignator(options->bulletin[0]), CheckCentre(options->bulletin[1])})
        if (!why.empty()) throw CLI::ValidationError("--bulletin", why);
    }
    if (!options->time.empty())
      if (const std::string why = CheckTime(options->time); !why.empty())
        throw CLI::ValidationError("--time", why);
    chosen = [options](Console& console) { return Bathy(*options, console); };
  });
}

const CommandRegistration kRegistration{50, AddBathyCommand};

}  // namespace

}  // namespace xbt::tools
