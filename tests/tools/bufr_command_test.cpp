// xbt bufr: records as BUFR messages, decoded back with ecCodes and compared
// with the records' values within each element's resolution.
#include <eccodes.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_records.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/drop_records.h"
#include "codec/record_check.h"
#include "tools/record_input.h"

namespace xbt::tools {

namespace {

using testing::ScratchDirectory;
using testing::WriteDrop;

struct HandleDeleter {
  void operator()(codes_handle* handle) const { codes_handle_delete(handle); }
};
using Message = std::unique_ptr<codes_handle, HandleDeleter>;

// Every message of a BUFR file, unpacked.
std::vector<Message> ReadMessages(const std::string& path) {
  std::vector<Message> messages;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return messages;
  int error = 0;
  while (codes_handle* handle = codes_handle_new_from_file(nullptr, file, PRODUCT_BUFR, &error)) {
    EXPECT_EQ(codes_set_long(handle, "unpack", 1), CODES_SUCCESS);
    messages.emplace_back(handle);
  }
  std::fclose(file);
  return messages;
}

long Long(const Message& m, const char* key) {
  long value = 0;
  EXPECT_EQ(codes_get_long(m.get(), key, &value), CODES_SUCCESS) << key;
  return value;
}

double Double(const Message& m, const char* key) {
  double value = 0;
  EXPECT_EQ(codes_get_double(m.get(), key, &value), CODES_SUCCESS) << key;
  return value;
}

std::string Text(const Message& m, const char* key) {
  char text[128] = {};
  std::size_t length = sizeof text;
  EXPECT_EQ(codes_get_string(m.get(), key, text, &length), CODES_SUCCESS) << key;
  return text;
}

std::vector<double> Doubles(const Message& m, const char* key) {
  std::size_t size = 0;
  EXPECT_EQ(codes_get_size(m.get(), key, &size), CODES_SUCCESS) << key;
  std::vector<double> values(size);
  EXPECT_EQ(codes_get_double_array(m.get(), key, values.data(), &size), CODES_SUCCESS) << key;
  return values;
}

// The record's report, read back as the program reads it.
std::unique_ptr<XbtReport> Load(const std::string& path) {
  auto report = std::make_unique<XbtReport>();
  std::ostringstream err;
  std::ostringstream out;
  const Console console{out, err};
  RecordFile file;
  EXPECT_EQ(LoadRecord(path, console, *report, file, DamagedRecord::kShow).status, kExitOk)
      << err.str();
  return report;
}

// The levels of a message: ranks #2 .. #n+1 of depth and temperature, rank
// #1 (the sea-surface part) checked to be missing.
struct Levels {
  std::vector<double> depth;
  std::vector<double> kelvin;
};

Levels LevelsOf(const Message& m) {
  std::vector<double> depth = Doubles(m, "depthBelowWaterSurface");
  std::vector<double> kelvin = Doubles(m, "oceanographicWaterTemperature");
  EXPECT_EQ(depth.size(), kelvin.size());
  EXPECT_EQ(depth.at(0), CODES_MISSING_DOUBLE);
  EXPECT_EQ(kelvin.at(0), CODES_MISSING_DOUBLE);
  EXPECT_EQ(Long(m, "extendedDelayedDescriptorReplicationFactor"),
            static_cast<long>(depth.size()) - 1);
  return {{depth.begin() + 1, depth.end()}, {kelvin.begin() + 1, kelvin.end()}};
}

// Half a unit of the element's last digit, and a little for the float the
// report keeps.
constexpr double kHalfCentimetre = 0.0051;
constexpr double kHalfHundredth = 0.0051;

TEST(Bufr, EveryElementAndSampleOfAFullResolutionRecordDecodes) {
  ScratchDirectory dir;
  const std::string record = WriteDrop(dir / "drop.bin", 1, 600, /*missing=*/250);
  const CliRun run = RunXbt({"bufr", "-o", dir / "out.bufr", record});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");

  const auto report = Load(record);
  const std::vector<Message> messages = ReadMessages(dir / "out.bufr");
  ASSERT_EQ(messages.size(), 1u);
  const Message& m = messages[0];
  EXPECT_EQ(Long(m, "edition"), 4);
  EXPECT_EQ(Long(m, "unexpandedDescriptors"), 315004);
  EXPECT_EQ(Long(m, "bufrHeaderCentre"), 65535);
  EXPECT_EQ(Long(m, "bufrHeaderSubCentre"), 0);
  EXPECT_EQ(Long(m, "dataCategory"), 31);
  EXPECT_EQ(Text(m, "typicalDate"), "20070312");
  EXPECT_EQ(Text(m, "typicalTime"), "143000");

  char tag[9];
  std::snprintf(tag, sizeof tag, "%08X", static_cast<unsigned>(report->GetUniqueTag()));
  EXPECT_EQ(Text(m, "uniqueIdentifierForProfile"), tag);
  EXPECT_EQ(Text(m, "shipOrMobileLandStationIdentifier"), "ABCD1");
  EXPECT_EQ(Text(m, "longStationName"), "TEST SHIP");
  EXPECT_EQ(Long(m, "imoNumber"), 9123456);
  EXPECT_EQ(Long(m, "year"), 2007);
  EXPECT_EQ(Long(m, "month"), 3);
  EXPECT_EQ(Long(m, "day"), 12);
  EXPECT_EQ(Long(m, "hour"), 14);
  EXPECT_EQ(Long(m, "minute"), 30);
  EXPECT_NEAR(Double(m, "latitude"), report->GetLatitude(), 0.000005);
  EXPECT_NEAR(Double(m, "latitude"), -33.51234, 0.000011);  // stored truncated
  EXPECT_NEAR(Double(m, "longitude"), 151.25, 0.000005);
  EXPECT_EQ(Long(m, "instrumentTypeForWaterTemperatureOrSalinityProfileMeasurement"), 52);
  EXPECT_EQ(Long(m, "waterTemperatureProfileRecorderTypes"), 6);
  EXPECT_EQ(Long(m, "indicatorForDigitization"), 0);
  EXPECT_NEAR(Double(m, "windSpeed"), report->windSpeed.GetRaw() / 10.0, 0.05);
  EXPECT_EQ(Long(m, "windDirection"), 270);
  EXPECT_NEAR(Double(m, "airTemperature"), 293.1, 0.005);
  EXPECT_EQ(Long(m, "methodOfCurrentMeasurement"), 1);
  EXPECT_EQ(Long(m, "seaSurfaceCurrentDirection"), 90);
  EXPECT_NEAR(Double(m, "speedOfSeaSurfaceCurrent"), report->currentSpeed.GetRaw() / 100.0, 0.005);
  EXPECT_EQ(Long(m, "totalWaterDepth"), 4000);

  const Levels levels = LevelsOf(m);
  ASSERT_EQ(levels.depth.size(), 600u);
  for (int i = 0; i < 600; ++i) {
    EXPECT_NEAR(levels.depth[i], report->GetSampleDepth(i), kHalfCentimetre) << i;
    if (i == 250) {
      EXPECT_EQ(levels.kelvin[i], CODES_MISSING_DOUBLE) << "the missing sample stays missing";
    } else {
      EXPECT_NEAR(levels.kelvin[i] - 273.15, report->GetSampleTemperature(i), kHalfHundredth) << i;
    }
  }
  // The same levels by rank: #1 is the sea-surface part, the samples follow.
  double surface = 0;
  ASSERT_EQ(codes_get_double(m.get(), "#1#oceanographicWaterTemperature", &surface), CODES_SUCCESS);
  EXPECT_EQ(surface, CODES_MISSING_DOUBLE);
  EXPECT_EQ(Double(m, "#2#depthBelowWaterSurface"), levels.depth[0]);
  EXPECT_EQ(Double(m, "#601#oceanographicWaterTemperature"), levels.kelvin[599]);
  EXPECT_EQ(levels.depth[0], 0.0);
  EXPECT_NEAR(levels.depth[10], 6.691 - 0.00225, kHalfCentimetre);  // one second of fall
}

// A drop with only what a record cannot lack: call sign, date, position,
// probe and samples; no ship name, IMO number, weather or current.
std::string WriteBareDrop(const std::string& path, int count, int day) {
  XbtReport report;
  report.SetCallSign("VNAA");
  report.SetDateTime(testing::Calendar(2011, 7, day, 3, 15));
  report.SetLatitude(12.5);
  report.SetLongitude(-45.25);
  report.SetInstrumentType(52);
  report.SetTypeOfData(1);
  for (int i = 0; i < count; ++i) report.AddTemperature(28.0f - 0.02f * static_cast<float>(i));
  bool ok = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&ok));
  return testing::WriteRecord(report, 1, path);
}

