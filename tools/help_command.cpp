// xbt help [COMMAND]: the same as xbt COMMAND --help (or xbt --help).
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "tools/command.h"

namespace xbt::tools {

namespace {

void AddHelpCommand(CLI::App& app, Action& chosen) {
  auto topic = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("help", "Show the help of a command: xbt help dump.");
  command->add_option("COMMAND", *topic, "the command whose help to show");
  command->callback([topic, &app, &chosen] {
    bool known = topic->empty();
    for (const CLI::App* sub : app.get_subcommands({}))
      if (sub->get_name() == *topic) known = true;
    chosen = [topic, known](Console& console) {
      if (!known) {
        console.Complain(*topic, "no such command (xbt --help lists them)");
        return kExitTrouble;
      }
      std::vector<std::string> args;
      if (!topic->empty()) args.push_back(*topic);
      args.emplace_back("--help");
      return Main(args, console);
    };
  });
}

const CommandRegistration kRegistration{1000, AddHelpCommand};

}  // namespace

}  // namespace xbt::tools
