// xbt convert: the converter's records for the same values, exit statuses,
// the output directory, and parallel runs equal to serial ones.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "tests/converter/converter_testing.h"
#include "converter/report_stage.h"
#include "tests/tools/cli_testing.h"
#include "tools/progress_bar.h"

namespace xbt::tools {
namespace {

using xbt::testing::CompleteDrop;
using xbt::testing::ReadRecord;
using xbt::testing::ReadText;
using xbt::testing::RecordLength;
using xbt::testing::Samples;
using xbt::testing::ScratchDirectory;
namespace fs = std::filesystem;

std::vector<std::string> Convert(std::vector<std::string> args) {
  args.insert(args.begin(), "convert");
  return args;
}

void CopyExamples(const fs::path& to) {
  for (const auto& entry : fs::directory_iterator(XBT_EXAMPLES_DIR))
    if (entry.path().extension() == ".prf") fs::copy_file(entry.path(), to / entry.path().filename());
}

// OVRAConverter takes five option pairs; xbt convert names the same values.
// Its T-5 drop is converted with -p 11, which xbt convert maps by itself.
TEST(Convert, SameRecordsAsTheConverterOnTheExamples) {
  struct Case {
    std::vector<std::string> converter;
    std::vector<std::string> convert;
  };
  const Case cases[] = {
      {{"-w", "VLMJ", "-l", "9616888", "-y", "yyyy", "-p", "11"},
       {"--call-sign", "VLMJ", "--imo", "9616888", "--year-format", "yyyy"}},
      {{"-s", "RV INVESTIGATOR", "-w", "VLMJ", "-p", "11", "-y", "yyyy"},
       {"--ship", "RV INVESTIGATOR", "--call-sign", "VLMJ", "--year-format", "yyyy"}},
  };
  for (const Case& c : cases) {
    ScratchDirectory converter;
    ScratchDirectory convert;
    CopyExamples(converter.Path());
    CopyExamples(convert.Path());
    std::vector<std::string> args = c.converter;
    args.insert(args.end(), {"-d", converter.Path().string()});
    ASSERT_EQ(xbt::testing::RunExecutable(args, converter.Path()).status, 0);
    std::vector<std::string> xbtArgs = c.convert;
    xbtArgs.push_back(convert.Path().string());
    const CliRun run = RunXbt(Convert(xbtArgs));
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "converted 4, empty 0, failed 0\n");
    EXPECT_EQ(run.err, "");
    for (const char* name : {"DB_00101.bin", "T5_00104.bin", "T7_00102.bin", "T7_00103.bin"}) {
      const auto expected = ReadRecord(converter / name);
      EXPECT_GT(expected.size(), 0u) << name;
      EXPECT_EQ(ReadRecord(convert / name), expected) << name;
    }
    EXPECT_FALSE(fs::exists(convert / "Logfile.txt"));  // every probe name is known
  }
}

// --qc sets the data quality element from the profile flag, through its
// code table, and nothing else: the samples stay as read, the tag covers the
// record as written. Without --qc the records are the converter's. A drop
// whose wire broke below good samples is good to the break; one that reads
// the clamp from its first sample below the surface layer is unfit.
TEST(Convert, QcSetsTheDataQualityAndWithoutItTheRecordsAreTheConverters) {
  ScratchDirectory inputs;
  std::vector<std::string> clamped = Samples(600);
  for (int i = 0; i < 200; ++i) clamped.push_back(std::to_string(390.0 + i) + " 35.50");
  std::ofstream(inputs / "CLEAN.prf") << CompleteDrop(Samples(600));
  std::vector<std::string> dead;
  for (int i = 0; i < 600; ++i) dead.push_back(std::to_string(0.65 * i) + " 35.50");
  std::ofstream(inputs / "CLAMP.prf") << CompleteDrop(clamped);
  std::ofstream(inputs / "DEAD.prf") << CompleteDrop(dead);
  ScratchDirectory converter, plain, checked;
  for (const char* name : {"CLEAN.prf", "CLAMP.prf", "DEAD.prf"})
    fs::copy_file(inputs / name, converter / name);
  ASSERT_EQ(xbt::testing::RunExecutable({"-w", "ABCD1", "-l", "9123456", "-y", "yyyy", "-p", "52", "-d",
                                         converter.Path().string()},
                                        converter.Path())
                .status,
            0);
  const std::vector<std::string> common = {"--call-sign", "ABCD1", "--imo", "9123456",
                                           "--year-format", "yyyy", inputs.Path().string(),
                                           "--output-dir"};
  std::vector<std::string> args = common;
  args.push_back(plain.Path().string());
  ASSERT_EQ(RunXbt(Convert(args)).status, kExitOk);
  args = common;
  args.insert(args.end(), {checked.Path().string(), "--qc"});
  ASSERT_EQ(RunXbt(Convert(args)).status, kExitOk);

  const XbtReport table;
  const struct {
    const char* name;
    int quality;
  } cases[] = {{"CLEAN.bin", 0}, {"CLAMP.bin", 0}, {"DEAD.bin", 3}};
  for (const auto& c : cases) {
    const std::string written = (checked / c.name).string();
    EXPECT_EQ(ReadRecord(plain / c.name), ReadRecord(converter / c.name)) << c.name;
    EXPECT_NE(ReadRecord(checked / c.name), ReadRecord(plain / c.name)) << c.name;
    const CliRun dump = RunXbt({"dump", "--json", written});
    ASSERT_EQ(dump.status, kExitOk) << dump.err;
    const nlohmann::json document = nlohmann::json::parse(dump.out);
    EXPECT_EQ(document["dataQuality"]["code"], c.quality) << c.name;
    EXPECT_EQ(document["dataQuality"]["meaning"], table.GetDataQualityEntry(c.quality).text);
    EXPECT_EQ(document["tagValid"], true) << c.name;
    EXPECT_EQ(RunXbt({"verify", written}).status, kExitOk) << c.name;
    const CliRun asRead = RunXbt({"profile", (plain / c.name).string()});
    EXPECT_EQ(RunXbt({"profile", written}).out, asRead.out) << c.name;
    EXPECT_NE(asRead.out, "");
  }
}

// The code each IODE profile flag gives: 1 to 4 in order, 9 (no sample at
// all) unfit for use, 0 and anything else no code.
TEST(Convert, DataQualityOfEachProfileFlag) {
  const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {9, 3}, {0, -1}, {5, -1}};
  for (const auto& [flag, quality] : cases) EXPECT_EQ(DataQualityOfFlag(flag), quality) << flag;
}