// Records of one level count share a template in a run: each message must
// still be the one the record gives alone, whatever the record before it
// set that it leaves unset (texts, numbers, the type's indicator).
TEST(Bufr, EachMessageOfARunIsTheMessageItsRecordGivesAlone) {
  ScratchDirectory dir;
  const std::vector<std::string> records = {
      WriteDrop(dir / "full.bin", 1, 300),
      WriteBareDrop(dir / "bare.bin", 300, 4),
      WriteDrop(dir / "missing_sample.bin", 1, 300, /*missing=*/20),
      WriteDrop(dir / "points.bin", 3, 300),
      WriteBareDrop(dir / "bare_again.bin", 300, 5),
      WriteDrop(dir / "axbt.bin", 1, 300, -1, /*TSK AXBT*/ 261),
      WriteDrop(dir / "levels.bin", 2, 300),
      WriteBareDrop(dir / "short.bin", 40, 6),
      WriteDrop(dir / "full_again.bin", 1, 300),
  };
  std::vector<std::string> args{"bufr", "-o", dir / "run.bufr"};
  args.insert(args.end(), records.begin(), records.end());
  const CliRun run = RunXbt(args);
  ASSERT_EQ(run.status, kExitFailed) << run.err;  // the AXBT record has no levels
  std::string alone;
  for (const std::string& record : records) {
    RunXbt({"bufr", "-o", dir / "alone.bufr", record});
    alone += testing::ReadFileText(dir / "alone.bufr");
  }
  ASSERT_EQ(ReadMessages(dir / "run.bufr").size(), records.size());
  EXPECT_TRUE(testing::ReadFileText(dir / "run.bufr") == alone)
      << "a message of the run differs from its record's alone";
}

