#include <malloc.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Every file's report and output are built and freed in turn: keep the
  // freed memory for the next file rather than give it back to the system
  // and fault it in again, file after file.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  xbt::tools::Console console{std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  const int status = xbt::tools::Main(std::vector<std::string>(argv + 1, argv + argc), console);
  std::cout.flush();
  return status;
}
