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
  command->callback([topic, &chosen] {
    chosen = [topic](Console& console) {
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
