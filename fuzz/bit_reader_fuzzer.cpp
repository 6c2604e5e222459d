// The record's bit reader on any bytes: every field it reads, whatever its
// width and wherever it starts, holds the bits one-at-a-time reading gives,
// and a field that runs past the end is refused with nothing read. The first
// byte of the input seeds the widths (0 to 32, and some beyond); the whole
// input is the record.
#include <cstddef>
#include <cstdint>

#include "codec/bit_reader.h"
#include "fuzz_check.h"

namespace {

// The bits from `first` (from 0) one at a time, most significant first.
std::uint32_t BitByBit(const std::uint8_t* bytes, std::int64_t first, int width) {
  std::uint32_t value = 0;
  for (std::int64_t p = first; p < first + width; ++p)
    value = value << 1 | ((bytes[p / 8] >> (7 - p % 8)) & 1u);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const auto length = static_cast<std::int32_t>(size);
  xbt::BitReader reader(xbt::PackedReport{length, data});
  std::uint32_t state = data[0] * 2654435761u + 1;
  std::int64_t at = 0;
  for (int step = 0; step < 4 * length + 8; ++step) {
    state = state * 1664525u + 1013904223u;
    const int width = static_cast<int>(state >> 26);  // 0 to 63
    const bool fits = width <= 32 && at + width <= std::int64_t{8} * length;
    std::uint32_t value = 0xA5A5A5A5u;
    XBT_FUZZ_CHECK(reader.Read(width, value) == fits, "a field read or refused wrongly");
    if (!fits) {
      XBT_FUZZ_CHECK(value == 0xA5A5A5A5u, "a refused field changed the value");
      continue;
    }
    XBT_FUZZ_CHECK(value == BitByBit(data, at, width), "a field differs from its bits");
    at += width;
    XBT_FUZZ_CHECK(reader.BitsLeft() == std::int64_t{8} * length - at, "bits left miscounted");
  }
  return 0;
}
