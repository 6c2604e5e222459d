// The options that say how MK21 exports (EDF and *.prf) are read: the ship's
// identity, the default probe, the year format and date order, and the
// position of an export that gives none. `xbt convert` takes them, and so
// does every subcommand that reads an export, so that one file gives the
// same report whichever subcommand reads it.
#pragma once

#include <optional>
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
  std::string dateOrder = "auto";
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::string climatology;  // the background's directory; empty: the default
};

// Adds --ship, --call-sign, --imo, --probe, --year-format, --date-order,
// --latitude, --longitude and --climatology to `command`.
void AddProfileOptions(CLI::App& command, ProfileOptions& values);

// The reader's options for the values given. Probe-type lines are looked up
// among the probe names of real exports, with their depth coefficients,
// before they are logged; EDF exports are read as well.
RunOptions ToRunOptions(const ProfileOptions& values);

}  // namespace xbt::tools
