// The soundness check of packed records: records as the converter writes
// them pass; a record cut, extended, flipped or re-typed fails with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec/record_check.h"
#include "reports/xbt_report.h"
#include "tests/codec/record_testing.h"

namespace xbt {
namespace {

using testing::Bytes;
using testing::Copy;
using testing::SetField;

// A type-1 record of `samples` samples, tagged as the converter tags it.
Bytes TaggedRecord(int samples, bool headingAndSpeed = false) {
  XbtReport report;
  testing::SetCompleteHeader(report);
  report.SetInstrumentType(42);
  if (headingAndSpeed) testing::InsertHeadingAndSpeed(report, 180, 1234);
  for (int i = 0; i < samples; ++i) report.AddTemperature(20.0f - 0.01f * static_cast<float>(i));
  report.SetTypeOfData(1);
  bool ok = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&ok));
  return Copy(report.Pack(1));
}

RecordCheck Check(const Bytes& bytes) { return CheckRecord(bytes.data(), bytes.size()); }

TEST(CheckRecord, RecordsAsPackedAreSound) {
  for (bool headingAndSpeed : {false, true}) {
    for (int samples : {0, 1, 2, 7, 100}) {
      const Bytes record = TaggedRecord(samples, headingAndSpeed);
      const RecordCheck check = Check(record);
      EXPECT_TRUE(check.sound) << samples << " samples: " << check.reason;
      EXPECT_TRUE(check.tagChecked);
      EXPECT_EQ(check.storedTag, check.computedTag);
      EXPECT_EQ(check.typeOfData, 1);
    }
  }
  // Levels and inflection points carry no tag of their own bytes.
  XbtReport report;
  testing::SetCompleteHeader(report);
  report.SetInstrumentType(42);
  for (int i = 0; i < 300; ++i) report.AddTemperature(20.0f - 0.02f * static_cast<float>(i));
  report.SetTypeOfData(1);
  report.ComputeInflectionPoints();
  for (int type : {2, 3}) {
    const RecordCheck check = Check(Copy(report.Pack(type)));
    EXPECT_TRUE(check.sound) << "type " << type << ": " << check.reason;
    EXPECT_FALSE(check.tagChecked);
  }
}

// The CRC of `record` with its tag field all ones.
std::uint32_t CrcWithTagOnes(Bytes record) {
  SetField(record, testing::kUniqueTagBit, 32, 0xFFFFFFFFu);
  XbtReport engine;
  return engine.ComputeCrc(record.data(), static_cast<int>(record.size()));
}

// `record` with bits of its samples flipped so that its CRC with the tag
// field all ones is `target`. The CRC is affine in the bits: the flips that
// reach target are found by elimination over the effects of single flips.
Bytes WithCrc(Bytes record, std::uint32_t target) {
  const std::uint32_t base = CrcWithTagOnes(record);
  constexpr int kCandidates = 64;
  std::vector<std::uint32_t> effect(kCandidates);
  std::vector<std::uint64_t> uses(kCandidates);  // the candidate flips behind each row
  for (int i = 0; i < kCandidates; ++i) {
    Bytes flipped = record;
    const int bit = testing::kProfileBit + i;
    SetField(flipped, bit, 1, testing::Field(record, bit, 1) ^ 1u);
    effect[static_cast<std::size_t>(i)] = CrcWithTagOnes(flipped) ^ base;
    uses[static_cast<std::size_t>(i)] = std::uint64_t{1} << i;
  }
  // Gaussian elimination, one pivot row per bit of the CRC.
  std::uint32_t want = base ^ target;
  std::uint64_t chosen = 0;
  std::size_t row = 0;
  for (int b = 31; b >= 0; --b) {
    const std::uint32_t mask = std::uint32_t{1} << b;
    std::size_t pivot = row;
    while (pivot < effect.size() && !(effect[pivot] & mask)) ++pivot;
    if (pivot == effect.size()) continue;
    std::swap(effect[row], effect[pivot]);
    std::swap(uses[row], uses[pivot]);
    for (std::size_t r = 0; r < effect.size(); ++r)
      if (r != row && (effect[r] & mask)) {
        effect[r] ^= effect[row];
        uses[r] ^= uses[row];
      }
    if (want & mask) {
      want ^= effect[row];
      chosen ^= uses[row];
    }
    ++row;
  }
  EXPECT_EQ(want, 0u) << "the flips reach no such CRC";
  for (int i = 0; i < kCandidates; ++i)
    if ((chosen >> i) & 1u) {
      const int bit = testing::kProfileBit + i;
      SetField(record, bit, 1, testing::Field(record, bit, 1) ^ 1u);
    }
  return record;
}

