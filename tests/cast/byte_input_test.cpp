// Bytes read a chunk at a time, from a file or from memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cast/byte_input.h"
#include "tests/test_files.h"

namespace xbt {
namespace {

// Every chunk of `input`, joined; the largest chunk and the error at the end.
struct Drained {
  std::string bytes;
  std::size_t largest = 0;
  std::string error;
};
Drained Drain(ByteInput& input) {
  Drained d;
  for (std::string_view chunk = input.Next(d.error); !chunk.empty(); chunk = input.Next(d.error)) {
    d.bytes.append(chunk);
    d.largest = std::max(d.largest, chunk.size());
  }
  return d;
}

TEST(ByteInput, AFileComesInChunksNoLargerThanAsked) {
  testing::ScratchDirectory dir;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 31 % 256));  // NULs too
  const std::string path = dir.Write("drop.bin", bytes).string();
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{999},
                                  std::size_t{1000}, std::size_t{1} << 16}) {
    std::string error;
    const std::unique_ptr<ByteInput> input = OpenByteInput(path, error, chunk);
    ASSERT_NE(input, nullptr) << error;
    const Drained d = Drain(*input);
    EXPECT_EQ(d.bytes, bytes) << chunk;
    EXPECT_EQ(d.largest, std::min(chunk, bytes.size())) << chunk;
    EXPECT_EQ(d.error, "") << chunk;
  }
  const std::unique_ptr<ByteInput> memory = ByteInputOf(bytes);
  EXPECT_EQ(Drain(*memory).bytes, bytes);
  EXPECT_EQ(Drain(*ByteInputOf("")).bytes, "");
}

TEST(ByteInput, FilesThatCannotBeReadAreNamed) {
  testing::ScratchDirectory dir;
  std::string error;
  EXPECT_EQ(OpenByteInput((dir / "none.bin").string(), error), nullptr);
  EXPECT_EQ(error, "cannot open: No such file or directory");
  // A folder opens, but reading it fails.
  error.clear();
  const std::unique_ptr<ByteInput> folder = OpenByteInput(dir.Path().string(), error);
  ASSERT_NE(folder, nullptr) << error;
  EXPECT_EQ(Drain(*folder).error, "cannot read: Is a directory");
}

}  // namespace
}  // namespace xbt
