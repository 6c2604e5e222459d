#include "converter/exclusive_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace xbt {

namespace {

std::atomic<WriteFunction> installedWrite{nullptr};

FileFailure Failure(FileFailure::Stage stage, int cause, std::string reason = {}) {
  return {stage, cause, reason.empty() ? std::strerror(cause) : std::move(reason)};
}

FileFailure OpenFailure(int cause) { return Failure(FileFailure::Stage::kOpen, cause); }
FileFailure WriteFailure(int cause) { return Failure(FileFailure::Stage::kWrite, cause); }

// Anything but a regular file is refused with the number that opening it for
// writing without following links gives, where there is one.
FileFailure CheckRegular(mode_t mode) {
  using Stage = FileFailure::Stage;
  if (S_ISREG(mode)) return {};
  if (S_ISLNK(mode)) return Failure(Stage::kOpen, ELOOP, "a symbolic link, not followed");
  if (S_ISDIR(mode)) return Failure(Stage::kOpen, EISDIR, "a directory, not a regular file");
  if (S_ISFIFO(mode)) return Failure(Stage::kOpen, EINVAL, "a FIFO, not a regular file");
  if (S_ISSOCK(mode)) return Failure(Stage::kOpen, EINVAL, "a socket, not a regular file");
  return Failure(Stage::kOpen, EINVAL, "a device, not a regular file");
}

// Looks at what stands at `path` without opening it, so that a device or
// FIFO is never opened at all. `exists` false when nothing stands there.
FileFailure LookBeforeOpening(const std::filesystem::path& path, bool& exists) {
  struct stat status {};
  exists = ::lstat(path.c_str(), &status) == 0;
  if (!exists) return errno == ENOENT ? FileFailure{} : OpenFailure(errno);
  return CheckRegular(status.st_mode);
}

// The file that was opened may have been swapped since it was looked at.
// Its size goes to `size` when one is given.
FileFailure CheckOpened(int fd, std::uint64_t* size = nullptr) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return OpenFailure(errno);
  if (size != nullptr) *size = static_cast<std::uint64_t>(status.st_size);
  return CheckRegular(status.st_mode);
}

ssize_t WriteSome(int fd, const void* bytes, std::size_t length) {
  const WriteFunction write = installedWrite.load();
  return write != nullptr ? write(fd, bytes, length) : ::write(fd, bytes, length);
}

// Writes all `length` bytes; false, with errno set, when the file takes no
// more. The bytes that went in go to `done` when it is given.
bool WriteAll(int fd, const void* bytes, std::size_t length, std::size_t* done = nullptr) {
  const auto* next = static_cast<const unsigned char*>(bytes);
  const std::size_t all = length;
  bool whole = true;
  while (length > 0) {
    const ssize_t written = WriteSome(fd, next, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      whole = false;
      break;
    }
    next += written;
    length -= static_cast<std::size_t>(written);
  }
  if (done != nullptr) *done = all - length;
  return whole;
}

bool TryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR) return false;
  return true;
}

// The process's id, asked of the system once per process: a child that fork
// starts asks afresh.
std::atomic<pid_t> cachedProcessId{0};

pid_t ProcessId() {
  static const bool forgetInChild = [] {
    ::pthread_atfork(nullptr, nullptr, [] { cachedProcessId.store(0); });
    return true;
  }();
  (void)forgetInChild;
  pid_t id = cachedProcessId.load();
  if (id == 0) {
    id = ::getpid();
    cachedProcessId.store(id);
  }
  return id;
}

// A fresh file beside `path`, created with mode 0666 less the umask; its name
// begins with a dot and ends with ".tmp", so no search for inputs takes it.
int CreateTemporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = path.parent_path() /
                ("." + path.filename().string() + "." + std::to_string(ProcessId()) + "." +
                 std::to_string(counter++) + ".tmp");
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes the record to a fresh temporary file beside `path`; nothing stays
// behind when that fails, and `temporary` is left empty.
FileFailure WriteTemporary(const std::filesystem::path& path, const std::uint8_t* bytes,
                           std::size_t length, std::filesystem::path& temporary) {
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) {
    const int cause = errno;
    temporary.clear();
    return OpenFailure(cause);
  }
  FileFailure failure;
  if (!WriteAll(fd, bytes, length)) failure = WriteFailure(errno);
  if (::close(fd) != 0 && !failure) failure = WriteFailure(errno);
  if (failure) {
    ::unlink(temporary.c_str());
    temporary.clear();
  }
  return failure;
}

