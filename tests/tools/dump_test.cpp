// xbt dump and xbt profile: golden text, JSON read back field by field, and
// inputs that are no record.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/codec/record_testing.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/record_files.h"
#include "tools/report_view.h"

namespace xbt::tools {
namespace {

using nlohmann::json;

// Every header and report element set, three samples (the last one out of
// range) and a tag that is not the record's own, unless `tagged`.
Bytes EveryElementRecord(bool tagged = false) {
  auto report = std::make_unique<XbtReport>();
  testing::FillEveryElement(*report);
  bool ok = false;
  report->SetTypeOfData(1);
  if (tagged) report->SetUniqueTag(report->ComputeUniqueTag(&ok));
  return CopyRecord(report->Pack(1));
}

json ParseLine(const std::string& line) { return json::parse(line); }

TEST(Dump, GoldenTextOfAnExampleDropAndOfEveryElement) {
  const ScratchDir dir;
  const std::string drop = dir.Write("T7_00103.bin", ExampleRecord("T7_00103.prf"));
  const std::string every = dir.Write("every.bin", EveryElementRecord());
  const CliRun run = RunXbt({"dump", drop, every});
  // The every-element record's tag is not the CRC of its bytes: it is shown,
  // damaged, and fails the run.
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_NE(run.err.find("every.bin: warning: damaged record: unique tag 305419896"),
            std::string::npos)
      << run.err;
  ExpectGolden(dir.Relative(run.out), "tools/golden/dump.txt");
}

TEST(Dump, JsonHoldsEveryElementInPhysicalUnits) {
  const ScratchDir dir;
  const std::string every = dir.Write("every.bin", EveryElementRecord());
  const CliRun run = RunXbt({"dump", "--json", every});
  ASSERT_EQ(run.status, kExitFailed) << run.err;  // damaged: its tag is not its own
  ASSERT_EQ(run.out.back(), '\n');
  const json j = ParseLine(run.out);
  EXPECT_EQ(j["file"], every);
  EXPECT_EQ(j["tagValid"], false);
  EXPECT_EQ(j["callSign"], "KXYZ9");
  EXPECT_EQ(j["inmarsatSubCategory"], 37);
  EXPECT_EQ(j["reportSubCategory"], 1);
  EXPECT_EQ(j["latitude"], -33.5);
  EXPECT_EQ(j["longitude"], 151.25);
  EXPECT_EQ(j["obsYear"], 2007);
  EXPECT_EQ(j["obsMonth"], 3);
  EXPECT_EQ(j["obsDay"], 12);
  EXPECT_EQ(j["obsHour"], 14);
  EXPECT_EQ(j["obsMinute"], 30);
  EXPECT_EQ(j["shipName"], "EXAMPLE STAR");
  EXPECT_EQ(j["imoNumber"], 9214745);
  EXPECT_EQ(j["uniqueTag"], 305419896u);
  EXPECT_EQ(j["uniqueTagHex"], "0x12345678");
  EXPECT_EQ(j["softwareVersion"], 123);
  EXPECT_EQ(j["probeSerialNumber"], 654321);
  EXPECT_EQ(j["typeOfData"], (json{{"code", 1}, {"meaning", "Full Resolution"}}));
  EXPECT_EQ(j["dataQuality"], (json{{"code", 2}, {"meaning", "Data Highly Suspect"}}));
  EXPECT_EQ(j["instrumentType"]["code"], 52);
  EXPECT_EQ(j["instrumentType"]["meaning"], "Sippican Deep Blue");
  EXPECT_EQ(j["instrumentType"]["fallRateA_m_s"], 6.691);
  EXPECT_EQ(j["instrumentType"]["fallRateB_mm_s2"], -2.25);
  EXPECT_EQ(j["instrumentType"]["maxDepth_m"], 760);
  EXPECT_EQ(j["recorderType"], (json{{"code", 6}, {"meaning", "Sippican MK-21"}}));
  EXPECT_EQ(j["windInstrumentType"]["code"], 3);
  EXPECT_EQ(j["windDirection"], 270);
  EXPECT_EQ(j["windSpeed"], 13.1);              // 25.5 knots in tenths of m/s
  EXPECT_EQ(j["dryBulbTemperature"], 293.1);    // 20.0 C in tenths of a kelvin
  EXPECT_EQ(j["currentMethod"]["code"], 3);
  EXPECT_EQ(j["currentDirection"], 90);
  EXPECT_EQ(j["currentSpeed"], 5.14);           // 10 knots in hundredths of m/s
  EXPECT_EQ(j["totalWaterDepth"], 4321);
  EXPECT_EQ(j["replicationFactor"], 1);
  EXPECT_EQ(j["replicationCount"], 3);
  EXPECT_FALSE(j.contains("shipHeading"));  // only in records of sub-category 2
  // Whole numbers are written as integers, never as 2007.0.
  for (const char* key : {"obsYear", "obsMonth", "obsDay", "obsHour", "obsMinute", "imoNumber",
                          "uniqueTag", "softwareVersion", "probeSerialNumber", "windDirection",
                          "currentDirection", "totalWaterDepth", "replicationCount"})
    EXPECT_TRUE(j[key].is_number_integer()) << key << ": " << j[key].dump();
  EXPECT_NE(run.out.find("\"obsYear\":2007,"), std::string::npos);
  // Every physical value states its unit, the catalogue's.
  EXPECT_EQ(j["units"], (json{{"latitude", "DEGREES"},
                              {"longitude", "DEGREES"},
                              {"windDirection", "DEGREES TRUE"},
                              {"windSpeed", "METERS/SEC"},
                              {"dryBulbTemperature", "DEGREES KELVIN"},
                              {"currentDirection", "DEGREES TRUE"},
                              {"currentSpeed", "METERS/SEC"},
                              {"totalWaterDepth", "METERS"}}));
  const json& profile = j["profile"];
  EXPECT_EQ(profile["type"], 1);
  EXPECT_EQ(profile["depth_m"], (json{0.0, 0.67, 1.34}));
  // -1.234 was stored as the nearest hundredth; 36.95 is out of range.
  EXPECT_EQ(profile["temperature_c"], (json{18.25, -1.23, nullptr}));
}

TEST(Dump, JsonProfilesOfLevelsAndPointsAndWithoutFallRate) {
  const ScratchDir dir;
  auto report = std::make_unique<XbtReport>();
  testing::SetCompleteHeader(*report);
  for (float t : {20.0f, 19.5f, 19.0f, 18.5f, 18.25f}) report->AddLevel(t);
  const std::string levels = dir.Write("levels.bin", CopyRecord(report->Pack(2)));
  report->inflections = {{2, 21.5f}, {48, 20.75f}, {105, -1.25f}};
  const std::string points = dir.Write("points.bin", CopyRecord(report->Pack(3)));
  report->SetInstrumentType(261);  // TSK AXBT: no fall-rate equation
  report->AddTemperature(10.0f);
  const std::string axbt = dir.Write("axbt.bin", CopyRecord(report->Pack(1)));

  const CliRun run = RunXbt({"dump", "--json", levels, points, axbt});
  ASSERT_EQ(run.status, kExitFailed) << run.err;  // the AXBT record is untagged: damaged
  std::vector<json> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(ParseLine(line));
  ASSERT_EQ(lines.size(), 3u);  // JSON Lines: one object per file
  EXPECT_EQ(lines[0]["tagValid"], nullptr);
  EXPECT_EQ(lines[0]["profile"], (json{{"type", 2},
                                       {"depth_m", {2.0, 4.0}},
                                       {"temperature_c", {19.5, 18.5}}}));
  // A point below 0 C comes back as it was given.
  EXPECT_EQ(lines[1]["profile"], (json{{"type", 3},
                                       {"depth_m", {2.0, 48.0, 105.0}},
                                       {"temperature_c", {21.5, 20.75, -1.25}}}));
  EXPECT_EQ(lines[2]["instrumentType"]["fallRateA_m_s"], nullptr);
  EXPECT_EQ(lines[2]["profile"]["depth_m"], json::array({nullptr}));
  EXPECT_EQ(lines[2]["profile"]["temperature_c"], json::array({10.0}));
}

TEST(Dump, FilesThatAreNoRecordAreNamedAndLeftOut) {
  const ScratchDir dir;
  const Bytes good = ExampleRecord("T7_00103.prf");
  Bytes cut(good.begin(), good.end() - 1);
  Bytes random(500);
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(i * 151 + 7);
  mkfifo(dir.Path("fifo.bin").c_str(), 0600);
  std::filesystem::create_directory(dir.Path("directory.bin"));
  struct Case {
    std::string file;
    int status;
    std::string reason;
  };
  const std::string unknown =
      ", an MK21 export, or a netCDF, BUFR or WOD file of a known layout";
  const std::vector<Case> cases = {
      {dir.Write("empty.bin", Bytes{}), kExitFailed, "empty (incomplete drop)"},
      {dir.Write("empty.edf", Bytes{}), kExitTrouble, "empty: holds no drop"},
      {dir.Write("cut.bin", cut), kExitTrouble,
       "holds no drop: not an XBT record (287 bytes, but a record of type 1 with 140 samples "
       "has 288)" + unknown},
      {dir.Write("random.bin", random), kExitTrouble, "holds no drop: not an XBT record ("},
      // Text of another format, whatever its name says.
      {dir.Write("other.edf", std::string("ODF_HEADER,\n  FILE_SPECIFICATION = 'X',\n")),
       kExitTrouble,
       "holds no drop: not an MK21 export, an XBT record, or a netCDF, BUFR or WOD file of a "
       "known layout"},
      {dir.Path("missing.bin"), kExitTrouble, "No such file or directory"},
      {dir.Path("directory.bin"), kExitTrouble, "Is a directory"},
      {dir.Path("fifo.bin"), kExitTrouble, "not a regular file"},
  };
  const std::string good_file = dir.Write("good.bin", good);
  for (const Case& c : cases) {
    for (const char* form : {"--json", "--csv"}) {
      const bool json_form = std::string(form) == "--json";
      const CliRun run = json_form ? RunXbt({"dump", "--json", c.file, good_file})
                                   : RunXbt({"profile", "--csv", c.file});
      EXPECT_EQ(run.status, c.status) << c.file;
      EXPECT_NE(run.err.find("xbt: " + c.file + ": " + c.reason), std::string::npos)
          << c.file << ": " << run.err;
      if (json_form) {
        // Only the good file's object, whole.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.file;
        EXPECT_EQ(ParseLine(run.out)["file"], good_file);
      } else {
        EXPECT_EQ(run.out, "") << c.file;
      }
    }
  }
}

TEST(Profile, CsvAndAlignedTables) {
  const ScratchDir dir;
  const std::string every = dir.Write("every.bin", EveryElementRecord(/*tagged=*/true));
  const CliRun csv = RunXbt({"profile", "--csv", every});
  EXPECT_EQ(csv.status, kExitOk);
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(csv.out, "depth_m,temperature_c\n0.00,18.25\n0.67,-1.23\n1.34,\n");
  const CliRun aligned = RunXbt({"profile", every});
  EXPECT_EQ(aligned.out,
            "  depth_m  temperature_c\n"
            "     0.00          18.25\n"
            "     0.67          -1.23\n"
            "     1.34        missing\n");
}

// Samples without a usable fall rate have no depth: they are placed by their
// elapsed time, under a header of its own.
TEST(Profile, SamplesWithoutAFallRateByElapsedTime) {
  const ScratchDir dir;
  auto report = std::make_unique<XbtReport>();
  testing::SetCompleteHeader(*report);
  report->SetInstrumentType(261);  // TSK AXBT: no fall-rate equation
  for (int i = 0; i < 12; ++i) report->AddTemperature(i == 10 ? 40.0f : 10.0f + 0.5f * i);
  report->SetTypeOfData(1);
  bool ok = false;
  report->SetUniqueTag(report->ComputeUniqueTag(&ok));
  const std::string axbt = dir.Write("axbt.bin", CopyRecord(report->Pack(1)));
  const CliRun csv = RunXbt({"profile", "--csv", axbt});
  EXPECT_EQ(csv.status, kExitOk) << csv.err;
  EXPECT_EQ(csv.out,
            "elapsed_s,temperature_c\n0.0,10.00\n0.1,10.50\n0.2,11.00\n0.3,11.50\n0.4,12.00\n"
            "0.5,12.50\n0.6,13.00\n0.7,13.50\n0.8,14.00\n0.9,14.50\n1.0,\n1.1,15.50\n");
  const CliRun aligned = RunXbt({"profile", axbt});
  EXPECT_TRUE(aligned.out.starts_with("elapsed_s  temperature_c\n      0.0          10.00\n"))
      << aligned.out;
  EXPECT_NE(aligned.out.find("      1.0        missing\n"), std::string::npos) << aligned.out;
}

// Several files: each table after a "file:" line, a blank line between;
// a file that is no record is named and left out, a damaged one shown.
TEST(Profile, SeveralFilesEachNamed) {
  const ScratchDir dir;
  const std::string tagged = dir.Write("tagged.bin", EveryElementRecord(true));
  const std::string damaged = dir.Write("damaged.bin", EveryElementRecord(false));
  const std::string empty = dir.Write("empty.bin", Bytes{});
  const CliRun run = RunXbt({"profile", "--csv", tagged, empty, damaged});
  EXPECT_EQ(run.status, kExitFailed);
  const std::string table = "depth_m,temperature_c\n0.00,18.25\n0.67,-1.23\n1.34,\n";
  EXPECT_EQ(dir.Relative(run.out),
            "file: tagged.bin\n" + table + "\nfile: damaged.bin\n" + table);
  EXPECT_TRUE(dir.Relative(run.err)
                  .starts_with("xbt: empty.bin: empty (incomplete drop)\n"
                               "xbt: damaged.bin: warning: damaged record: unique tag 305419896"))
      << run.err;
}

// Text elements are shown escaped: control bytes, DEL, the quote and the
// backslash as \xNN. An IMO number of 0 names no ship: none, null in JSON.
TEST(Dump, ControlBytesAndDelInTextAreEscapedAndImoZeroIsNone) {
  const ScratchDir dir;
  auto report = std::make_unique<XbtReport>();
  testing::SetCompleteHeader(*report);
  report->SetCallSign("AB\x7F" "C\x1B");
  report->SetShipName("SHIP \"Q\"\\");
  report->SetImoNumber(0);
  report->SetInstrumentType(52);
  report->AddTemperature(12.0f);
  report->SetTypeOfData(1);
  bool ok = false;
  report->SetUniqueTag(report->ComputeUniqueTag(&ok));
  const std::string file = dir.Write("odd.bin", CopyRecord(report->Pack(1)));
  const CliRun text = RunXbt({"dump", file});
  EXPECT_EQ(text.status, kExitOk) << text.err;
  EXPECT_NE(text.out.find("\"AB\\x7FC\\x1B\"\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\"SHIP \\x22Q\\x22\\x5C\"\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("imoNumber            IMO NUMBER"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" 0 (none)\n"), std::string::npos) << text.out;
  const CliRun asJson = RunXbt({"dump", "--json", file});
  EXPECT_EQ(ParseLine(asJson.out)["imoNumber"], nullptr);
  EXPECT_EQ(ParseLine(asJson.out)["callSign"], "AB\x7F" "C\x1B");
}

// A report without a profile (no type of data) says so: a null type, in
// JSON as the one JSON writer writes it, and "none" in text.
TEST(Dump, AReportWithoutAProfileHasANullType) {
  auto report = std::make_unique<XbtReport>();
  testing::SetCompleteHeader(*report);
  const Json document = ReportJson(*report, Json{{"file", "-"}});
  EXPECT_NE(JsonLine(document).find("\"profile\":{\"type\":null,\"depth_m\":[],"
                                    "\"temperature_c\":[]}"),
            std::string::npos)
      << JsonLine(document);
  EXPECT_NE(ReportText(*report).find("profile: none (type of data is not 1, 2 or 3)\n"),
            std::string::npos);
}

}  // namespace
}  // namespace xbt::tools
