// The bit reader on its own: fields most significant bit first across byte
// boundaries, a field that ends on the record's last bit, and fields that run
// past the end, which are refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/bit_reader.h"

namespace xbt {
namespace {

PackedReport RecordOf(const std::vector<std::uint8_t>& bytes) {
  return {static_cast<std::int32_t>(bytes.size()), bytes.data()};
}

TEST(BitReader, ReadsFieldsAcrossBytesUpToTheLastBit) {
  // 1011 0011 | 0101 1100 | 1111 0000, read as fields of 3, 7 and 14 bits.
  const std::vector<std::uint8_t> bytes = {0xB3, 0x5C, 0xF0};
  BitReader reader(RecordOf(bytes));
  std::uint32_t value = 0;
  ASSERT_TRUE(reader.Read(3, value));
  EXPECT_EQ(value, 0b101u);
  ASSERT_TRUE(reader.Read(7, value));
  EXPECT_EQ(value, 0b1001101u);
  ASSERT_TRUE(reader.Fits(14));
  EXPECT_FALSE(reader.Fits(15));
  ASSERT_TRUE(reader.Read(14, value));  // ends on bit 24, the record's last
  EXPECT_EQ(value, 0b01110011110000u);

  // Past the end: nothing is read, the value is left alone, nothing passes.
  value = 12345;
  EXPECT_FALSE(reader.Read(1, value));
  EXPECT_EQ(value, 12345u);
  EXPECT_FALSE(reader.Skip(1));
  EXPECT_TRUE(reader.Fits(0));
  EXPECT_TRUE(reader.Read(0, value));
  EXPECT_EQ(value, 0u);
}

TEST(BitReader, ThirtyTwoBitFieldEndingOnTheLastBit) {
  const std::vector<std::uint8_t> bytes = {0xFF, 0x80, 0x00, 0x00, 0x01};
  BitReader reader(RecordOf(bytes));
  ASSERT_TRUE(reader.Skip(8));
  std::uint32_t value = 0;
  ASSERT_TRUE(reader.Read(32, value));
  EXPECT_EQ(value, 0x80000001u);
  EXPECT_FALSE(reader.Fits(1));
}

TEST(BitReader, AFieldThatDoesNotFitIsRefusedWhole) {
  const std::vector<std::uint8_t> bytes = {0x12, 0x34};
  BitReader reader(RecordOf(bytes));
  std::uint32_t value = 7;
  EXPECT_FALSE(reader.Read(17, value));
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(reader.Skip(17));
  ASSERT_TRUE(reader.Read(16, value));  // the refusals consumed nothing
  EXPECT_EQ(value, 0x1234u);
}

TEST(BitReader, RefusesWidthsOutsideZeroToThirtyTwo) {
  const std::vector<std::uint8_t> bytes(8, 0xAA);
  BitReader reader(RecordOf(bytes));
  std::uint32_t value = 7;
  EXPECT_FALSE(reader.Read(33, value));
  EXPECT_FALSE(reader.Read(-1, value));
  EXPECT_FALSE(reader.Skip(-1));
  EXPECT_EQ(value, 7u);
  ASSERT_TRUE(reader.Read(4, value));  // still at the first bit
  EXPECT_EQ(value, 0xAu);
}

TEST(BitReader, RecordWithoutBytesHoldsNoBits) {
  const std::uint8_t byte = 0xFF;
  const PackedReport records[] = {{0, nullptr}, {1, nullptr}, {-8, &byte}, {0, &byte}};
  for (const PackedReport& record : records) {
    BitReader reader(record);
    std::uint32_t value = 0;
    EXPECT_TRUE(reader.Fits(0));
    EXPECT_FALSE(reader.Fits(1));
    EXPECT_FALSE(reader.Read(1, value));
  }
}

// Records of 1 to 24 bytes read to their last bit in fields of seeded random
// widths, each field against the same bits taken one at a time: the fields
// that start in the last seven bytes, read without a whole word behind them,
// and those that cross a word's end included.
TEST(BitReader, EveryFieldHoldsTheBitsOneAtATimeReadingGives) {
  std::uint32_t state = 20270104;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int length = 1; length <= 24; ++length) {
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(next() >> 24);
      BitReader reader(RecordOf(bytes));
      for (int at = 0; at < 8 * length;) {
        const int width = std::min(static_cast<int>(next() >> 27) + 1, 8 * length - at);
        std::uint32_t expected = 0;
        for (int p = at; p < at + width; ++p)
          expected = expected << 1 | ((bytes[static_cast<std::size_t>(p / 8)] >> (7 - p % 8)) & 1u);
        std::uint32_t value = 0;
        ASSERT_TRUE(reader.Read(width, value)) << length << " bytes, bit " << at;
        ASSERT_EQ(value, expected) << length << " bytes, " << width << " bits from bit " << at;
        at += width;
        EXPECT_EQ(reader.BitsLeft(), 8 * length - at);
      }
      std::uint32_t value = 0;
      EXPECT_FALSE(reader.Read(1, value));
    }
  }
}

}  // namespace
}  // namespace xbt