// True when the open file holds exactly the `length` bytes at `bytes`;
// `size` is its size as fstat gave it. A file that cannot be read is taken
// as different, so that it is replaced.
bool HoldsExactly(int fd, std::uint64_t size, const std::uint8_t* bytes, std::size_t length) {
  if (size != length) return false;
  constexpr std::size_t kChunk = 16 << 10;
  unsigned char chunk[kChunk];
  std::size_t at = 0;
  while (at < length) {
    const ssize_t got = ::pread(fd, chunk, std::min(kChunk, length - at), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (std::memcmp(chunk, bytes + at, static_cast<std::size_t>(got)) != 0) return false;
    at += static_cast<std::size_t>(got);
  }
  return true;
}

// Puts the record in place of what stands at `path`, once that is known to
// be a regular file that this process may write and that no other process
// holds locked. An old record that already holds the same bytes stays as it
// is; any other is replaced by the temporary file, written now unless
// `temporary` already names one. The old record is locked until it has been
// compared and, if need be, replaced. `looked` is what a look at `path` just
// found there, when the caller has looked.
FileFailure ReplaceExisting(const std::filesystem::path& path, const std::uint8_t* bytes,
                            std::size_t length, std::filesystem::path& temporary,
                            const struct stat* looked) {
  bool exists = looked != nullptr;
  if (looked != nullptr) {
    if (FileFailure failure = CheckRegular(looked->st_mode)) return failure;
  } else if (FileFailure failure = LookBeforeOpening(path, exists)) {
    return failure;
  }
  if (!exists) {
    if (temporary.empty()) {
      if (FileFailure failure = WriteTemporary(path, bytes, length, temporary)) return failure;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) return WriteFailure(errno);
    return {};
  }
  // Opened without truncating: the old record stays until the new one is
  // whole. One that may be written but not read is replaced unread.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  bool readable = true;
  int fd = ::open(path.c_str(), O_RDWR | kFlags);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = ::open(path.c_str(), O_WRONLY | kFlags);
  }
  // Gone since the caller's look: the place is free after all.
  if (fd < 0 && errno == ENOENT && looked != nullptr)
    return ReplaceExisting(path, bytes, length, temporary, nullptr);
  if (fd < 0) return OpenFailure(errno);
  std::uint64_t size = 0;
  FileFailure failure = CheckOpened(fd, &size);
  if (!failure && !TryLock(fd)) {
    failure = errno == EWOULDBLOCK
                  ? Failure(FileFailure::Stage::kOpen, errno, "locked by another process")
                  : OpenFailure(errno);
  }
  if (!failure && readable && HoldsExactly(fd, size, bytes, length)) {
    ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
    return {};
  }
  if (!failure && temporary.empty()) failure = WriteTemporary(path, bytes, length, temporary);
  if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0) failure = WriteFailure(errno);
  ::close(fd);  // releases the lock
  return failure;
}

}  // namespace

void SetWriteFunction(WriteFunction write) { installedWrite.store(write); }

std::string DescribeFailure(const FileFailure& failure, const std::filesystem::path& path) {
  const char* verb = failure.stage == FileFailure::Stage::kWrite  ? "written"
                     : failure.stage == FileFailure::Stage::kRead ? "read"
                                                                  : "opened";
  return "File could not be " + std::string(verb) + " " + std::to_string(failure.cause) + " (" +
         path.string() + ": " + failure.reason + ")";
}

int OpenInput(const std::filesystem::path& path, FileFailure& failure, std::uint64_t* size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  failure = fd < 0 ? OpenFailure(errno) : CheckOpened(fd, size);
  if (!failure) return fd;
  failure.stage = FileFailure::Stage::kRead;
  if (fd >= 0) ::close(fd);
  return -1;
}

FileFailure ReplaceRecord(const std::filesystem::path& path, const std::uint8_t* bytes,
                          std::size_t length) {
  // A record of a first run is new: it moves into the free place, and the
  // move fails if something has come to stand there since the look.
  std::filesystem::path temporary;
  struct stat status {};
  const bool found = ::lstat(path.c_str(), &status) == 0;
  if (!found && errno == ENOENT) {
    if (FileFailure failure = WriteTemporary(path, bytes, length, temporary)) return failure;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
      return {};
    const int cause = errno;
    if (cause != EEXIST && cause != EINVAL && cause != ENOSYS) {
      ::unlink(temporary.c_str());
      return WriteFailure(cause);
    }
  }
  // Something stands there (a record of an earlier run, most often), or the
  // file system cannot say: what the look found is checked, or it is looked
  // at again.
  const FileFailure failure =
      ReplaceExisting(path, bytes, length, temporary, found ? &status : nullptr);
  if (failure && !temporary.empty()) ::unlink(temporary.c_str());
  return failure;
}

LogWriter::~LogWriter() { Close(); }

void LogWriter::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileFailure LogWriter::Open(const std::filesystem::path& path) {
  bool exists = false;
  if (FileFailure failure = LookBeforeOpening(path, exists)) return failure;
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
             0666);
  if (fd < 0) return OpenFailure(errno);
  if (FileFailure failure = CheckOpened(fd)) {
    ::close(fd);
    return failure;
  }
  fd_ = fd;
  path_ = path;
  created_ = !exists;
  return {};
}

FileFailure LogWriter::Append(const std::filesystem::path& path, std::string_view entry) {
  if (fd_ < 0 || path.native() != path_.native()) {
    Close();
    if (FileFailure failure = Open(path)) return failure;
  }

  const auto giveUp = std::chrono::steady_clock::now() + lockWait_;
  while (!TryLock(fd_)) {
    if (errno != EWOULDBLOCK) return OpenFailure(errno);
    if (std::chrono::steady_clock::now() >= giveUp)
      return Failure(FileFailure::Stage::kOpen, errno,
                     "locked by another process for " + std::to_string(lockWait_.count()) +
                         " ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  FileFailure failure;
  std::size_t written = 0;
  if (!WriteAll(fd_, entry.data(), entry.size(), &written)) {
    failure = WriteFailure(errno);
    // Cut off what part of the entry went in, under the lock still held: it
    // lies at the end of the log, where every write of an appending file goes.
    struct stat after {};
    if (written > 0 && ::fstat(fd_, &after) == 0 &&
        static_cast<std::uint64_t>(after.st_size) >= written) {
      while (::ftruncate(fd_, after.st_size - static_cast<off_t>(written)) != 0 &&
             errno == EINTR) {
      }
    }
    // A log this run created that holds nothing yet goes again.
    struct stat now {};
    if (created_ && ::fstat(fd_, &now) == 0 && now.st_size == 0) {
      ::unlink(path_.c_str());
      ::flock(fd_, LOCK_UN);
      Close();
      return failure;
    }
  }
  created_ = false;
  // Other runs may append their entries before this run's next one.
  ::flock(fd_, LOCK_UN);
  return failure;
}

}  // namespace xbt
