// xbt decode: BATHY text, a single message or a whole GTS bulletin, each
// message shown as dump shows a report. Each message is checked as it is
// read: one that lacks its profile section, a level or its call sign (a
// message cut short) is named with what it lacks, and one holding a value no
// real message holds (a depth going back up, day 32) is named with the group
// that holds it; either fails unless --lenient.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <ctime>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bathy/bathy_reading.h"
#include "bathy/bulletin.h"
#include "tools/command.h"
#include "formats/any/input_file.h"
#include "tools/record_input.h"
#include "tools/report_view.h"

namespace xbt::tools {

namespace {

// The largest bulletin read; GTS bulletins are far smaller.
constexpr std::size_t kMaxBulletinBytes = std::size_t{16} << 20;
// How many groups name a message that does not decode.
constexpr int kNamingGroups = 4;

int ThisYear() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  return local != nullptr ? local->tm_year + 1900 : 1970;
}

struct DecodeOptions {
  bool json = false;
  bool lenient = false;
  std::optional<int> referenceYear;
  std::string file;
};

// Bytes a terminal could take for commands, and the quote and backslash
// that would make a quoted group ambiguous, are shown as \xNN.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      shown += byte;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      shown += escaped;
    }
  }
  return shown;
}

// The first groups of a message, on one line.
std::string FirstGroups(const std::string& text) {
  std::istringstream in(text);
  std::string named;
  std::string group;
  for (int i = 0; i < kNamingGroups && in >> group; ++i) named += (i ? " " : "") + group;
  return Shown(named);
}

// Where a group of a decoded message lies: `line` of the file, `group`
// counted from 1 (the identifier), and its text.
struct GroupPlace {
  int line;
  int group;
  std::string text;
};

GroupPlace PlaceOf(const BulletinMessage& message, const XbtReport& report,
                   const BathyReading& reading, int group) {
  const auto k = static_cast<std::size_t>(group);
  return GroupPlace{message.line + reading.groupLines.at(k), group + 1,
                    Shown(report.textGroups.at(k))};
}

std::string DigitizationText(int k1) {
  const char* meaning = DigitizationMeaning(k1);
  return meaning == nullptr ? "none" : std::to_string(k1) + " (" + meaning + ")";
}

Json DigitizationJson(int k1) {
  const char* meaning = DigitizationMeaning(k1);
  return meaning == nullptr ? Json(nullptr) : Json{{"code", k1}, {"meaning", meaning}};
}

int Decode(const DecodeOptions& options, Console& console) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!formats::ReadInputFile(options.file, kMaxBulletinBytes + 1, bytes, reason)) {
    console.Complain(options.file, reason);
    return kExitTrouble;
  }
  if (bytes.size() > kMaxBulletinBytes) {
    console.Complain(options.file, "larger than 16 MiB, not a bulletin");
    return kExitTrouble;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::vector<BulletinMessage> messages = SplitBulletin(text);
  if (messages.empty()) {
    console.Complain(options.file, "no BATHY message");
    return kExitFailed;
  }
  const int year = options.referenceYear.value_or(ThisYear());
  int decoded = 0;
  int failed = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const BulletinMessage& message = messages[i];
    const int number = static_cast<int>(i) + 1;
    const std::string named = "message " + std::to_string(number);
    auto report = std::make_unique<XbtReport>();
    BathyReading reading;
    if (!DecodeBathyMessage(*report, message.text, year, reading)) {
      console.Complain(options.file, named + " (line " + std::to_string(message.line) + ", \"" +
                                         FirstGroups(message.text) + "\") does not decode");
      ++failed;
      continue;
    }
    const std::vector<std::string> missing = MissingParts(*report);
    if (!missing.empty()) {
      std::string parts;
      for (const std::string& part : missing) parts += (parts.empty() ? "" : ", ") + part;
      console.Complain(options.file, std::string(options.lenient ? "warning: " : "") + named +
                                         " (line " + std::to_string(message.line) + ", \"" +
                                         FirstGroups(message.text) + "\") is incomplete: " +
                                         parts);
      if (!options.lenient) {
        ++failed;
        continue;
      }
    }
    Json impossible = Json::array();
    for (const BathyFinding& finding : ImpossibleValues(reading)) {
      const GroupPlace place = PlaceOf(message, *report, reading, finding.group);
      console.Complain(options.file, std::string(options.lenient ? "warning: " : "") + named +
                                         " (line " + std::to_string(place.line) + ", group " +
                                         std::to_string(place.group) + " \"" + place.text +
                                         "\"): " + finding.what);
      impossible.push_back(Json{{"line", place.line},
                                {"group", place.group},
                                {"text", place.text},
                                {"reason", finding.what}});
    }
    if (!impossible.empty() && !options.lenient) {
      ++failed;
      continue;
    }
    if (options.json) {
      Json extra{{"file", options.file},
                 {"message", number},
                 {"line", message.line},
                 {"edition", reading.edition},
                 {"digitization", DigitizationJson(reading.digitization)},
                 {"reachesBottom", reading.reachesBottom},
                 {"impossible", std::move(impossible)}};
      console.out << JsonLine(ReportJson(*report, std::move(extra))) << '\n';
    } else {
      console.out << (decoded + failed == 0 ? "" : "\n") << "file: " << options.file << '\n'
                  << "message: " << number << " (line " << message.line << ")\n"
                  << "edition: " << reading.edition << '\n'
                  << "digitization: " << DigitizationText(reading.digitization) << '\n';
      if (reading.reachesBottom) console.out << "bottom: the last point lies on the bottom\n";
      console.out << ReportText(*report);
    }
    ++decoded;
  }
  console.Complain(options.file,
                   std::to_string(decoded) + " decoded, " + std::to_string(failed) + " failed");
  return failed == 0 ? kExitOk : kExitFailed;
}

void AddDecodeCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<DecodeOptions>();
  CLI::App* command = app.add_subcommand(
      "decode", "Read BATHY (JJVV, JJYY, JJXX) text: one message or a GTS bulletin of several.");
  command->add_flag("--json", options->json, "JSON Lines: one object per message");
  command->add_flag("--lenient", options->lenient,
                    "show messages with impossible values or missing parts (named on stderr) "
                    "instead of failing them");
  command->add_option("--reference-year", options->referenceYear,
                      "the year digit means the latest year up to this one (default: this year)")
      ->check(CLI::Range(0, 9999));
  command->add_option("FILE", options->file, "text file, or - for standard input")->required();
  command->callback([options, &chosen] {
    chosen = [options](Console& console) { return Decode(*options, console); };
  });
}

const CommandRegistration kRegistration{60, AddDecodeCommand};

}  // namespace

}  // namespace xbt::tools
