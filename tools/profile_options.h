// The options that say how MK21 profile files (*.prf) are read: the ship's
// identity, the default probe and the year format. `xbt convert` takes them,
// and so does every subcommand that reads a .prf, so that one file gives the
// same report whichever subcommand reads it.
#pragma once

#include <string>

#include "converter/run_options.h"

namespace CLI {
class App;
}

namespace xbt::tools {

struct ProfileOptions {
  std::string ship;
  std::string callSign;
  int imo = 0;
  std::string probe;  // an instrument code or a probe name; empty: none
  std::string yearFormat = "auto";
};

// Adds --ship, --call-sign, --imo, --probe and --year-format to `command`.
void AddProfileOptions(CLI::App& command, ProfileOptions& values);

// The reader's options for the values given. Probe-type lines are looked up
// among the probe names of real exports before they are logged.
RunOptions ToRunOptions(const ProfileOptions& values);

}  // namespace xbt::tools