TEST(Bufr, LevelsAndInflectionPointsKeepTheirDepths) {
  ScratchDirectory dir;
  const std::string levelsRecord = WriteDrop(dir / "levels.bin", 2);
  const std::string pointsRecord = WriteDrop(dir / "points.bin", 3);
  const CliRun run = RunXbt({"bufr", "-o", dir / "out.bufr", levelsRecord, pointsRecord});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const std::vector<Message> messages = ReadMessages(dir / "out.bufr");
  ASSERT_EQ(messages.size(), 2u);

  const auto levels = Load(levelsRecord);
  const Levels two = LevelsOf(messages[0]);
  ASSERT_EQ(two.depth.size(), levels->levels.size() / 2);
  ASSERT_GT(two.depth.size(), 10u);
  for (std::size_t k = 0; k < two.depth.size(); ++k) {
    const int metres = 2 * static_cast<int>(k + 1);
    EXPECT_EQ(two.depth[k], metres);
    EXPECT_NEAR(two.kelvin[k] - 273.15, levels->GetLevelTemperature(metres), kHalfHundredth);
  }
  EXPECT_EQ(Long(messages[0], "indicatorForDigitization"), 0);

  const auto points = Load(pointsRecord);
  const Levels three = LevelsOf(messages[1]);
  ASSERT_EQ(three.depth.size(), static_cast<std::size_t>(points->GetInflectionCount()));
  ASSERT_GT(three.depth.size(), 2u);
  for (int k = 0; k < points->GetInflectionCount(); ++k) {
    EXPECT_EQ(three.depth[k], points->GetInflectionPoint(k).depth);
    EXPECT_NEAR(three.kelvin[k] - 273.15, points->GetInflectionPoint(k).temperature,
                kHalfHundredth);
  }
  EXPECT_EQ(Long(messages[1], "indicatorForDigitization"), 1);
}

