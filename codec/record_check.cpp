// The soundness check of a packed record. The fields it needs stand at fixed
// places: the report sub-category at bit 79, the unique tag at 437, the type
// of data at 499 (all before the heading and speed that sub-category 2
// inserts after the current speed), and the replication count right before
// the profile, at bit 606, or 628 in a record of sub-category 2.
#include "codec/record_check.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "codec/bit_reader.h"
#include "reports/xbt_report.h"

namespace xbt {

namespace {

constexpr int kSubCategoryBit = 79;
constexpr int kSubCategoryWidth = 10;
constexpr int kTagBit = 437;
constexpr int kTagWidth = 32;
constexpr int kTypeOfDataBit = 499;
constexpr int kTypeOfDataWidth = 3;
constexpr int kCountWidth = 16;
constexpr int kFixedBits = 621;          // header and report elements
constexpr int kHeadingAndSpeedBits = 22;  // sub-category 2 only
constexpr int kSampleBits = 12;
constexpr int kPointBits = 14 + 12;

// `width` bits from bit `first` (from 1); the caller has checked the length.
std::uint32_t FieldAt(const std::uint8_t* bytes, std::size_t length, int first, int width) {
  BitReader reader(PackedReport{static_cast<std::int32_t>(length), bytes});
  reader.Skip(first - 1);
  std::uint32_t value = 0;
  reader.Read(width, value);
  return value;
}

std::string Format(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

const char* EntryWord(int type, std::uint32_t count) {
  const bool one = count == 1;
  if (type == 1) return one ? "sample" : "samples";
  if (type == 2) return one ? "level" : "levels";
  return one ? "point" : "points";
}

RecordCheck Unsound(RecordCheck check, std::string reason) {
  check.sound = false;
  check.reason = std::move(reason);
  return check;
}

}  // namespace

RecordCheck CheckRecord(const std::uint8_t* bytes, std::size_t length) {
  RecordCheck check;
  if (bytes == nullptr || length == 0) return Unsound(check, "empty (incomplete drop)");
  if (length > kMaxRecordBytes)
    return Unsound(check, Format("more than %zu bytes, longer than the longest record",
                                 kMaxRecordBytes));
  constexpr std::size_t kShortest = (kFixedBits + 7) / 8;
  if (length < kShortest)
    return Unsound(check, Format("%zu bytes, too short for a record (at least %zu)", length,
                                 kShortest));

  const std::uint32_t subCategory = FieldAt(bytes, length, kSubCategoryBit, kSubCategoryWidth);
  const int fixedBits = kFixedBits + (subCategory == 2 ? kHeadingAndSpeedBits : 0);
  if (8 * length < static_cast<std::size_t>(fixedBits))
    return Unsound(check, Format("%zu bytes, too short for a record of report sub-category 2 "
                                 "(at least %d)", length, (fixedBits + 7) / 8));

  const std::uint32_t type = FieldAt(bytes, length, kTypeOfDataBit, kTypeOfDataWidth);
  if (type < 1 || type > 3) {
    if (type == AllOnes(kTypeOfDataWidth)) return Unsound(check, "type of data missing");
    return Unsound(check, Format("type of data %u is not 1, 2 or 3", type));
  }
  check.typeOfData = static_cast<int>(type);
  const std::uint32_t count = FieldAt(bytes, length, fixedBits - kCountWidth + 1, kCountWidth);
  if (count == AllOnes(kCountWidth)) return Unsound(check, "replication count missing");

  const long long bits =
      fixedBits + static_cast<long long>(count) * (type == 3 ? kPointBits : kSampleBits);
  const auto expected = static_cast<std::size_t>((bits + 7) / 8);
  if (length != expected)
    return Unsound(check, Format("%zu bytes, but a record of type %u with %u %s has %zu",
                                 length, type, count, EntryWord(static_cast<int>(type), count),
                                 expected));

  const int padding = static_cast<int>(8 * length - static_cast<std::size_t>(bits));
  if (padding > 0 &&
      FieldAt(bytes, length, static_cast<int>(bits) + 1, padding) != AllOnes(padding))
    return Unsound(check, "padding bits are not all ones");

  if (type == 1) {
    // The tag is the CRC-32 of the record with its own field all ones.
    std::vector<std::uint8_t> copy(bytes, bytes + length);
    for (int p = kTagBit; p < kTagBit + kTagWidth; ++p)
      copy[static_cast<std::size_t>(p - 1) / 8] |= static_cast<std::uint8_t>(0x80u >> ((p - 1) % 8));
    XbtReport engine;
    check.tagChecked = true;
    check.storedTag = FieldAt(bytes, length, kTagBit, kTagWidth);
    check.computedTag = engine.ComputeCrc(copy.data(), static_cast<int>(length));
    // A CRC of 0xFFFFFFFE or 0xFFFFFFFF cannot be stored: the field then
    // holds the missing value, all ones.
    const bool unstorable = check.computedTag >= 0xFFFFFFFEu && check.storedTag == 0xFFFFFFFFu;
    if (check.storedTag != check.computedTag && !unstorable)
      return Unsound(check, Format("unique tag %u (0x%08X) differs from the tag of the record's "
                                   "bytes, %u (0x%08X)",
                                   check.storedTag, check.storedTag, check.computedTag,
                                   check.computedTag));
  }
  check.sound = true;
  return check;
}

}  // namespace xbt
