// Helpers for tests that look into packed records: fields by bit position,
// the field map of a record, and a comparison that names the first differing
// bit and the element it belongs to. They read records bit by bit on their
// own, so that the tests do not check the codec with itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "reports/xbt_report.h"
#include "tests/test_files.h"

namespace xbt::testing {

using Bytes = std::vector<std::uint8_t>;

// First bits of fields of a record packed from a report as constructed.
inline constexpr int kCallSignBit = 1;
inline constexpr int kReportSubCategoryBit = 79;
inline constexpr int kLatitudeBit = 89;
inline constexpr int kYearBit = 140;
inline constexpr int kImoNumberBit = 413;
inline constexpr int kUniqueTagBit = 437;
inline constexpr int kTypeOfDataBit = 499;
inline constexpr int kInstrumentTypeBit = 505;
inline constexpr int kRecorderTypeBit = 515;
inline constexpr int kCurrentSpeedBit = 571;
inline constexpr int kReplicationFactorBit = 598;
inline constexpr int kReplicationCountBit = 606;
inline constexpr int kProfileBit = 622;
inline constexpr int kReportBits = 621;

// A copy of a record, which outlives the report that packed it.
inline Bytes Copy(const PackedReport& record) {
  if (record.bytes == nullptr) return {};
  return Bytes(record.bytes, record.bytes + record.length);
}

inline PackedReport View(const Bytes& bytes) {
  return {static_cast<std::int32_t>(bytes.size()), bytes.data()};
}

// `width` bits from bit `first` (counted from 1, most significant first).
inline std::uint32_t Field(const Bytes& bytes, int first, int width) {
  std::uint32_t value = 0;
  for (int p = first - 1; p < first - 1 + width; ++p)
    value = (value << 1) | ((bytes.at(static_cast<std::size_t>(p / 8)) >> (7 - p % 8)) & 1u);
  return value;
}

inline void SetField(Bytes& bytes, int first, int width, std::uint32_t value) {
  for (int i = 0; i < width; ++i) {
    const int p = first - 1 + i;
    const auto mask = static_cast<std::uint8_t>(0x80u >> (p % 8));
    auto& byte = bytes.at(static_cast<std::size_t>(p / 8));
    if ((value >> (width - 1 - i)) & 1u)
      byte = static_cast<std::uint8_t>(byte | mask);
    else
      byte = static_cast<std::uint8_t>(byte & ~mask);
  }
}

inline std::uint32_t AllOnes(int width) {
  return static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1);
}

// Bytes of a full-resolution record of n samples: 621 + 12 n bits.
inline std::size_t RecordLength(int samples) {
  return static_cast<std::size_t>((kReportBits + 12 * samples + 7) / 8);
}

// One field of a record, for naming the element that a bit belongs to.
struct FieldSpan {
  std::string name;
  int width;
};

// The fields of the record `report` packs as `dataType`, from its lists.
inline std::vector<FieldSpan> RecordLayout(const XbtReport& report, int dataType) {
  std::vector<FieldSpan> layout;
  for (const Descriptor* e : report.headerList) layout.push_back({e->GetName(), e->GetWidth()});
  for (const Descriptor* e : report.reportList) layout.push_back({e->GetName(), e->GetWidth()});
  if (dataType == 1)
    for (std::size_t k = 0; k < report.samples.size(); ++k)
      layout.push_back({"sample " + std::to_string(k), 12});
  if (dataType == 2)
    for (std::size_t i = 1; i < report.levels.size(); i += 2)
      layout.push_back({"level " + std::to_string(i), 12});
  if (dataType == 3)
    for (std::size_t k = 0; k < report.inflections.size(); ++k) {
      layout.push_back({"depth of point " + std::to_string(k), 14});
      layout.push_back({"temperature of point " + std::to_string(k), 12});
    }
  return layout;
}

// Equal records, or the first differing bit with the field that covers it.
inline ::testing::AssertionResult SameRecord(const Bytes& actual, const Bytes& expected,
                                             const std::vector<FieldSpan>& layout) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::size_t common = std::min(actual.size(), expected.size());
  std::size_t byte = 0;
  while (byte < common && actual[byte] == expected[byte]) ++byte;
  std::ostringstream out;
  out << "records of " << actual.size() << " and " << expected.size() << " bytes";
  if (byte == common) return ::testing::AssertionFailure() << out.str() << " agree up to the shorter";
  int bit = 0;
  while (((actual[byte] ^ expected[byte]) & (0x80u >> bit)) == 0) ++bit;
  const int position = static_cast<int>(byte) * 8 + bit + 1;
  out << " first differ at bit " << position << " (got "
      << ((actual[byte] >> (7 - bit)) & 1) << ")";
  int first = 1;
  for (const FieldSpan& field : layout) {
    if (position < first + field.width) {
      out << ", bit " << position - first + 1 << " of " << field.width << " of " << field.name
          << " (bits " << first << "-" << first + field.width - 1 << ")";
      return ::testing::AssertionFailure() << out.str();
    }
    first += field.width;
  }
  return ::testing::AssertionFailure() << out.str() << ", in the padding";
}

// A fixture of hex bytes; '#' starts a comment that runs to the end of the line.
inline Bytes ReadHexFixture(const std::string& relative) {
  Bytes bytes;
  for (const std::string& line : ReadLines(relative)) {
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string token; in >> token;)
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
  }
  return bytes;
}

}  // namespace xbt::testing
