// Writing an output file whole or not at all, and never over an input.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xbt::tools {

// True when `output` exists and is the same file as `input` (the same device
// and inode, so links and other spellings of one path are caught).
bool IsSameFile(const std::string& output, const std::string& input);

// The name of the input among `inputs` that `output` would write over, or
// the empty text when there is none ("-", standard input, is never one).
std::string InputAt(const std::string& output, const std::vector<std::string>& inputs);

// A hidden name beside `target`, unique to this process, for a file that a
// library writes itself (netCDF) before it is renamed into place.
std::string TemporaryBeside(const std::string& target);

// An output file written through a temporary file in the same directory,
// which replaces `path` only on Commit, so that a reader never sees half a
// file and a failure leaves any earlier file as it was. The temporary file is
// removed when the object goes without a successful Commit.
class AtomicOutput {
 public:
  explicit AtomicOutput(std::string path);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Creates the temporary file. False, with the reason in words, when it
  // cannot be created or when `path` exists and is not a regular file.
  bool Open(std::string& reason);
  // Appends `length` bytes; false, with the reason, when they cannot all be written.
  bool Write(const void* bytes, std::size_t length, std::string& reason);
  // Flushes the temporary file to disk and renames it to `path`.
  bool Commit(std::string& reason);

  // Commit in two steps, for a batch that flushes many files at once: Close
  // ends the writing (the temporary file stays), Publish renames it to `path`
  // once the caller has made it durable.
  bool Close(std::string& reason);
  bool Publish(std::string& reason);
  const std::string& path() const { return path_; }
  const std::string& temporary() const { return temporary_; }

 private:
  void Discard();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

// Many output files written as AtomicOutput writes one, made durable
// together: each goes whole to its temporary file, and every `kFiles` files
// (and at Commit) one flush of their file system puts them all on disk before
// each is renamed to its name. A name thus never shows a partial file, even
// after a crash, for one flush per batch rather than one per file; a failure
// costs at most the files of the batch in progress, whose temporary files are
// removed.
class AtomicOutputBatch {
 public:
  static constexpr std::size_t kFiles = 256;
  // Told the output path and the reason of every file that cannot be written.
  using Failure = std::function<void(const std::string& path, const std::string& reason)>;

  explicit AtomicOutputBatch(Failure failed);
  ~AtomicOutputBatch();
  AtomicOutputBatch(const AtomicOutputBatch&) = delete;
  AtomicOutputBatch& operator=(const AtomicOutputBatch&) = delete;

  // Writes `bytes` as the file `path`; false when that file fails (told), or
  // when it completes a batch in which some file fails.
  bool Add(const std::string& path, std::string_view bytes);
  // Flushes and renames the files added since the last batch; false when any fails.
  bool Commit();

 private:
  std::vector<std::unique_ptr<AtomicOutput>> pending_;
  Failure failed_;
};

}  // namespace xbt::tools
