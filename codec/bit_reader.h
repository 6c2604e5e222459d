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
  // nothing read, when the field runs past the end of the record. The field
  // lies in the eight bytes from its first one: they are taken as one word,
  // those past the record's end as zeros.
  bool Read(int width, std::uint32_t& value) {
    if (width > 32 || !Fits(width)) return false;
    const std::uint64_t word = WordAt(consumed_ / 8) << (consumed_ % 8);
    value = width == 0 ? 0u : static_cast<std::uint32_t>(word >> (64 - width));
    consumed_ += width;
    return true;
  }

  // The bits not yet read.
  std::int64_t BitsLeft() const { return bitCount_ - consumed_; }

  // Passes over the next `width` bits; false, with nothing passed, when they
  // run past the end of the record.
  bool Skip(int width) {
    if (!Fits(width)) return false;
    consumed_ += width;
    return true;
  }

 private:
  // Bytes `first` to `first` + 7 of the record, most significant first.
  std::uint64_t WordAt(std::int64_t first) const {
    const std::int64_t left = bitCount_ / 8 - first;
    const std::uint8_t* const p = bytes_ + first;
    if (left >= 8)
      return std::uint64_t{p[0]} << 56 | std::uint64_t{p[1]} << 48 | std::uint64_t{p[2]} << 40 |
             std::uint64_t{p[3]} << 32 | std::uint64_t{p[4]} << 24 | std::uint64_t{p[5]} << 16 |
             std::uint64_t{p[6]} << 8 | std::uint64_t{p[7]};
    std::uint64_t word = 0;
    for (std::int64_t i = 0; i < 8; ++i) word = word << 8 | (i < left ? p[i] : 0u);
    return word;
  }

  const std::uint8_t* bytes_;
  std::int64_t bitCount_;
  std::int64_t consumed_ = 0;
};

}  // namespace xbt