TEST(Bufr, RecordWithoutAFallRateGetsNoLevelsAndFails) {
  ScratchDirectory dir;
  const std::string axbt = WriteDrop(dir / "axbt.bin", 1, 100, -1, /*TSK AXBT*/ 261);
  const std::string good = WriteDrop(dir / "good.bin", 1, 100);
  const CliRun run = RunXbt({"bufr", "-o", dir / "out.bufr", axbt, good});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.err, "xbt: " + axbt +
                         ": no usable fall rate for instrument type 261 (TSK AXBT): message has "
                         "no levels\n");
  const std::vector<Message> messages = ReadMessages(dir / "out.bufr");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(LevelsOf(messages[0]).depth.size(), 0u);
  EXPECT_EQ(Text(messages[0], "shipOrMobileLandStationIdentifier"), "ABCD1");
  EXPECT_EQ(Long(messages[0], "instrumentTypeForWaterTemperatureOrSalinityProfileMeasurement"),
            261);
  EXPECT_EQ(LevelsOf(messages[1]).depth.size(), 100u);

  // A record whose type of data names no profile form is no record at all.
  const std::string text = testing::ReadFileText(good);
  testing::Bytes untyped(text.begin(), text.end());
  testing::SetField(untyped, testing::kTypeOfDataBit, 3, 5);
  const std::string five = dir.Write("five.bin", std::string(untyped.begin(), untyped.end()));
  const CliRun other = RunXbt({"bufr", "-o", dir / "other.bufr", five});
  EXPECT_EQ(other.status, kExitTrouble);
  EXPECT_EQ(other.err, "xbt: " + five +
                           ": holds no drop: not an XBT record (type of data 5 is not 1, 2 or "
                           "3), an MK21 export, or a netCDF, BUFR or WOD file of a known layout\n" +
                           "xbt: " + (dir / "other.bufr").string() +
                           ": not written: no record could be encoded\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "other.bufr"));
}

