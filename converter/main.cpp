// OVRAConverter: every MK21 profile file of a directory to its binary XBT record.
#include <filesystem>
#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "converter/run.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Every file's report is built and freed in turn: keep the freed memory for
  // the next file rather than give it back to the system and fault it in
  // again, file after file. A file's report takes a few megabytes at most.
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return xbt::RunConverter({argv, argv + argc}, std::cout, std::cerr, here);
}
