#include "converter/run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/converter/converter_testing.h"

namespace xbt {
namespace {

using testing::ScratchDirectory;
namespace fs = std::filesystem;

std::vector<std::string> CommandLine(std::vector<std::string> pairs) {
  pairs.insert(pairs.begin(), "OVRAConverter");
  return pairs;
}

TEST(CommandLine, ExactlyFivePairs) {
  EXPECT_FALSE(ReadCommandLine(CommandLine({"-s", "A", "-w", "B", "-l", "1", "-d", "."})));
  EXPECT_FALSE(ReadCommandLine(CommandLine({"-s", "A", "-w", "B", "-l", "1", "-d", ".", "-y"})));
  EXPECT_FALSE(ReadCommandLine(
      CommandLine({"-s", "A", "-w", "B", "-l", "1", "-d", ".", "-y", "yyyy", "-p"})));
  EXPECT_FALSE(ReadCommandLine({}));
}

TEST(CommandLine, EachOptionInBothCases) {
  for (const bool upper : {false, true}) {
    auto name = [&](const char* lower) {
      std::string text = lower;
      if (upper) text[1] = static_cast<char>(std::toupper(text[1]));
      return text;
    };
    const auto options = ReadCommandLine(CommandLine(
        {name("-s"), "RV Investigator", name("-w"), "VLMJ", name("-l"), "9616888", name("-d"),
         "drops", name("-y"), "yyyy"}));
    ASSERT_TRUE(options);
    EXPECT_EQ(options->Ship, "RV Investigator");
    EXPECT_EQ(options->WMO_ID, "VLMJ");
    EXPECT_EQ(options->Lloyds, "9616888");
    EXPECT_EQ(options->lloyds, 9616888);
    EXPECT_EQ(options->Directory, "drops");
    EXPECT_EQ(options->FourDigits, true);
    EXPECT_EQ(options->ProbeType, 0);
  }
}

TEST(CommandLine, UnknownPairsAreSkippedAndLaterPairsOverride) {
  // "-Yy" is no option: the year format stays undecided.
  auto options = ReadCommandLine(
      CommandLine({"-s", "A", "-Yy", "yyyy", "-s", "B", "--w", "C", "-d", "-w"}));
  ASSERT_TRUE(options);
  EXPECT_EQ(options->Ship, "B");
  EXPECT_EQ(options->WMO_ID, "");
  EXPECT_EQ(options->Directory, "-w");  // a value may begin with "-"
  EXPECT_FALSE(options->FourDigits.has_value());
}

TEST(CommandLine, ProbeInPlaceOfLloyds) {
  const auto options =
      ReadCommandLine(CommandLine({"-s", "A", "-w", "B", "-p", "52", "-d", ".", "-y", "yy"}));
  ASSERT_TRUE(options);
  EXPECT_EQ(options->probe, "52");
  EXPECT_EQ(options->ProbeType, 52);
  EXPECT_EQ(options->lloyds, 0);
  EXPECT_EQ(options->Lloyds, "");
}

TEST(CommandLine, YearFormatAndNumbers) {
  struct Case {
    const char* option;
    const char* value;
    bool fourDigits;
    int number;  // lloyds or ProbeType as read
  };
  const Case cases[] = {
      {"-y", "yyyy", true, 0},         {"-y", "yy", false, 0},
      {"-y", "YYYY", false, 0},        {"-y", "2", false, 0},
      {"-y", "yyyy ", false, 0},       {"-l", "8406193abc", false, 8406193},
      {"-l", " -12", false, -12},      {"-l", "IMO 8406193", false, 0},
      {"-l", "99999999999", false, 0}, {"-p", "52", false, 52},
      {"-p", "T-7", false, 0},         {"-P", "+42", false, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    const auto options = ReadCommandLine(
        CommandLine({"-s", "A", "-w", "B", "-d", ".", "-y", "yy", c.option, c.value}));
    ASSERT_TRUE(options);
    EXPECT_EQ(options->FourDigits, c.fourDigits);
    EXPECT_EQ(std::string(c.option) == "-l" ? options->lloyds : options->ProbeType, c.number);
  }
}

TEST(OutputPath, UpperCasedNameWithBinInTheSameDirectory) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data/Cruise/t5_00012.prf", "/data/Cruise/T5_00012.bin"},
      {"/data/Cruise/T5_00012.Prf", "/data/Cruise/T5_00012.bin"},
      {"/data/Cruise/T5_00012.PRF", "/data/Cruise/T5_00012.bin"},
      {"/data/x.prf.d/drop.prf.prf", "/data/x.prf.d/DROP.bin.bin"},
      {"/data/a b/Drop 7.pRf", "/data/a b/DROP 7.bin"},
      {"relative/.prf", "relative/.bin"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(OutputPathFor(input), fs::path(output));
}

TEST(DirectorySearch, RegularPrfFilesInNameOrderIgnoringCase) {
  ScratchDirectory dir;
  for (const char* name : {"b.prf", "A.PRF", "c.Prf", "notes.txt", "d.prfx", "e.prf.txt", "prf"})
    dir.Write(name, "");
  fs::create_directory(dir / "x.prf");
  fs::create_symlink(dir / "b.prf", dir / "link.prf");
  fs::create_symlink(dir / "gone", dir / "dangling.prf");

  auto find = [](const fs::path& directory) {
    std::vector<std::string> names;
    FindProfileFiles(directory, [&](std::string_view name) { names.emplace_back(name); });
    return names;
  };
  EXPECT_EQ(find(dir.Path()), (std::vector<std::string>{"A.PRF", "b.prf", "c.Prf", "link.prf"}));
  EXPECT_TRUE(find(dir / "missing").empty());
  EXPECT_TRUE(find(dir / "b.prf").empty());
}

TEST(ReadProfileFile, LinesAsTextModeReadsThem) {
  ScratchDirectory dir;
  const fs::path input = dir.Write("drop.prf",
                                   "Probe Type             : T-5\r\n"
                                   "Probe Type             : T-10\r\r\n"
                                   "\r\n"
                                   "Probe Type             : T-4\rX\n"
                                   "Probe Type             : T-6\r");
  std::vector<std::string> logged;
  Mk21Reader reader(RunOptions{}, [&](const std::string& line) { logged.push_back(line); });
  ASSERT_TRUE(ReadProfileFile(input, reader));
  EXPECT_EQ(logged, (std::vector<std::string>{"Probe Type             : T-5",
                                              "Probe Type             : T-10\r",
                                              "Probe Type             : T-4\rX",
                                              "Probe Type             : T-6\r"}));
}

TEST(ReadProfileFile, StartsTheReaderAfreshForEachFile) {
  ScratchDirectory dir;
  const fs::path first = dir.Write("a.prf", "// Data\n0.0 20.5\n");
  const fs::path second = dir.Write("b.prf", "Launch Latitude        : 12.5\n");
  Mk21Reader reader(RunOptions{}, nullptr);
  ASSERT_TRUE(ReadProfileFile(first, reader));
  ASSERT_TRUE(ReadProfileFile(second, reader));
  EXPECT_FALSE(reader.File().inData);
  EXPECT_TRUE(reader.File().fileTemperatures.empty());
  EXPECT_EQ(reader.File().lat, 12.5f);
}

TEST(ReadProfileFile, FailsWhenTheFileCannotBeRead) {
  ScratchDirectory dir;
  fs::create_directory(dir / "x.prf");
  Mk21Reader reader(RunOptions{}, nullptr);
  EXPECT_FALSE(ReadProfileFile(dir / "missing.prf", reader));
  EXPECT_FALSE(ReadProfileFile(dir / "x.prf", reader));  // opens, then fails to read
}

// The run in-process, with the directory given relative to the working one.
TEST(RunConverter, RelativeDirectoryAndNothingOnTheStreams) {
  ScratchDirectory dir;
  fs::create_directory(dir / "drops");
  dir.Write("drops/t7_00001.prf", testing::CompleteDrop(testing::Samples(5)));
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunConverter(
      CommandLine({"-s", "A", "-w", "B", "-l", "1", "-d", "drops", "-y", "yyyy"}), out, err,
      dir.Path());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(fs::file_size(dir / "drops/T7_00001.bin"), testing::RecordLength(5));
}

TEST(RunConverter, WithoutADirectoryNothingIsSearched) {
  ScratchDirectory dir;
  dir.Write("t7_00001.prf", testing::CompleteDrop(testing::Samples(5)));
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunConverter(CommandLine({"-s", "A", "-w", "B", "-l", "1", "-p", "52", "-y", "yy"}),
                         out, err, dir.Path()),
            0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"t7_00001.prf"});
}

TEST(ReadProfileFile, LongLinesAreCutToTheirFirst64KiB) {
  ScratchDirectory dir;
  const std::string label = "Probe Type             : ";
  const std::string longLine = label + std::string(70000 - label.size(), 'X');
  const std::string exact = label + std::string(kMaxLineLength - label.size(), 'Y');
  const std::string shorter = label + std::string(kMaxLineLength - 1 - label.size(), 'Z');
  // What follows the cut is no line of its own: the data marker is not seen.
  const fs::path input = dir.Write(
      "drop.prf", longLine + "// Data\n" + exact + "\r\n" + shorter + "\r\n" + longLine);
  std::vector<std::string> logged;
  Mk21Reader reader(RunOptions{}, [&](const std::string& line) { logged.push_back(line); });
  ASSERT_TRUE(ReadProfileFile(input, reader));
  EXPECT_EQ(logged, (std::vector<std::string>{longLine.substr(0, kMaxLineLength), exact, shorter,
                                              longLine.substr(0, kMaxLineLength)}));
  EXPECT_FALSE(reader.File().inData);
}

// Each sample line is scanned on its own: a line with one number takes
// nothing from the next, also where a read of the file ends inside a line.
TEST(ReadProfileFile, SampleLinesAreScannedOneAtATime) {
  ScratchDirectory dir;
  const std::string data = "// Data\n1.0 20.5\n2.0\n30.0 21.5\n3.0 \r\n22.5 1\n";
  // The line after the padding crosses the first 64 KiB of the file.
  const std::string straddling = "4.0 23.5\n";
  const std::size_t padding = kMaxLineLength - 4 - data.size() - 4;
  const std::string text = "// " + std::string(padding, 'x') + "\n" + data + straddling + "5.0 24.5";
  ASSERT_LT(text.find(straddling), kMaxLineLength);
  ASSERT_GT(text.find(straddling) + straddling.size(), kMaxLineLength);
  const fs::path input = dir.Write("drop.prf", text);
  Mk21Reader reader(RunOptions{}, nullptr);
  ASSERT_TRUE(ReadProfileFile(input, reader));
  EXPECT_EQ(reader.File().fileTemperatures,
            (std::vector<std::optional<float>>{20.5f, 20.5f, 21.5f, 21.5f, 1.0f, 23.5f, 24.5f}));
}

// A file's text already read gives the reader the lines the file gives it:
// lines across the 64 KiB reads, a line cut to 64 KiB, a text of exactly
// 64 KiB and one without a last line end.
TEST(ReadProfileText, GivesTheLinesOfTheFile) {
  const std::string label = "Probe Type             : ";
  const std::string samples = "// Data\n1.0 20.5\r\n2.0\n30.0 21.5\n";
  const std::string longLine = label + std::string(70000, 'X');
  std::string exact = "// Data\n";
  while (exact.size() < kMaxLineLength - 9) exact += "1.0 20.5\n";
  exact.resize(kMaxLineLength - 1, ' ');
  exact += '\n';
  ASSERT_EQ(exact.size(), kMaxLineLength);
  const std::string texts[] = {
      "// " + std::string(kMaxLineLength - 8, 'x') + "\n" + samples + "4.0 23.5\n5.0 24.5",
      longLine + "\n" + label + "T-4\r\n" + samples + longLine,
      exact,
      exact + "9.0 9.5\r",
      "",
  };
  ScratchDirectory dir;
  for (const std::string& text : texts) {
    const fs::path input = dir.Write("drop.prf", text);
    std::vector<std::string> fromFile;
    std::vector<std::string> fromText;
    Mk21Reader fileReader(RunOptions{}, [&](const std::string& line) { fromFile.push_back(line); });
    Mk21Reader textReader(RunOptions{}, [&](const std::string& line) { fromText.push_back(line); });
    ASSERT_TRUE(ReadProfileFile(input, fileReader));
    ReadProfileText(text, textReader);
    EXPECT_EQ(fromText, fromFile);
    EXPECT_EQ(textReader.File().inData, fileReader.File().inData);
    EXPECT_EQ(textReader.File().fileTemperatures, fileReader.File().fileTemperatures);
  }
}

TEST(RunConverter, LogEntryKeepsTheLinesBytes) {
  ScratchDirectory dir;
  const std::string line("Probe Type             : T-5\0tail\x80", 34);
  dir.Write("a.prf", testing::CompleteDrop(testing::Samples(2), line));
  std::ostringstream out;
  std::ostringstream err;
  RunConverter(CommandLine({"-s", "A", "-w", "B", "-l", "1", "-d", ".", "-y", "yyyy"}), out, err,
               dir.Path());
  EXPECT_EQ(testing::ReadText(dir / "Logfile.txt"),
            "Error with the Probe type in file " + (dir / "a.prf").string() + "\n" + line + "\n\n");
}

// A record counts its samples in 16 bits, all ones meaning missing.
TEST(RunConverter, MoreSamplesThanARecordCarriesGiveAnEmptyRecord) {
  ScratchDirectory dir;
  const std::vector<std::string> lines = testing::Samples(static_cast<int>(kMaxSamples) + 1);
  dir.Write("over.prf", testing::CompleteDrop(lines));
  dir.Write("full.prf",
            testing::CompleteDrop(std::vector<std::string>(lines.begin(), lines.end() - 1)));
  std::ostringstream out;
  std::ostringstream err;
  RunConverter(CommandLine({"-s", "A", "-w", "B", "-l", "1", "-d", ".", "-y", "yyyy"}), out, err,
               dir.Path());
  EXPECT_EQ(err.str(), "File has too many samples (" + (dir / "over.prf").string() +
                           ": more than 65534 lines after the data marker)\n");
  EXPECT_EQ(fs::file_size(dir / "OVER.bin"), 0u);
  const auto full = testing::ReadRecord(dir / "FULL.bin");
  ASSERT_EQ(full.size(), testing::RecordLength(65534));
  EXPECT_EQ(testing::Field(full, testing::kReplicationCountBit, 16), 65534u);
}

}  // namespace
}  // namespace xbt
