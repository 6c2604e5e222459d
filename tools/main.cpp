#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "formats/netcdf/netcdf_file.h"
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
  // A netCDF file whose writing failed stays open in the HDF5 library, whose
  // clean-up at exit would then crash: the output is all out, end past it.
  if (xbt::netcdf::HoldsUnclosedFile()) {
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
