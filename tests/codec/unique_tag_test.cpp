#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "reports/xbt_report.h"
#include "tests/test_reports.h"

#ifdef XBT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace xbt {
namespace {

// Bits 437-468 of a record: the unique tag field.
constexpr int kTagFirstBit = 437;
constexpr int kTagWidth = 32;

void FillComplete(XbtReport& report) {
  report.SetDateTime(testing::Calendar(2007, 3, 12, 14, 30));
  report.SetCallSign("WTEC");
  report.SetShipName("RONALD H. BROWN");
  report.SetLatitude(-33.5);
  report.SetLongitude(151.25);
  report.SetImoNumber(8406193);
  report.SetInstrumentType(52);
  report.SetRecorderType(6);
  report.SetTypeOfData(1);
  // A warm mixed layer over a thermocline: deep enough for inflection points.
  for (int i = 0; i < 400; ++i)
    report.AddTemperature(i < 150 ? 22.0f : 22.0f - 0.02f * static_cast<float>(i - 150));
}

std::vector<std::uint8_t> Copy(const PackedReport& record) {
  return {record.bytes, record.bytes + record.length};
}

TEST(Crc, CheckValueAndEmptyInput) {
  XbtReport report;
  const char* check = "123456789";
  EXPECT_EQ(report.ComputeCrc(reinterpret_cast<const std::uint8_t*>(check), 9), 0xCBF43926u);
  EXPECT_EQ(report.ComputeCrc(nullptr, 0), 0u);
  EXPECT_EQ(report.crcMask, 0xFFFFFFFFu);
  EXPECT_EQ(report.crcHighBit, 0x80000000u);
}

TEST(Crc, ReflectReversesTheLowBitsAndDropsTheRest) {
  EXPECT_EQ(XbtReport::Reflect(0x01u, 8), 0x80u);
  EXPECT_EQ(XbtReport::Reflect(0x1F0u, 8), 0x0Fu);  // bit 8 is dropped
  EXPECT_EQ(XbtReport::Reflect(0x04C11DB7u, 32), 0xEDB88320u);
  EXPECT_EQ(XbtReport::Reflect(0x3u, 1), 0x1u);
}

#ifdef XBT_HAVE_ZLIB
TEST(Crc, AgreesWithZlibOnRandomBuffers) {
  XbtReport report;
  std::mt19937 random(20261216);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::uint8_t> bytes(random() % 700);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    const uLong expected = crc32(crc32(0L, Z_NULL, 0), bytes.data(),
                                 static_cast<uInt>(bytes.size()));
    EXPECT_EQ(report.ComputeCrc(bytes.data(), static_cast<int>(bytes.size())), expected);
  }
}
#endif

TEST(UniqueTag, RefusedUnlessFullResolution) {
  XbtReport report;
  FillComplete(report);
  report.SetTypeOfData(3);
  report.SetUniqueTag(1234);
  bool ok = true;
  EXPECT_EQ(report.ComputeUniqueTag(&ok), 0u);
  EXPECT_FALSE(ok);
  EXPECT_EQ(report.GetUniqueTag(), 1234);  // untouched
  EXPECT_TRUE(report.packedBuffer.empty());

  XbtReport neverTyped;
  ok = true;
  EXPECT_EQ(neverTyped.ComputeUniqueTag(&ok), 0u);
  EXPECT_FALSE(ok);
}

TEST(UniqueTag, IncompleteHeaderGivesTheCrcOfNothing) {
  XbtReport report;
  report.SetTypeOfData(1);
  bool ok = false;
  EXPECT_EQ(report.ComputeUniqueTag(&ok), 0u);
  EXPECT_TRUE(ok);
}

