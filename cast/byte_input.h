// The bytes a reader of casts takes, a chunk at a time, from a file or from
// memory: a reader of a large file holds a chunk, not the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace xbt {

// A source of bytes, read in order.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // The next chunk, valid until the next call; empty at the end, or on an
  // error, which `error` then names ("cannot read: ...").
  virtual std::string_view Next(std::string& error) = 0;
};

// The bytes of the file at `path`, in chunks of `chunk` bytes at the most;
// null when it cannot be opened, `error` saying why ("cannot open: ...").
std::unique_ptr<ByteInput> OpenByteInput(const std::string& path, std::string& error,
                                         std::size_t chunk = std::size_t{1} << 16);

// `bytes`, in one chunk; the caller keeps them alive while they are read.
std::unique_ptr<ByteInput> ByteInputOf(std::string_view bytes);

}  // namespace xbt
