#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace xbt::tools {

bool IsSameFile(const std::string& output, const std::string& input) {
  struct stat a {};
  struct stat b {};
  if (stat(output.c_str(), &a) != 0 || stat(input.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string InputAt(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs)
    if (input != "-" && IsSameFile(output, input)) return input;
  return {};
}

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path)) {}

AtomicOutput::~AtomicOutput() { Discard(); }

void AtomicOutput::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool AtomicOutput::Open(std::string& reason) {
  struct stat status {};
  if (lstat(path_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    reason = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  // A hidden name beside the output, unique to this process; O_EXCL makes
  // sure no other file is ever opened in its place.
  const std::filesystem::path target(path_);
  const std::string stem = "." + target.filename().string() + ".xbt" + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name =
        target.parent_path() / (stem + "-" + std::to_string(attempt) + ".tmp");
    fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = name.string();
      return true;
    }
    if (errno != EEXIST) break;
  }
  reason = std::strerror(errno);
  return false;
}

bool AtomicOutput::Write(const void* bytes, std::size_t length, std::string& reason) {
  const auto* next = static_cast<const char*>(bytes);
  while (length > 0) {
    const ssize_t written = write(fd_, next, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      reason = std::strerror(errno);
      return false;
    }
    next += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AtomicOutput::Commit(std::string& reason) {
  const bool synced = fsync(fd_) == 0;
  const int syncError = errno;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) {
    reason = std::strerror(synced ? errno : syncError);
    return false;
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace xbt::tools
