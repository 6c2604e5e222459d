// The I/O floor of a run: the least any program doing the same job must do.
// It reads a manifest, one action a line, in order:
//
//   R PATH        read the whole file
//   W PATH SIZE   write SIZE zero bytes as the file PATH, created or truncated
//
// The harness (bench/harness.py) writes the manifest of each case from a run
// of the program measured: the files it reads, and the files it writes with
// the sizes they had, so that the floor reads and writes the same bytes.
//
//   xbt_io_floor MANIFEST
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "floor_io.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xbt_io_floor MANIFEST\n");
    return 2;
  }
  std::vector<char> manifest;
  if (!xbt::bench::ReadWhole(argv[1], manifest)) {
    std::fprintf(stderr, "xbt_io_floor: %s: cannot read\n", argv[1]);
    return 2;
  }
  manifest.push_back('\0');
  std::vector<char> bytes;
  std::vector<char> zeros;
  int status = 0;
  for (char* line = manifest.data(); *line != '\0';) {
    char* const end = std::strchr(line, '\n');
    if (end != nullptr) *end = '\0';
    if (line[0] == 'R' && line[1] == ' ') {
      if (!xbt::bench::ReadWhole(line + 2, bytes)) {
        std::fprintf(stderr, "xbt_io_floor: %s: cannot read\n", line + 2);
        status = 1;
      }
    } else if (line[0] == 'W' && line[1] == ' ') {
      char* const space = std::strrchr(line + 2, ' ');
      if (space == nullptr) return 2;
      *space = '\0';
      const auto size = static_cast<std::size_t>(std::strtoull(space + 1, nullptr, 10));
      if (zeros.size() < size) zeros.resize(size);
      xbt::bench::WriteWhole(line + 2, zeros.data(), size, "xbt_io_floor");
    }
    if (end == nullptr) break;
    line = end + 1;
  }
  return status;
}
