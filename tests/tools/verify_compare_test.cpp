// xbt verify and xbt compare on the converter's records and damaged copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#ifdef XBT_HAVE_ZLIB
#include <zlib.h>
#endif

#include "tests/codec/record_testing.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/drop_records.h"
#include "tools/record_input.h"
#include "tests/tools/record_files.h"

namespace xbt::tools {
namespace {

// The tag a record's bytes call for, by zlib's CRC-32 (the same CRC) over the
// record with its tag field (bits 437 to 468, bytes 54 to 58) all ones.
std::string ExpectedTag(Bytes record) {
#ifdef XBT_HAVE_ZLIB
  record[54] |= 0x0F;
  record[55] = record[56] = record[57] = 0xFF;
  record[58] |= 0xF0;
  const auto crc = static_cast<unsigned>(crc32(0L, record.data(), static_cast<uInt>(record.size())));
  char text[40];
  std::snprintf(text, sizeof text, "%u (0x%08X)", crc, crc);
  return text;
#else
  GTEST_SKIP() << "no zlib";
  return {};
#endif
}

TEST(Verify, OneLinePerFileThenTheCount) {
  const ScratchDir dir;
  const Bytes good = ExampleRecord("T7_00103.prf");  // 140 samples: 288 bytes
  Bytes flipped = good;
  flipped[200] ^= 0x10;  // inside a sample
  Bytes cut(good.begin(), good.end() - 1);
  Bytes extended = good;
  extended.push_back(0xFF);
  const std::vector<std::string> files = {
      dir.Write("good.bin", good),         dir.Write("flipped.bin", flipped),
      dir.Write("cut.bin", cut),           dir.Write("extended.bin", extended),
      dir.Write("empty.bin", Bytes{}),
  };
  const CliRun run = RunXbt({"verify", files[0], files[1], files[2], files[3], files[4]});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(dir.Relative(run.out),
            "good.bin: OK\n"
            "flipped.bin: FAIL: unique tag 63659213 (0x03CB5CCD) differs from the tag of the "
            "record's bytes, " + ExpectedTag(flipped) + "\n"
            "cut.bin: FAIL: 287 bytes, but a record of type 1 with 140 samples has 288\n"
            "extended.bin: FAIL: 289 bytes, but a record of type 1 with 140 samples has 288\n"
            "empty.bin: FAIL: empty (incomplete drop)\n"
            "1 passed, 4 failed\n");
  EXPECT_EQ(run.err, "");
}

TEST(Verify, EveryExampleRecordPassesAndUnreadableInputIsTrouble) {
  const ScratchDir dir;
  std::vector<std::string> args = {"verify"};
  for (const char* prf : {"DB_00101.prf", "T5_00104.prf", "T7_00102.prf", "T7_00103.prf"})
    args.push_back(dir.Write(std::string(prf) + ".bin", ExampleRecord(prf)));
  const CliRun passed = RunXbt(args);
  EXPECT_EQ(passed.status, kExitOk) << passed.out;
  EXPECT_NE(passed.out.find("4 passed, 0 failed\n"), std::string::npos);

  args.push_back(dir.Path("missing.bin"));
  const CliRun trouble = RunXbt(args);
  EXPECT_EQ(trouble.status, kExitTrouble);
  EXPECT_NE(trouble.out.find("missing.bin: FAIL: cannot be read\n4 passed, 1 failed\n"),
            std::string::npos);
  EXPECT_EQ(dir.Relative(trouble.err), "xbt: missing.bin: No such file or directory\n");
}

TEST(Verify, AFileLongerThanTheLongestRecordIsReadOnlyToOneByteMore) {
  const ScratchDir dir;
  const std::string big = dir.Write("big.bin", Bytes(4 * kMaxRecordBytes, 0xFF));
  std::ostringstream out, err;
  Console console{out, err};
  RecordFile file;
  EXPECT_EQ(ReadRecordFile(big, console, file), kExitOk);
  EXPECT_EQ(file.bytes.size(), kMaxRecordBytes + 1);
  const CliRun run = RunXbt({"verify", big});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(dir.Relative(run.out),
            "big.bin: FAIL: more than " + std::to_string(kMaxRecordBytes) +
                " bytes, longer than the longest record\n0 passed, 1 failed\n");
}

// Records of levels and of points whose last entry leaves a single padding
// bit: the bit must be a one.
TEST(Verify, TheOnePaddingBitOfLevelsAndPointsRecords) {
  const ScratchDir dir;
  struct Case {
    const char* name;
    int type;
    int entries;
    bool headingAndSpeed;
  };
  // 621 bits before the profile (643 with heading and speed), 12 a level,
  // 26 a point.
  const Case cases[] = {
      {"one_point", 3, 1, false},          // 647 bits
      {"five_points", 3, 5, false},        // 751 bits
      {"three_levels_heading", 2, 3, true},  // 679 bits
  };
  for (const Case& c : cases) {
    auto report = std::make_unique<XbtReport>();
    testing::SetCompleteHeader(*report);
    if (c.headingAndSpeed) testing::InsertHeadingAndSpeed(*report, 180, 1234);
    for (int k = 0; k < c.entries; ++k) {
      report->AddLevel(20.0f - static_cast<float>(k));
      report->inflections.push_back({10 * (k + 1), 20.0f - static_cast<float>(k)});
    }
    Bytes record = CopyRecord(report->Pack(c.type));
    ASSERT_EQ(record.back() & 0x03, 0x01) << c.name << ": one padding bit, after a zero";
    const std::string good = dir.Write(std::string(c.name) + ".bin", record);
    record.back() &= 0xFE;
    const std::string cleared = dir.Write(std::string(c.name) + "_cleared.bin", record);
    const CliRun run = RunXbt({"verify", good, cleared});
    EXPECT_EQ(run.status, kExitFailed) << c.name;
    EXPECT_EQ(dir.Relative(run.out), std::string(c.name) + ".bin: OK\n" + c.name +
                                         "_cleared.bin: FAIL: padding bits are not all ones\n"
                                         "1 passed, 1 failed\n");
  }
}

TEST(Compare, SilentForTheSameRecordAndNamesEachDifference) {
  const ScratchDir dir;
  const Bytes good = ExampleRecord("T7_00103.prf");
  const std::string a = dir.Write("a.bin", good);
  const CliRun same = RunXbt({"compare", a, a});
  EXPECT_EQ(same.status, kExitOk);
  EXPECT_EQ(same.out, "");
  EXPECT_EQ(same.err, "");

  // A whole byte of samples 14 and 15 cleared: two samples differ, and the
  // tag no longer matches the bytes (a warning, not a difference). A damaged
  // record is shown, and fails the run, also against itself.
  Bytes changed = good;
  changed[100] = 0x00;
  const CliRun run = RunXbt({"compare", a, dir.Write("b.bin", changed)});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.out,
            "samples 14: 9.36 m 16.87 C | 9.36 m 16.86 C\n"
            "samples 15: 10.03 m 16.90 C | 10.03 m -3.90 C\n");
  EXPECT_EQ(dir.Relative(run.err),
            "xbt: b.bin: warning: damaged record: unique tag 63659213 (0x03CB5CCD) differs from "
            "the tag of the record's bytes, " + ExpectedTag(changed) + "\n");
  const CliRun itself = RunXbt({"compare", dir.Path("b.bin"), dir.Path("b.bin")});
  EXPECT_EQ(itself.status, kExitFailed);
  EXPECT_EQ(itself.out, "");
  EXPECT_EQ(std::count(itself.err.begin(), itself.err.end(), '\n'), 2) << itself.err;
}

// The depths of samples follow from the instrument: two drops that differ
// only in it differ in that element (and the tag over it), and their samples
// by stored temperature.
TEST(Compare, ADifferentInstrumentIsToldOnceAndSamplesComparedByTemperature) {
  const ScratchDir dir;
  auto a = std::make_unique<XbtReport>();
  auto b = std::make_unique<XbtReport>();
  testing::FillDrop(*a, 300, -1, 52);
  testing::FillDrop(*b, 300, 120, 11);  // sample 120 out of range: missing
  const std::string first = testing::WriteRecord(*a, 1, dir.Path("deep_blue.bin"));
  const std::string second = testing::WriteRecord(*b, 1, dir.Path("t5.bin"));
  const CliRun run = RunXbt({"compare", first, second});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_TRUE(lines[0].starts_with("uniqueTag: ")) << lines[0];
  EXPECT_EQ(lines[1],
            "instrumentType: 52 Sippican Deep Blue, A 6.691 m/s, B -2.25 mm/s2, maximum depth "
            "760 m | 11 Sippican T-5, A 6.828 m/s, B -1.82 mm/s2, maximum depth 1830 m");
  EXPECT_TRUE(lines[2].starts_with("samples 120: 31.")) << lines[2];
  EXPECT_TRUE(lines[2].ends_with(" C | missing")) << lines[2];
}

TEST(Compare, ShowsTheFirstTwentyThenACount) {
  const ScratchDir dir;
  const CliRun run = RunXbt({"compare", dir.Write("a.bin", ExampleRecord("T7_00103.prf")),
                             dir.Write("b.bin", ExampleRecord("T7_00102.prf"))});
  EXPECT_EQ(run.status, kExitFailed);
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], "latitude: -42.90519 DEGREES | 47.18822 DEGREES");
  EXPECT_EQ(lines[7], "profile: 140 samples | 1180 samples");
  // 8 elements and the count, then 140 samples of which 12 are shown.
  EXPECT_EQ(lines[20], "... and 128 more differences");
}

TEST(Compare, AnInputThatIsNoRecordIsNamed) {
  const ScratchDir dir;
  const std::string a = dir.Write("a.bin", ExampleRecord("T7_00103.prf"));
  const CliRun empty = RunXbt({"compare", a, dir.Write("empty.bin", Bytes{})});
  EXPECT_EQ(empty.status, kExitFailed);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(dir.Relative(empty.err), "xbt: empty.bin: empty (incomplete drop)\n");
  const CliRun missing = RunXbt({"compare", dir.Path("missing.bin"), a});
  EXPECT_EQ(missing.status, kExitTrouble);
  // Drops of other sources are not compared: a cruise file of the record.
  ASSERT_EQ(RunXbt({"netcdf", "-o", dir.Path("cruise.nc"), a}).status, kExitOk);
  const CliRun cruise = RunXbt({"compare", a, dir.Path("cruise.nc")});
  EXPECT_EQ(cruise.status, kExitTrouble);
  EXPECT_EQ(dir.Relative(cruise.err),
            "xbt: cruise.nc: a netCDF file, not a record or an MK21 export, which this command "
            "takes\n");
}

}  // namespace
}  // namespace xbt::tools
