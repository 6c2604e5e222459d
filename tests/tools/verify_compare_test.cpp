// xbt verify and xbt compare on the converter's records and damaged copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#ifdef XBT_HAVE_ZLIB
#include <zlib.h>
#endif

#include "tests/tools/cli_testing.h"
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

TEST(Compare, SilentForTheSameRecordAndNamesEachDifference) {
  const ScratchDir dir;
  const Bytes good = ExampleRecord("T7_00103.prf");
  const std::string a = dir.Write("a.bin", good);
  const CliRun same = RunXbt({"compare", a, a});
  EXPECT_EQ(same.status, kExitOk);
  EXPECT_EQ(same.out, "");
  EXPECT_EQ(same.err, "");

  // A whole byte of samples 14 and 15 cleared: two samples differ, and the
  // tag no longer matches the bytes (a warning, not a difference).
  Bytes changed = good;
  changed[100] = 0x00;
  const CliRun run = RunXbt({"compare", a, dir.Write("b.bin", changed)});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.out,
            "samples 14: 9.36 m 16.87 C | 9.36 m 16.86 C\n"
            "samples 15: 10.03 m 16.90 C | 10.03 m -3.90 C\n");
  EXPECT_NE(run.err.find("b.bin: warning: unique tag"), std::string::npos);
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
}

}  // namespace
}  // namespace xbt::tools