// A record whose tag would be 0xFFFFFFFE or 0xFFFFFFFF cannot store it: its
// tag field holds the missing value, all ones, and the record is sound.
// Any other tag must be the CRC itself.
TEST(CheckRecord, AnUnstorableTagIsHeldAsAllOnes) {
  const Bytes record = TaggedRecord(20);
  for (const std::uint32_t crc : {0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFDu, 0x12345678u}) {
    SCOPED_TRACE(crc);
    Bytes forced = WithCrc(record, crc);
    ASSERT_EQ(CrcWithTagOnes(forced), crc);
    SetField(forced, testing::kUniqueTagBit, 32, 0xFFFFFFFFu);
    const RecordCheck missing = Check(forced);
    EXPECT_EQ(missing.computedTag, crc);
    EXPECT_EQ(missing.sound, crc >= 0xFFFFFFFEu) << missing.reason;
    SetField(forced, testing::kUniqueTagBit, 32, crc);
    EXPECT_TRUE(Check(forced).sound) << Check(forced).reason;
    if (crc < 0xFFFFFFFEu) {
      SetField(forced, testing::kUniqueTagBit, 32, crc ^ 1u);
      EXPECT_FALSE(Check(forced).sound);
    }
  }
}

TEST(CheckRecord, DamagedRecordsFailWithTheirReason) {
  const Bytes good = TaggedRecord(5);  // 681 bits: 86 bytes, 7 padding bits
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  // Reasons as they begin: the count a re-typed record reads depends on its samples.
  const std::vector<Case> cases = {
      {"empty", [](Bytes& b) { b.clear(); }, "empty (incomplete drop)"},
      {"eight bytes", [](Bytes& b) { b.resize(8); }, "8 bytes, too short for a record (at least 78)"},
      {"cut by one byte", [](Bytes& b) { b.pop_back(); },
       "85 bytes, but a record of type 1 with 5 samples has 86"},
      {"extended by one byte", [](Bytes& b) { b.push_back(0xFF); },
       "87 bytes, but a record of type 1 with 5 samples has 86"},
      {"padding bit cleared", [](Bytes& b) { b.back() &= 0xFE; }, "padding bits are not all ones"},
      {"type of data 0", [](Bytes& b) { SetField(b, testing::kTypeOfDataBit, 3, 0); },
       "type of data 0 is not 1, 2 or 3"},
      {"type of data missing", [](Bytes& b) { SetField(b, testing::kTypeOfDataBit, 3, 7); },
       "type of data missing"},
      {"count missing", [](Bytes& b) { SetField(b, testing::kReplicationCountBit, 16, 0xFFFF); },
       "replication count missing"},
      {"count one more", [](Bytes& b) { SetField(b, testing::kReplicationCountBit, 16, 6); },
       "86 bytes, but a record of type 1 with 6 samples has 87"},
      {"read as sub-category 2",
       [](Bytes& b) { SetField(b, testing::kReportSubCategoryBit, 10, 2); },
       "86 bytes, but a record of type 1 with "},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    const RecordCheck check = Check(bytes);
    EXPECT_FALSE(check.sound) << c.what;
    EXPECT_TRUE(check.reason.starts_with(c.reason)) << c.what << ": " << check.reason;
  }
}

TEST(CheckRecord, AnyFlippedBitOfAFullResolutionRecordFails) {
  const Bytes good = TaggedRecord(3);
  for (std::size_t bit = 0; bit < 8 * good.size(); ++bit) {
    Bytes bytes = good;
    bytes[bit / 8] ^= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    EXPECT_FALSE(Check(bytes).sound) << "bit " << bit + 1;
  }
  Bytes sample = good;
  sample[80] ^= 0x01;  // inside the second sample
  const RecordCheck check = Check(sample);
  EXPECT_TRUE(check.tagChecked);
  EXPECT_NE(check.storedTag, check.computedTag);
  EXPECT_NE(check.reason.find("unique tag"), std::string::npos) << check.reason;
}

TEST(CheckRecord, ASoundRecordUnpacksAndPacksBackToItsBytes) {
  // Random damage to the fields the check reads (sub-category, type of data,
  // count) and to the length: whenever the check passes, the record reads
  // back whole and packs to the same bytes.
  const Bytes good = TaggedRecord(6);
  std::mt19937 random(7);
  int sound = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes = good;
    switch (round % 4) {
      case 0: SetField(bytes, testing::kTypeOfDataBit, 3, random() % 8); break;
      case 1: SetField(bytes, testing::kReplicationCountBit, 16, random() % 12); break;
      case 2: SetField(bytes, testing::kReportSubCategoryBit, 10, random() % 4); break;
      default: bytes.resize(bytes.size() + random() % 5, 0xFF); break;
    }
    const RecordCheck check = Check(bytes);
    if (!check.sound) continue;
    ++sound;
    XbtReport report;
    ASSERT_TRUE(report.Unpack(testing::View(bytes))) << round;
    EXPECT_EQ(Copy(report.Pack(check.typeOfData)), bytes) << round;
  }
  EXPECT_GT(sound, 0);
}

TEST(CheckRecord, NeverReadsPastTheBytesGiven) {
  // Every prefix of a record, each in a buffer of exactly its own size, so
  // that the sanitizers see any read past it.
  const Bytes good = TaggedRecord(4);
  for (std::size_t n = 0; n < good.size(); ++n) {
    const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Check(prefix).sound) << n;
  }
  EXPECT_FALSE(CheckRecord(nullptr, 0).sound);
  const Bytes longest(kMaxRecordBytes + 1, 0xFF);
  EXPECT_FALSE(Check(longest).sound);
}

}  // namespace
}  // namespace xbt
