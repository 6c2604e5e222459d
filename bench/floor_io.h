// The reading and writing of the I/O floor (io_floor.cpp), shared with the
// programs timed against it so that they pay exactly the floor's I/O.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace xbt::bench {

// The whole file at `path` into `bytes`; false when it cannot be read.
inline bool ReadWhole(const std::filesystem::path& path, std::vector<char>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return ::close(fd) == 0;
}

// Writes `size` bytes as the file `path`, created or truncated; a short
// write is reported on stderr under `program`'s name.
inline void WriteWhole(const std::filesystem::path& path, const void* data, std::size_t size,
                       const char* program) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  if (::write(fd, data, size) != static_cast<ssize_t>(size))
    std::fprintf(stderr, "%s: %s: short write\n", program, path.c_str());
  ::close(fd);
}

}  // namespace xbt::bench
