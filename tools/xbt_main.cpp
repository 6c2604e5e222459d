// The command line of the xbt program: one subcommand per run.
#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "tools/background_source.h"
#include "tools/command.h"
#include "xbt/version.h"

namespace xbt::tools {

int Main(const std::vector<std::string>& args, Console& console) {
  BeginBackgroundRun();
  CLI::App app{"Inspect, verify, compare, convert and exchange XBT records.", "xbt"};
  app.set_version_flag("--version", std::string("xbt ") + kVersion);
  app.require_subcommand(1, 1);
  app.fallthrough(false);

  Action chosen;
  AddRegisteredCommands(app, chosen);

  // The first word, unless it is an option, names the subcommand.
  if (args.empty()) {
    console.Tell("no command given (xbt --help lists them)");
    return kExitTrouble;
  }
  if (!args[0].starts_with("-")) {
    bool known = false;
    for (const CLI::App* command : app.get_subcommands({}))
      if (command->check_name(args[0])) known = true;
    if (!known) {
      console.Complain(args[0], "no such command (xbt --help lists them)");
      return kExitTrouble;
    }
  }

  // CLI11 takes a classic argv; its first entry is the program's name.
  std::vector<std::string> words{"xbt"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // Help and version are successes, written to standard output; every
    // other parse error is a usage error, told as the program's own.
    if (e.get_exit_code() == 0) {
      app.exit(e, console.out, console.err);
      return kExitOk;
    }
    std::string text = e.what();
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      text.replace(at, 1, "\nxbt: ");
    console.Tell(text);
    return kExitTrouble;
  }
  return chosen ? chosen(console) : kExitTrouble;
}

}  // namespace xbt::tools
