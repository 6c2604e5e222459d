/*
 * Serves bytes through one pull interface, from a stdio file or from a view in memory. The file
 * source refills one buffer on each call, while the memory source hands over its whole view at
 * once.
 */
#include "cast/byte_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace xbt {

namespace {

class MemoryInput : public ByteInput {
 public:
  explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
  std::string_view Next(std::string&) override {
    const std::string_view chunk = bytes_;
    // Dropping the view makes the second call return an empty chunk, which ends the reading.
    bytes_ = {};
    return chunk;
  }

 private:
  std::string_view bytes_;
};

class FileInput : public ByteInput {
 public:
  FileInput(std::FILE* file, std::size_t chunk) : file_(file), buffer_(chunk) {}
  ~FileInput() override { std::fclose(file_); }
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  std::string_view Next(std::string& error) override {
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    // A count of 0 means either the end or a failure, and ferror tells them apart.
    if (got == 0 && std::ferror(file_)) error = std::string("cannot read: ") + std::strerror(errno);
    return {buffer_.data(), got};
  }

 private:
  std::FILE* file_;
  std::vector<char> buffer_;
};

}  // namespace

std::unique_ptr<ByteInput> OpenByteInput(const std::string& path, std::string& error,
                                         std::size_t chunk) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  // A buffer of size 0 would make the first read look like the end.
  return std::make_unique<FileInput>(file, chunk == 0 ? 1 : chunk);
}

std::unique_ptr<ByteInput> ByteInputOf(std::string_view bytes) {
  return std::make_unique<MemoryInput>(bytes);
}

}  // namespace xbt
