// Writing the output records and the log in a directory that other runs may
// share and that may hold links, FIFOs or locked files in place of them.
//
// Neither is ever opened through a symbolic link or in a way that could block:
// only regular files (or absent ones) are written. A record replaces the old
// one whole: it is written to a temporary file beside it and renamed over it,
// so a reader sees the old record or the new one, never a part, and a failed
// write leaves the old record. An old record that already holds the new
// bytes is left as it is. A log entry is appended whole or not at all.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace xbt {

// How a write reached the file: the system's write, or a stand-in that a test
// installs to make a write fail part-way, as a full disk does.
using WriteFunction = ssize_t (*)(int fd, const void* bytes, std::size_t length);

// Installs `write` for every later file write; nullptr restores the system's.
void SetWriteFunction(WriteFunction write);

// Why a file could not be read or written: a cause number (the system's error
// number, or the one opening such a file gives) and the cause in words.
struct FileFailure {
  enum class Stage { kNone, kOpen, kWrite, kRead };
  Stage stage = Stage::kNone;
  int cause = 0;
  std::string reason;

  explicit operator bool() const { return stage != Stage::kNone; }
};

// "File could not be opened 13 (/d/A.bin: Permission denied)"; "written" in
// place of "opened" for a failure after the file was opened, "read" for an
// input.
std::string DescribeFailure(const FileFailure& failure, const std::filesystem::path& path);

// Opens an input for reading. Links are followed, since reading them is the
// job, but only a regular file is read, and a FIFO never blocks the run. -1,
// with `failure` set, when the file cannot be read; otherwise its size as it
// was opened goes to `size` when one is given.
int OpenInput(const std::filesystem::path& path, FileFailure& failure,
              std::uint64_t* size = nullptr);

// Replaces the record at `path` with exactly `length` bytes (0 leaves an empty
// file). An existing output must be a regular file that this process may
// write and that no other process holds locked; it stays locked until it has
// been compared with the new record and, unless it holds the same bytes
// already (then it is left in place, untouched), the new record has been
// renamed over it. No temporary file stays behind.
FileFailure ReplaceRecord(const std::filesystem::path& path, const std::uint8_t* bytes,
                          std::size_t length);

// Appends entries to the log a run writes to. The log is opened at its first
// entry, creating it when it is missing, and held open for the later entries
// to that same log; an entry to another log closes it and opens that one.
// Each entry is written under the log's lock: it waits at most `lockWait`
// for another writer to release it, and gives it up once the entry is
// written, so that other runs append their whole entries in between. An
// entry that cannot be written whole is cut back off, so the log keeps whole
// entries; a log this writer created whose first entry fails is removed
// again, leaving no empty log. A log that cannot be opened is tried again at
// the next entry.
class LogWriter {
 public:
  explicit LogWriter(std::chrono::milliseconds lockWait) : lockWait_(lockWait) {}
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  FileFailure Append(const std::filesystem::path& path, std::string_view entry);

 private:
  FileFailure Open(const std::filesystem::path& path);
  void Close();

  std::chrono::milliseconds lockWait_;
  std::filesystem::path path_;  // of the open log
  int fd_ = -1;
  bool created_ = false;  // the open log did not exist before it was opened
};

}  // namespace xbt
