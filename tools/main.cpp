#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  xbt::tools::Console console{std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  const int status = xbt::tools::Main(std::vector<std::string>(argv + 1, argv + argc), console);
  std::cout.flush();
  return status;
}
