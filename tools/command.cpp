#include "tools/command.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace xbt::tools {

namespace {

struct Registered {
  int order;
  AddCommand add;
};

// Filled by the registrations of the command files during static
// initialisation; a function-local static is ready whatever their order.
std::vector<Registered>& Registry() {
  static std::vector<Registered> registry;
  return registry;
}

}  // namespace

CommandRegistration::CommandRegistration(int order, AddCommand add) {
  Registry().push_back({order, add});
}

void AddRegisteredCommands(CLI::App& app, Action& chosen) {
  std::vector<Registered> commands = Registry();
  std::stable_sort(commands.begin(), commands.end(),
                   [](const Registered& a, const Registered& b) { return a.order < b.order; });
  for (const Registered& command : commands) command.add(app, chosen);
}

// Each message goes out whole, in one write of an unbuffered standard error.
void Console::Complain(const std::string& file, const std::string& reason) const {
  err << ("xbt: " + file + ": " + reason + '\n');
}

void Console::Tell(const std::string& text) const { err << ("xbt: " + text + '\n'); }

}  // namespace xbt::tools