TEST(UniqueTag, WrittenRecordVerifiesWithTagBitsSetToOnes) {
  XbtReport report;
  FillComplete(report);
  bool ok = false;
  const std::uint32_t tag = report.ComputeUniqueTag(&ok);
  ASSERT_TRUE(ok);
  ASSERT_LT(tag, 0xFFFFFFFEu);
  EXPECT_EQ(report.GetUniqueTag(), -1);  // storing it is the caller's step
  // The provisional record stays in the report until it packs again.
  const std::vector<std::uint8_t> provisional = report.packedBuffer;
  report.SetUniqueTag(tag);
  std::vector<std::uint8_t> written = Copy(report.Pack(1));
  ASSERT_EQ(written.size(), (621u + 12u * 400u + 7u) / 8u);

  // The tag stands in bits 437-468, most significant bit first.
  std::uint32_t stored = 0;
  for (int k = 0; k < kTagWidth; ++k)
    stored = (stored << 1) | (XbtReport::GetBit(kTagFirstBit + k, written.data()) ? 1u : 0u);
  EXPECT_EQ(stored, tag);

  // Setting the tag bits to ones gives back the checksummed record and its CRC.
  for (int k = 0; k < kTagWidth; ++k) {
    const int p = kTagFirstBit + k;
    written[static_cast<std::size_t>((p - 1) / 8)] |= static_cast<std::uint8_t>(0x80u >> ((p - 1) % 8));
  }
  EXPECT_EQ(written, provisional);
  EXPECT_EQ(report.ComputeCrc(written.data(), static_cast<int>(written.size())), tag);
}

TEST(UniqueTag, DependsOnlyOnTheRecordContent) {
  XbtReport a, b, c;
  FillComplete(a);
  FillComplete(b);
  FillComplete(c);
  c.samples[200].SetValue(c.samples[200].GetRaw() + 1);
  bool ok = false;
  const std::uint32_t tagA = a.ComputeUniqueTag(&ok);
  EXPECT_EQ(a.ComputeUniqueTag(&ok), tagA);  // twice, the same
  EXPECT_EQ(b.ComputeUniqueTag(&ok), tagA);
  EXPECT_NE(c.ComputeUniqueTag(&ok), tagA);
}

// Packing once with the tag gives the bytes and the state of the two steps
// it stands for, whatever the report: tagged, incomplete, not type 1. So
// does packing for the record alone, which leaves the derived series unbuilt.
TEST(UniqueTag, TagAndPackEqualsTaggingThenPacking) {
  struct Case {
    const char* name;
    void (*fill)(XbtReport&);
  };
  const Case cases[] = {
      {"complete", [](XbtReport& r) { FillComplete(r); }},
      {"no samples",
       [](XbtReport& r) {
         FillComplete(r);
         r.ClearProfile();
       }},
      {"incomplete header",
       [](XbtReport& r) {
         r.SetTypeOfData(1);
         r.AddTemperature(20.0f);
       }},
      {"type 2",
       [](XbtReport& r) {
         FillComplete(r);
         r.SetTypeOfData(2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XbtReport twoSteps;
    XbtReport once;
    XbtReport recordOnly;
    c.fill(twoSteps);
    c.fill(once);
    c.fill(recordOnly);
    bool ok = false;
    twoSteps.SetUniqueTag(twoSteps.ComputeUniqueTag(&ok));
    const std::vector<std::uint8_t> expected = Copy(twoSteps.Pack(1));
    EXPECT_EQ(Copy(once.TagAndPack()), expected);
    EXPECT_EQ(once.packedBuffer, expected);
    EXPECT_EQ(once.GetUniqueTag(), twoSteps.GetUniqueTag());
    EXPECT_EQ(once.bitPosition, twoSteps.bitPosition);
    EXPECT_EQ(once.GetInflectionCount(), twoSteps.GetInflectionCount());

    EXPECT_EQ(Copy(recordOnly.TagAndPackRecord()), expected);
    EXPECT_EQ(recordOnly.packedBuffer, expected);
    EXPECT_EQ(recordOnly.GetUniqueTag(), twoSteps.GetUniqueTag());
    EXPECT_EQ(recordOnly.bitPosition, twoSteps.bitPosition);
    EXPECT_EQ(recordOnly.GetInflectionCount(), 0);
    EXPECT_FALSE(recordOnly.AreLevelsBuilt());
  }
  // The complete report is deep enough for inflection points: the test
  // above compares reports that had them selected with one that had not.
  XbtReport complete;
  FillComplete(complete);
  complete.TagAndPack();
  EXPECT_GT(complete.GetInflectionCount(), 0);
}

}  // namespace
}  // namespace xbt
