// Writing an output file whole or not at all, and never over an input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace xbt::tools {

// True when `output` exists and is the same file as `input` (the same device
// and inode, so links and other spellings of one path are caught).
bool IsSameFile(const std::string& output, const std::string& input);

// The name of the input among `inputs` that `output` would write over, or
// the empty text when there is none ("-", standard input, is never one).
std::string InputAt(const std::string& output, const std::vector<std::string>& inputs);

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

 private:
  void Discard();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace xbt::tools
