// Runs the xbt program in-process and keeps what it wrote and its status.
#pragma once

#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/command.h"

namespace xbt::tools {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Without --climatology the run checks without a background, whatever is
// installed, so that the outputs of the tests stay the same on every
// machine; the tests of the background name its folder.
inline CliRun RunXbt(const std::vector<std::string>& args) {
  ::setenv("XBT_CLIMATOLOGY", "none", 1);
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err};
  const int status = Main(args, console);
  return {status, out.str(), err.str()};
}

}  // namespace xbt::tools