TEST(Convert, ExitStatuses) {
  ScratchDirectory dir;
  dir.Write("good.prf", CompleteDrop(Samples(3)));
  std::string noMarker = CompleteDrop(Samples(3));
  noMarker.erase(noMarker.find("// Data\n"), 8);
  dir.Write("nomarker.prf", noMarker);
  ASSERT_EQ(::mkfifo((dir / "fifo.prf").c_str(), 0666), 0);
  fs::create_directory(dir / "blocked");
  dir.Write("blocked/b.prf", CompleteDrop(Samples(2)));
  fs::create_directory(dir / "blocked/B.bin");
  const std::string good = (dir / "good.prf").string();
  const std::string call = "--call-sign=VNAA";
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{call, good}, kExitOk},
      {{call, good, (dir / "nomarker.prf").string()}, kExitFailed},   // an empty record
      {{call, (dir / "blocked").string()}, kExitFailed},              // output in the way
      {{call, good, (dir / "missing.prf").string()}, kExitTrouble},   // no such input
      {{call, good, (dir / "fifo.prf").string()}, kExitTrouble},      // input not a file
      {{call}, kExitTrouble},                                         // no input
      {{good}, kExitTrouble},                                         // no call sign
      {{call, "--year-format", "yyy", good}, kExitTrouble},
      {{call, "--probe", "T-9", good}, kExitTrouble},
      {{call, "--jobs", "0", good}, kExitTrouble},
      {{call, "--output-dir", (dir / "missing").string(), good}, kExitTrouble},
  };
  for (const Case& c : cases) {
    const CliRun run = RunXbt(Convert(c.args));
    EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.err;
  }
  const CliRun mixed = RunXbt(Convert({call, good, (dir / "missing.prf").string(),
                                       (dir / "fifo.prf").string(), (dir / "nomarker.prf").string()}));
  EXPECT_EQ(mixed.out, "converted 1, empty 1, failed 2\n");
  EXPECT_EQ(mixed.err, "xbt: " + (dir / "missing.prf").string() +
                           ": No such file or directory\n"
                           "xbt: " + (dir / "fifo.prf").string() + ": File could not be read 22 (" +
                           (dir / "fifo.prf").string() + ": a FIFO, not a regular file)\n");
}

