#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::string TemporaryBeside(const std::string& target) {
  const std::filesystem::path path(target);
  return (path.parent_path() /
          ("." + path.filename().string() + ".xbt" + std::to_string(getpid()) + ".tmp"))
      .string();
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
  const bool closed = Close(reason);
  if (!synced) reason = std::strerror(syncError);
  return synced && closed && Publish(reason);
}

bool AtomicOutput::Close(std::string& reason) {
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!closed) reason = std::strerror(errno);
  return closed;
}

bool AtomicOutput::Publish(std::string& reason) {
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  temporary_.clear();
  return true;
}

namespace {

// Puts the written temporary files on disk: fsync of the one file, or one
// syncfs for each file system a batch writes to.
bool Flush(const std::vector<std::unique_ptr<AtomicOutput>>& files, std::string& reason) {
  // Opens a temporary file and flushes it, or its whole file system.
  const auto flushed = [&reason](const AtomicOutput& file, bool wholeFileSystem) {
    const int fd = open(file.temporary().c_str(), O_RDONLY | O_CLOEXEC);
    bool done = fd >= 0 && (wholeFileSystem ? syncfs(fd) : fsync(fd)) == 0;
    if (!done) reason = std::strerror(errno);
    if (fd >= 0 && close(fd) != 0 && done) {
      reason = std::strerror(errno);
      done = false;
    }
    return done;
  };
  if (files.size() == 1) return flushed(*files.front(), false);
  std::vector<dev_t> flushedDevices;
  for (const auto& file : files) {
    struct stat status {};
    if (stat(file->temporary().c_str(), &status) != 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (std::find(flushedDevices.begin(), flushedDevices.end(), status.st_dev) !=
        flushedDevices.end())
      continue;
    if (!flushed(*file, true)) return false;
    flushedDevices.push_back(status.st_dev);
  }
  return true;
}

}  // namespace

AtomicOutputBatch::AtomicOutputBatch(Failure failed) : failed_(std::move(failed)) {}

AtomicOutputBatch::~AtomicOutputBatch() = default;

bool AtomicOutputBatch::Add(const std::string& path, std::string_view bytes) {
  auto output = std::make_unique<AtomicOutput>(path);
  std::string reason;
  if (!output->Open(reason) || !output->Write(bytes.data(), bytes.size(), reason) ||
      !output->Close(reason)) {
    failed_(path, reason);
    return false;
  }
  pending_.push_back(std::move(output));
  return pending_.size() < kFiles || Commit();
}

bool AtomicOutputBatch::Commit() {
  if (pending_.empty()) return true;
  bool all = true;
  std::string reason;
  if (!Flush(pending_, reason)) {
    for (const auto& file : pending_) failed_(file->path(), reason);
    all = false;
  } else {
    for (const auto& file : pending_) {
      if (file->Publish(reason)) continue;
      failed_(file->path(), reason);
      all = false;
    }
  }
  pending_.clear();  // removes the temporary file of any file not renamed
  return all;
}

}  // namespace xbt::tools
