// Whether a byte string is a sound packed XBT record: exactly as long as the
// layout its own fields describe, padded with one bits, and, for a
// full-resolution record, carrying the unique tag of its own bytes.
//
// The check reads the record's fields itself and never touches a byte past
// `length`, so it takes arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xbt {

// The longest record the format can describe: header and report elements,
// the 22 bits of a report of sub-category 2, and 65,534 inflection points of
// 26 bits each. A reader never needs more than this many bytes, plus one to
// tell that a file goes on.
inline constexpr std::size_t kMaxRecordBytes = (172 + 449 + 22 + 65534 * 26 + 7) / 8;

struct RecordCheck {
  bool sound = false;
  // Why the record is not sound, in words; empty when it is.
  std::string reason;
  // The type of data the record names (1, 2, 3), -1 when it cannot be read.
  int typeOfData = -1;
  // For a full-resolution record long enough to hold its tag field: the tag
  // it carries and the CRC-32 of its bytes with that field set to ones.
  bool tagChecked = false;
  std::uint32_t storedTag = 0;
  std::uint32_t computedTag = 0;
};

// Checks `length` bytes from `bytes` (none when length is 0).
RecordCheck CheckRecord(const std::uint8_t* bytes, std::size_t length);

}  // namespace xbt
