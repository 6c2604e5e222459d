// OVRAConverter: every MK21 profile file of a directory to its binary XBT record.
#include <filesystem>
#include <iostream>

#include "converter/run.h"

int main(int argc, char** argv) {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return xbt::RunConverter({argv, argv + argc}, std::cout, std::cerr, here);
}
