// xbt decode: BATHY text, a single message or a whole GTS bulletin, each
// message shown as dump shows a report.
#include <CLI/CLI.hpp>

#include <ctime>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bathy/bulletin.h"
#include "tools/command.h"
#include "tools/input_file.h"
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
  std::optional<int> referenceYear;
  std::string file;
};

// The first groups of a message, on one line.
std::string FirstGroups(const std::string& text) {
  std::istringstream in(text);
  std::string named;
  std::string group;
  for (int i = 0; i < kNamingGroups && in >> group; ++i) named += (i ? " " : "") + group;
  return named;
}

int Decode(const DecodeOptions& options, Console& console) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!ReadInputFile(options.file, kMaxBulletinBytes + 1, bytes, reason)) {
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
  int status = kExitOk;
  bool first = true;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const BulletinMessage& message = messages[i];
    const int number = static_cast<int>(i) + 1;
    auto report = std::make_unique<XbtReport>();
    if (!report->DecodeBathy(message.text, year)) {
      console.Complain(options.file, "message " + std::to_string(number) + " (line " +
                                         std::to_string(message.line) + ", \"" +
                                         FirstGroups(message.text) + "\") does not decode");
      status = kExitFailed;
      continue;
    }
    if (options.json) {
      Json extra{{"file", options.file}, {"message", number}, {"line", message.line}};
      console.out << JsonLine(ReportJson(*report, std::move(extra))) << '\n';
    } else {
      console.out << (first ? "" : "\n") << "file: " << options.file << '\n'
                  << "message: " << number << " (line " << message.line << ")\n"
                  << ReportText(*report);
    }
    first = false;
  }
  return status;
}

void AddDecodeCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<DecodeOptions>();
  CLI::App* command = app.add_subcommand(
      "decode", "Read BATHY (JJVV) text: one message or a GTS bulletin of several.");
  command->add_flag("--json", options->json, "JSON Lines: one object per message");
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