TEST(Convert, VerboseLinesAndTheOutputDirectory) {
  ScratchDirectory in;
  ScratchDirectory out;
  in.Write("a.prf", CompleteDrop(Samples(3), "Probe Type             : XBT-99"));
  std::string noPosition = CompleteDrop(Samples(2));
  noPosition.erase(noPosition.find("Launch Latitude"), 31);
  in.Write("b.prf", noPosition);
  std::string noDate = CompleteDrop(Samples(2));
  noDate.erase(noDate.find("Launch Date"), 34);
  in.Write("c.prf", noDate);
  in.Write("d.prf", CompleteDrop(Samples(2)));
  in.Write("D.PRF", CompleteDrop(Samples(2)));
  const CliRun run = RunXbt(Convert({"--call-sign", "VNAA", "--verbose", "--output-dir",
                                     out.Path().string(), in.Path().string()}));
  const std::string i = in.Path().string() + "/";
  const std::string o = out.Path().string() + "/";
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.out, i + "D.PRF: written " + o + "D.bin, 2 samples\n" +
                         i + "a.prf: written " + o + "A.bin, 3 samples\n" +
                         i + "b.prf: empty " + o + "B.bin, no position\n" +
                         i + "c.prf: empty " + o + "C.bin, no date\n" +
                         i + "d.prf: failed, File not converted (" + i + "d.prf: same output " +
                         o + "D.bin as " + i + "D.PRF)\n"
                         "converted 2, empty 2, failed 1\n");
  EXPECT_EQ(ReadText(out / "Logfile.txt"), "Error with the Probe type in file " + i +
                                               "a.prf\nProbe Type             : XBT-99\n\n");
  EXPECT_EQ(fs::file_size(out / "A.bin"), RecordLength(3));
  EXPECT_EQ(in.Names(), (std::vector<std::string>{"D.PRF", "a.prf", "b.prf", "c.prf", "d.prf"}));
}

// An input named twice, through its directory or by itself, is converted
// once; inputs of several directories meet in the output directory.
TEST(Convert, EachInputOnceAndDirectoriesMeetingInTheOutputDirectory) {
  ScratchDirectory in1;
  ScratchDirectory in2;
  ScratchDirectory out;
  in1.Write("a.prf", CompleteDrop(Samples(3)));
  in1.Write("b.prf", CompleteDrop(Samples(2)));
  in2.Write("a.prf", CompleteDrop(Samples(4)));
  const std::string i1 = in1.Path().string() + "/";
  const std::string i2 = in2.Path().string() + "/";
  const std::string o = out.Path().string() + "/";
  const CliRun run = RunXbt(Convert({"--call-sign", "VNAA", "--verbose", "--output-dir",
                                     out.Path().string(), in1.Path().string(), i1 + "a.prf", i2,
                                     i1 + "./b.prf", i1}));
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.out, i1 + "a.prf: written " + o + "A.bin, 3 samples\n" +
                         i1 + "b.prf: written " + o + "B.bin, 2 samples\n" +
                         i2 + "a.prf: failed, File not converted (" + i2 + "a.prf: same output " +
                         o + "A.bin as " + i1 + "a.prf)\n"
                         "converted 2, empty 0, failed 1\n");
  EXPECT_EQ(fs::file_size(out / "A.bin"), RecordLength(3));
}

// A file of more lines than a record carries gives an empty record, and
// says why; a name without ".prf" gets ".bin" rather than being written over.
TEST(Convert, TooManySamplesAndANameWithoutPrf) {
  ScratchDirectory dir;
  dir.Write("over.prf", CompleteDrop(Samples(65535)));
  dir.Write("DROP1", CompleteDrop(Samples(3)));
  dir.Write("drop2", CompleteDrop(Samples(3)));
  const std::string d = dir.Path().string() + "/";
  const CliRun run = RunXbt(
      Convert({"--call-sign", "VNAA", "--verbose", d + "over.prf", d + "DROP1", d + "drop2"}));
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.out, d + "over.prf: empty " + d + "OVER.bin, too many samples\n" + d +
                         "DROP1: written " + d + "DROP1.bin, 3 samples\n" + d +
                         "drop2: written " + d + "DROP2.bin, 3 samples\n"
                         "converted 2, empty 1, failed 0\n");
  EXPECT_EQ(fs::file_size(dir / "DROP1.bin"), RecordLength(3));
  EXPECT_EQ(fs::file_size(dir / "DROP2.bin"), RecordLength(3));
  EXPECT_EQ(ReadText(dir / "DROP1"), CompleteDrop(Samples(3)));
}

