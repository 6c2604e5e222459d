// Reading a file named by a user: regular files only (or "-",
// standard input), never more than a bound, never blocking on a FIFO.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xbt::formats {

// Reads at most `limit` bytes of `path` ("-" reads standard input) into
// `bytes`. False, with the reason in words (from the system where there is
// one), when the file cannot be opened or read, or is not a regular file.
// `bytes.size() == limit` tells the caller the file may go on.
bool ReadInputFile(const std::string& path, std::size_t limit,
                   std::vector<std::uint8_t>& bytes, std::string& reason);

}  // namespace xbt::formats
