// The command line of the xbt program: one subcommand per run.
#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "tools/command.h"
#include "xbt/version.h"

namespace xbt::tools {

int Main(const std::vector<std::string>& args, Console& console) {
  CLI::App app{"Inspect, verify, compare, convert and exchange XBT records.", "xbt"};
  app.set_version_flag("--version", std::string("xbt ") + kVersion);
  app.require_subcommand(1, 1);
  app.fallthrough(false);

  Action chosen;
  AddRegisteredCommands(app, chosen);

  // CLI11 takes a classic argv; its first entry is the program's name.
  std::vector<std::string> words{"xbt"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // Help and version are successes; every other parse error is a usage error.
    const int code = app.exit(e, console.out, console.err);
    return code == 0 ? kExitOk : kExitTrouble;
  }
  return chosen ? chosen(console) : kExitTrouble;
}

}  // namespace xbt::tools
