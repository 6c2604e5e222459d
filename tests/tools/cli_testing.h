// Runs the xbt program in-process and keeps what it wrote and its status.
#pragma once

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

inline CliRun RunXbt(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err};
  const int status = Main(args, console);
  return {status, out.str(), err.str()};
}

}  // namespace xbt::tools