TEST(Bufr, CentreAndSubCentreAreTheCallersToChoose) {
  ScratchDirectory dir;
  const std::string record = WriteDrop(dir / "drop.bin", 1, 50);
  ASSERT_EQ(
      RunXbt({"bufr", "--centre", "34", "--subcentre", "7", "-o", dir / "out.bufr", record}).status,
      kExitOk);
  const std::vector<Message> messages = ReadMessages(dir / "out.bufr");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(Long(messages[0], "bufrHeaderCentre"), 34);
  EXPECT_EQ(Long(messages[0], "bufrHeaderSubCentre"), 7);

  const CliRun help = RunXbt({"bufr", "--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_NE(help.out.find("--subcentre"), std::string::npos);

  for (const char* centre : {"65536", "-1", "ecmwf"}) {
    const CliRun run = RunXbt({"bufr", "--centre", centre, "-o", dir / "bad.bufr", record});
    EXPECT_EQ(run.status, kExitTrouble) << centre;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.bufr"));
  }
}

TEST(Bufr, ConvertedExamplesGiveOneMessageEachThatBufrDumpReads) {
  ScratchDirectory dir;
  const std::vector<std::string> records = testing::ConvertExamples(dir);
  ASSERT_EQ(records.size(), 4u);
  std::vector<std::string> args{"bufr", "-o", dir / "examples.bufr"};
  args.insert(args.end(), records.begin(), records.end());
  const CliRun run = RunXbt(args);
  const std::vector<Message> messages = ReadMessages(dir / "examples.bufr");
  ASSERT_EQ(messages.size(), records.size());
  // The T-5 example's probe line maps to no instrument code, so its record
  // has no fall rate: its message has no levels and the run fails.
  int withoutFallRate = 0;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const auto report = Load(records[k]);
    const bool usable = report->GetProfileMaxDepth() != -1;
    withoutFallRate += usable ? 0 : 1;
    EXPECT_EQ(LevelsOf(messages[k]).depth.size(),
              usable ? static_cast<std::size_t>(report->GetSampleCount()) : 0u)
        << records[k];
  }
  EXPECT_EQ(withoutFallRate, 1);
  EXPECT_EQ(run.status, kExitFailed);

  if (std::system("command -v bufr_dump >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "bufr_dump is not installed";
  const std::string dump = "bufr_dump -p '" + (dir / "examples.bufr").string() + "' >'" +
                           (dir / "dump.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(dump.c_str()), 0) << testing::ReadFileText(dir / "dump.txt");
  EXPECT_NE(
      testing::ReadFileText(dir / "dump.txt").find("shipOrMobileLandStationIdentifier=\"ABCD1\""),
      std::string::npos);
}

TEST(Bufr, BadInputsAreNamedAndLeftOut) {
  ScratchDirectory dir;
  const std::string good = WriteDrop(dir / "good.bin", 1, 50);
  const std::string whole = testing::ReadFileText(good);
  struct Case {
    const char* name;
    std::string path;
    int status;
    std::string reason;
  } cases[] = {
      {"empty", dir.Write("empty.bin", ""), kExitFailed, "empty (incomplete drop)"},
      {"cut", dir.Write("cut.bin", whole.substr(0, whole.size() - 2)), kExitTrouble,
       "holds no drop: not an XBT record (151 bytes, but a record of type 1 with 50 samples has "
       "153), an MK21 export, or a netCDF, BUFR or WOD file of a known layout"},
      {"too long", dir.Write("long.bin", std::string(kMaxRecordBytes + 1, '\xFF')), kExitTrouble,
       "holds no drop: not an XBT record (more than 213066 bytes, longer than the longest "
       "record), an MK21 export, or a netCDF, BUFR or WOD file of a known layout"},
      {"absent", dir / "absent.bin", kExitTrouble, "No such file or directory"},
      {"directory", dir.Path().string(), kExitTrouble, "Is a directory"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunXbt({"bufr", "-o", dir / "out.bufr", c.path, good});
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.err, "xbt: " + c.path + ": " + c.reason + "\n") << c.name;
    EXPECT_EQ(ReadMessages(dir / "out.bufr").size(), 1u) << c.name;
  }
}

TEST(Bufr, OutputIsWrittenWholeAndNeverOverAnInput) {
  ScratchDirectory dir;
  const std::string good = WriteDrop(dir / "good.bin", 1, 50);
  const std::string bytes = testing::ReadFileText(good);

  // The output named as an input, also through another path: refused.
  for (const std::string& output : {good, (dir.Path() / "." / "good.bin").string()}) {
    const CliRun run = RunXbt({"bufr", "-o", output, good});
    EXPECT_EQ(run.status, kExitTrouble);
    EXPECT_EQ(run.err, "xbt: " + output + ": is the input " + good + ", not written over\n");
    EXPECT_EQ(testing::ReadFileText(good), bytes);
  }

  // An earlier output is replaced whole, and no temporary file stays behind.
  const std::string out = dir.Write("out.bufr", "an earlier file");
  ASSERT_EQ(RunXbt({"bufr", "-o", out, good}).status, kExitOk);
  EXPECT_EQ(ReadMessages(out).size(), 1u);
  EXPECT_EQ(testing::ReadFileText(out).substr(0, 4), "BUFR");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"good.bin", "out.bufr"}));

  // When no record can be encoded, the earlier output stays as it was.
  const std::string earlier = testing::ReadFileText(out);
  const CliRun none = RunXbt({"bufr", "-o", out, dir.Write("empty.bin", "")});
  EXPECT_EQ(none.status, kExitFailed);
  EXPECT_NE(none.err.find("xbt: " + out + ": not written: no record could be encoded"),
            std::string::npos);
  EXPECT_EQ(testing::ReadFileText(out), earlier);

  // An output that cannot be created: trouble, nothing left behind.
  const CliRun lost = RunXbt({"bufr", "-o", dir / "no/such/dir/out.bufr", good});
  EXPECT_EQ(lost.status, kExitTrouble);
  EXPECT_EQ(lost.err,
            "xbt: " + (dir / "no/such/dir/out.bufr").string() + ": No such file or directory\n");
}

// A damaged record is not passed on, unless forced; the other records are.
TEST(Bufr, ADamagedRecordIsRefusedUnlessForced) {
  ScratchDirectory dir;
  const std::string good = WriteDrop(dir / "good.bin", 1, 50);
  const std::string text = testing::ReadFileText(good);
  testing::Bytes flipped(text.begin(), text.end());
  flipped[100] ^= 0x10;  // inside a sample
  const std::string damaged = dir.Write("damaged.bin", std::string(flipped.begin(), flipped.end()));
  const CliRun refused = RunXbt({"bufr", "-o", dir / "out.bufr", damaged, good});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_TRUE(refused.err.starts_with("xbt: " + damaged +
                                      ": damaged record, not passed on (--force passes it on): "
                                      "unique tag "))
      << refused.err;
  EXPECT_EQ(ReadMessages(dir / "out.bufr").size(), 1u);

  const CliRun forced = RunXbt({"bufr", "--force", "-o", dir / "out.bufr", damaged, good});
  EXPECT_EQ(forced.status, kExitOk);
  EXPECT_TRUE(forced.err.starts_with("xbt: " + damaged + ": warning: damaged record passed on"))
      << forced.err;
  EXPECT_EQ(ReadMessages(dir / "out.bufr").size(), 2u);
}

// 0 is no IMO number: the message leaves the element missing.
TEST(Bufr, ImoNumberZeroIsMissing) {
  ScratchDirectory dir;
  XbtReport report;
  testing::FillDrop(report, 20);
  report.SetImoNumber(0);
  bool ok = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&ok));
  const std::string record = testing::WriteRecord(report, 1, dir / "none.bin");
  ASSERT_EQ(RunXbt({"bufr", "-o", dir / "out.bufr", record}).status, kExitOk);
  const std::vector<Message> messages = ReadMessages(dir / "out.bufr");
  ASSERT_EQ(messages.size(), 1u);
  int error = 0;
  EXPECT_EQ(codes_is_missing(messages[0].get(), "imoNumber", &error), 1);
  EXPECT_EQ(error, CODES_SUCCESS);
}

// An output that is a link or a FIFO is refused and left as it is.
TEST(Bufr, AndPlotNeverWriteThroughALinkOrIntoAFifo) {
  ScratchDirectory dir;
  const std::string good = WriteDrop(dir / "good.bin", 1, 50);
  const std::string target = dir.Write("target.txt", "untouched");
  std::filesystem::create_symlink(target, dir / "link.out");
  ASSERT_EQ(mkfifo((dir / "fifo.out").c_str(), 0600), 0);
  for (const char* command : {"bufr", "plot"}) {
    for (const char* name : {"link.out", "fifo.out"}) {
      const CliRun run = RunXbt({command, "-o", dir / name, good});
      EXPECT_EQ(run.status, kExitTrouble) << command << " " << name;
      EXPECT_EQ(run.err, "xbt: " + (dir / name).string() + ": not a regular file\n");
    }
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.out"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "link.out"), target);
  EXPECT_EQ(testing::ReadFileText(target), "untouched");
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.out"));
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"fifo.out", "good.bin", "link.out", "target.txt"}));
}

}  // namespace
}  // namespace xbt::tools
