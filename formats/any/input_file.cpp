#include "formats/any/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>

namespace xbt::formats {

namespace {

// Reads until `limit` bytes or the end of the file.
bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& reason) {
  constexpr std::size_t kChunk = 1 << 16;
  // Reads go into a chunk left unfilled and only what came in is appended:
  // room for a whole chunk, zeroed for every read, cost more than reading a
  // record.
  thread_local const std::unique_ptr<std::uint8_t[]> chunk =
      std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
  bytes.clear();
  while (bytes.size() < limit) {
    const std::size_t want = std::min(kChunk, limit - bytes.size());
    const ssize_t got = read(fd, chunk.get(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.get(), chunk.get() + got);
  }
  return true;
}

}  // namespace

bool ReadInputFile(const std::string& path, std::size_t limit,
                   std::vector<std::uint8_t>& bytes, std::string& reason) {
  if (path == "-") return ReadUpTo(STDIN_FILENO, limit, bytes, reason);

  // Non-blocking, so that a FIFO in place of a file cannot stop the run.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat status {};
  bool ok = fstat(fd, &status) == 0;
  if (!ok) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    reason = std::strerror(EISDIR);
    ok = false;
  } else if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
    ok = false;
  }
  if (ok) ok = ReadUpTo(fd, limit, bytes, reason);
  close(fd);
  return ok;
}

}  // namespace xbt::formats