// 16 files: more than the window of jobs read ahead of the writing with
// two jobs, as many as it holds with four.
TEST(Convert, ParallelRunEqualsSerialRun) {
  ScratchDirectory serial;
  const char* probes[] = {"T-5", "XBT-7", "Deep Blue", "T-99"};
  std::vector<std::pair<std::string, std::string>> drops;
  for (int k = 0; k < 16; ++k) {
    const std::string name = "drop_" + std::to_string(10 + k) + ".prf";
    drops.emplace_back(name, CompleteDrop(Samples(30 + 17 * k),
                                          std::string("Probe Type             : ") + probes[k % 4]));
    serial.Write(drops.back().first, drops.back().second);
  }
  const CliRun one = RunXbt(Convert({"--call-sign", "VNAA", "--verbose", serial.Path().string()}));
  EXPECT_EQ(one.status, kExitOk);
  EXPECT_NE(ReadText(serial / "Logfile.txt"), "");
  for (const char* jobs : {"2", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    ScratchDirectory parallel;
    for (const auto& [name, text] : drops) parallel.Write(name, text);
    const CliRun run = RunXbt(
        Convert({"--call-sign", "VNAA", "--verbose", "--jobs", jobs, parallel.Path().string()}));
    EXPECT_EQ(run.status, kExitOk);
    auto inSerial = [&](std::string text) {
      const std::string from = parallel.Path().string();
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), serial.Path().string());
      return text;
    };
    EXPECT_EQ(inSerial(run.out), one.out);
    EXPECT_EQ(inSerial(ReadText(parallel / "Logfile.txt")), ReadText(serial / "Logfile.txt"));
    EXPECT_EQ(parallel.Names(), serial.Names());
    for (const std::string& name : serial.Names()) {
      if (!name.ends_with(".bin")) continue;
      EXPECT_EQ(ReadRecord(parallel / name), ReadRecord(serial / name)) << name;
    }
  }
}

// Converting a directory again leaves each record that comes out the same
// where it is (the same file), says and logs what the first run did, and
// replaces a record whose drop changed.
TEST(Convert, ARunAgainLeavesUnchangedRecordsInPlace) {
  ScratchDirectory dir;
  dir.Write("a.prf", CompleteDrop(Samples(20), "Probe Type             : T-99"));
  dir.Write("b.prf", CompleteDrop(Samples(30)));
  const std::vector<std::string> args =
      Convert({"--call-sign", "VNAA", "--verbose", dir.Path().string()});
  const CliRun first = RunXbt(args);
  ASSERT_EQ(first.status, kExitOk) << first.err;
  const std::string log = ReadText(dir / "Logfile.txt");
  const fs::path a = dir / "A.bin";
  const fs::path b = dir / "B.bin";
  struct stat aBefore {};
  struct stat bBefore {};
  ASSERT_EQ(::stat(a.c_str(), &aBefore), 0);
  ASSERT_EQ(::stat(b.c_str(), &bBefore), 0);
  const auto aRecord = ReadRecord(a);

  dir.Write("b.prf", CompleteDrop(Samples(31)));
  const CliRun again = RunXbt(args);
  EXPECT_EQ(again.status, kExitOk);
  EXPECT_EQ(again.out.substr(0, again.out.find('\n')), first.out.substr(0, first.out.find('\n')));
  EXPECT_EQ(ReadText(dir / "Logfile.txt"), log + log);
  struct stat aAfter {};
  struct stat bAfter {};
  ASSERT_EQ(::stat(a.c_str(), &aAfter), 0);
  ASSERT_EQ(::stat(b.c_str(), &bAfter), 0);
  EXPECT_EQ(aAfter.st_ino, aBefore.st_ino);
  EXPECT_EQ(ReadRecord(a), aRecord);
  EXPECT_NE(bAfter.st_ino, bBefore.st_ino);
  EXPECT_EQ(fs::file_size(b), RecordLength(31));
}

TEST(ProgressBar, OnlyOnATerminalAndOnlyOnceTheRunIsLong) {
  std::ostringstream out;
  std::ostringstream err;
  Console pipe{out, err, false};
  ProgressBar piped(pipe, 4, std::chrono::milliseconds(0));
  piped.Update(4);
  EXPECT_EQ(err.str(), "");

  Console terminal{out, err, true};
  ProgressBar notYet(terminal, 4, std::chrono::hours(1));
  notYet.Update(4);
  EXPECT_EQ(err.str(), "");

  ProgressBar bar(terminal, 4, std::chrono::milliseconds(0));
  bar.Update(1);
  bar.Update(4);  // the last is always drawn
  const std::string drawn = "[#######.......................] 1/4\r[##############################] 4/4";
  EXPECT_EQ(err.str(), "\r" + drawn);
  bar.Clear();
  EXPECT_EQ(err.str(), "\r" + drawn + "\r" + std::string(36, ' ') + "\r");
}

}  // namespace
}  // namespace xbt::tools
