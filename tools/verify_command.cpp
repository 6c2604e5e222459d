// xbt verify: whether each record is sound, one line per file, then a count.
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/record_input.h"

namespace xbt::tools {

namespace {

int Verify(const std::vector<std::string>& files, Console& console) {
  int status = kExitOk;
  int passed = 0;
  int failed = 0;
  for (const std::string& path : files) {
    RecordFile file;
    const int read = ReadRecordFile(path, console, file);
    if (read != kExitOk) {
      console.out << path << ": FAIL: cannot be read\n";
      status = Worse(status, read);
      ++failed;
    } else if (file.check.sound) {
      console.out << path << ": OK\n";
      ++passed;
    } else {
      console.out << path << ": FAIL: " << file.check.reason << '\n';
      status = Worse(status, kExitFailed);
      ++failed;
    }
  }
  console.out << passed << " passed, " << failed << " failed\n";
  return status;
}

void AddVerifyCommand(CLI::App& app, Action& chosen) {
  auto files = std::make_shared<std::vector<std::string>>();
  CLI::App* command = app.add_subcommand(
      "verify", "Check that each record is whole: its length, padding and unique tag.");
  command->add_option("FILE", *files, "record files (- reads standard input)")->required();
  command->callback([files, &chosen] {
    chosen = [files](Console& console) { return Verify(*files, console); };
  });
}

const CommandRegistration kRegistration{30, AddVerifyCommand};

}  // namespace

}  // namespace xbt::tools
