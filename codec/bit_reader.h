// Reading the fields of a packed record in order.
//
// Bit positions count from 1: position p lies in byte (p - 1) / 8 at the bit
// of weight 2^(7 - (p - 1) % 8), so position 1 is the most significant bit of
// byte 0. Every field is read most significant bit first. The reader never
// touches a byte past the record: a field that does not fit is refused whole.
#pragma once

#include <cstdint>

#include "../reports/xbt_report.h"

namespace xbt {

// The all-ones value of a field `width` bits wide (1 to 32): the missing value.
constexpr std::uint32_t AllOnes(int width) {
  return static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1);
}

class BitReader {
 public:
  // A record with no bytes, or a negative length, holds no bits.
  explicit BitReader(const PackedReport& record)
      : bytes_(record.bytes),
        bitCount_(record.bytes != nullptr && record.length > 0
                      ? std::int64_t{8} * record.length
                      : 0) {}

  // True when the next `width` bits all lie inside the record.
  bool Fits(int width) const { return width >= 0 && consumed_ + width <= bitCount_; }

  // Reads the next `width` bits (0 to 32) as an unsigned number. False, with
  // nothing read, when the field runs past the end of the record.
  bool Read(int width, std::uint32_t& value) {
    if (width > 32 || !Fits(width)) return false;
    value = 0;
    for (std::int64_t p = consumed_; p < consumed_ + width; ++p) {
      // Addressed from the bit's own byte, so that no position overflows.
      const bool bit = XbtReport::GetBit(static_cast<int>(p % 8) + 1, bytes_ + p / 8);
      value = (value << 1) | (bit ? 1u : 0u);
    }
    consumed_ += width;
    return true;
  }

  // Passes over the next `width` bits; false, with nothing passed, when they
  // run past the end of the record.
  bool Skip(int width) {
    if (!Fits(width)) return false;
    consumed_ += width;
    return true;
  }

 private:
  const std::uint8_t* bytes_;
  std::int64_t bitCount_;
  std::int64_t consumed_ = 0;
};

}  // namespace xbt
