// xbt bathy (records and MK21 exports) and xbt decode (messages and GTS
// bulletins).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "converter/run.h"
#include "tests/test_reports.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/drop_records.h"
#include "tests/tools/record_files.h"

namespace xbt::tools {
namespace {

using nlohmann::json;

std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

TEST(Bathy, GoldenTextsOfRecordsAndExports) {
  const ScratchDir dir;
  const std::string t7 = dir.Write("T7_00102.bin", ExampleRecord("T7_00102.prf"));
  const std::string db = dir.Write("DB_00101.bin", ExampleRecord("DB_00101.prf"));
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  };
  const std::vector<Case> cases = {
      {{"bathy", t7}, "tools/golden/bathy_T7_00102_points.txt"},
      {{"bathy", "--levels", t7}, "tools/golden/bathy_T7_00102_levels.txt"},
      {{"bathy", "--points", "--no-qc", db}, "tools/golden/bathy_DB_00101_points.txt"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunXbt(c.args);
    EXPECT_EQ(run.status, kExitOk) << c.golden << ": " << run.err;
    ExpectGolden(run.out, c.golden);
  }
}

TEST(Bathy, AnExportGivesTheTextOfItsRecord) {
  const ScratchDir dir;
  for (const char* drop : {"T5_00104", "T7_00103"}) {
    const std::string record = dir.Write(std::string(drop) + ".bin", ExampleRecord(std::string(drop) + ".prf"));
    for (const char* form : {"--points", "--levels"}) {
      const CliRun fromRecord = RunXbt({"bathy", form, record});
      const CliRun fromExport =
          RunXbt({"bathy", form, "--ship", "EXAMPLE STAR", "--call-sign", "KXYZ9", "--imo",
                  "9214745", "--probe", "11", ExamplePath(std::string(drop) + ".prf")});
      EXPECT_EQ(fromExport.status, kExitOk) << drop;
      EXPECT_EQ(fromExport.out, fromRecord.out) << drop << " " << form;
      EXPECT_NE(fromExport.out.find("KXYZ9="), std::string::npos);
    }
  }
  // The T-5 probe's name is one of real exports: no --probe needed. A name
  // that maps to nothing is said on stderr.
  const CliRun t5 = RunXbt({"bathy", "--call-sign", "KXYZ9", ExamplePath("T5_00104.prf")});
  EXPECT_EQ(t5.status, kExitOk);
  EXPECT_EQ(t5.err, "");
  const std::string odd =
      dir.Write("odd.prf", "Probe Type             : Z-99\n// Data\n");
  const CliRun unknown = RunXbt({"bathy", "--call-sign", "KXYZ9", odd});
  EXPECT_NE(unknown.err.find("warning: probe type maps to no instrument code: Probe Type"),
            std::string::npos);
}

TEST(Bathy, TheExportPathGivesOvraConvertersRecord) {
  // OVRAConverter with the same ship, run on a copy of the example drops.
  const ScratchDir dir;
  for (const char* drop : {"DB_00101", "T5_00104", "T7_00102", "T7_00103"})
    std::filesystem::copy_file(ExamplePath(std::string(drop) + ".prf"),
                               dir.Path(std::string(drop) + ".prf"));
  std::ostringstream out;
  std::ostringstream err;
  RunConverter({"OVRAConverter", "-s", "EXAMPLE STAR", "-w", "KXYZ9", "-l", "9214745", "-p", "11", "-d",
                dir.Path("")},
               out, err, dir.Path(""));
  for (const char* drop : {"DB_00101", "T5_00104", "T7_00102", "T7_00103"})
    EXPECT_EQ(ExampleRecord(std::string(drop) + ".prf"),
              ReadBytesOf(dir.Path(std::string(drop) + ".bin")))
        << drop << err.str();
}

TEST(Bathy, RefusalsAndUsageErrors) {
  const ScratchDir dir;
  auto report = std::make_unique<XbtReport>();
  report->SetCallSign("KXYZ9");
  report->SetDateTime(testing::Calendar(2007, 3, 12, 14, 30));
  report->SetLatitude(10.0);
  report->SetLongitude(20.0);
  report->SetTypeOfData(1);
  bool tagged = false;
  report->SetUniqueTag(report->ComputeUniqueTag(&tagged));
  const Bytes placed = CopyRecord(report->Pack(1));
  ASSERT_FALSE(placed.empty());
  const std::string good = dir.Write("good.bin", placed);

  const CliRun both = RunXbt({"bathy", "--levels", "--points", good});
  EXPECT_EQ(both.status, kExitTrouble);
  const CliRun year = RunXbt({"bathy", "--year-format", "yyy", good});
  EXPECT_EQ(year.status, kExitTrouble);
  const CliRun empty = RunXbt({"bathy", dir.Write("empty.bin", Bytes{})});
  EXPECT_EQ(empty.status, kExitFailed);
  const CliRun missing = RunXbt({"bathy", dir.Path("missing.prf")});
  EXPECT_EQ(missing.status, kExitTrouble);
  EXPECT_EQ(dir.Relative(missing.err), "xbt: missing.prf: No such file or directory\n");
  // A record of a position and a time but no probe and no sample.
  const CliRun placedOnly = RunXbt({"bathy", good});
  EXPECT_EQ(placedOnly.status, kExitFailed);
  EXPECT_EQ(placedOnly.out, "");
  EXPECT_EQ(dir.Relative(placedOnly.err),
            "xbt: good.bin: no BATHY message without levels: no usable fall rate (instrument "
            "type missing)\n");
  // An export without the data marker gives a report without a position.
  const std::string header = dir.Write("header.prf", "Launch Date            : 20240321\n");
  const CliRun noPosition = RunXbt({"bathy", "--call-sign", "KXYZ9", header});
  EXPECT_EQ(noPosition.status, kExitFailed);
  EXPECT_EQ(noPosition.out, "");
  EXPECT_EQ(dir.Relative(noPosition.err),
            "xbt: header.prf: no BATHY message: no position, no complete date and time, no call "
            "sign (--call-sign gives one to an export)\n");
  // An export with its position but without --call-sign: the reason that holds.
  const CliRun noCallSign = RunXbt({"bathy", ExamplePath("T7_00102.prf")});
  EXPECT_EQ(noCallSign.status, kExitFailed);
  EXPECT_EQ(noCallSign.err, "xbt: " + ExamplePath("T7_00102.prf") +
                                ": no BATHY message: no call sign (--call-sign gives one to an "
                                "export)\n");
}

// A message without a level tells a receiver nothing of the sea: it is not
// written, and the drop is named with the reason, as bufr names it. The
// other drops' messages are written all the same.
TEST(Bathy, AMessageWithoutALevelIsNotSent) {
  const ScratchDir dir;
  const std::string good = dir.Write("T7_00102.bin", ExampleRecord("T7_00102.prf"));
  const CliRun alone = RunXbt({"bathy", good});
  ASSERT_EQ(alone.status, kExitOk) << alone.err;
  // The T-5 example converted without -p, and the same export whose probe
  // name is Latin-1 text that names no probe: no instrument code.
  std::ostringstream out, err;
  const std::string converted = dir.Path("converted");
  std::filesystem::create_directory(converted);
  std::filesystem::copy_file(ExamplePath("T5_00104.prf"), converted + "/T5_00104.prf");
  RunConverter(
      {"OVRAConverter", "-s", "X", "-w", "KXYZ9", "-l", "1", "-d", converted, "-y", "yyyy"}, out,
      err, converted);
  const std::string noProbe = converted + "/T5_00104.bin";
  std::string t5 = testing::ReadFileText(ExamplePath("T5_00104.prf"));
  ASSERT_NE(t5.find(": T-5"), std::string::npos);
  t5.replace(t5.find(": T-5") + 2, 3, "Sonde \xe0 d\xe9" "bit");
  const std::string latin1 = dir.Write("latin1.prf", t5);
  const std::string axbt = testing::WriteDrop(dir.Path("axbt.bin"), 1, 600, -1, /*TSK AXBT*/ 261);
  const std::string shallow = testing::WriteDrop(dir.Path("shallow.bin"), 1, 6);
  struct Case {
    std::string file;
    std::vector<std::string> options;
    std::string why;
  };
  const std::vector<Case> cases = {
      {noProbe, {}, "no usable fall rate (instrument type missing)"},
      {latin1, {"--call-sign", "KXYZ9"}, "no usable fall rate (instrument type missing)"},
      {axbt, {}, "no usable fall rate for instrument type 261 (TSK AXBT)"},
      {shallow, {}, "the profile reaches only 4 m"},
  };
  for (const Case& c : cases) {
    for (const char* form : {"--points", "--levels"}) {
      SCOPED_TRACE(c.file + " " + form);
      std::vector<std::string> args{"bathy", form};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(c.file);
      args.push_back(good);
      const CliRun run = RunXbt(args);
      EXPECT_EQ(run.status, kExitFailed);
      EXPECT_EQ(run.out, RunXbt({"bathy", form, good}).out);
      EXPECT_NE(run.err.find("xbt: " + c.file + ": no BATHY message without levels: " + c.why +
                             "\n"),
                std::string::npos)
          << run.err;
    }
  }
  const CliRun bulletin = RunXbt({"bathy", "--bulletin", "SOVX01", "KWBC", noProbe});
  EXPECT_EQ(bulletin.status, kExitFailed);
  EXPECT_EQ(bulletin.out, "");
}

// One kind of line end, no blanks at the ends of lines, and any number of
// files, each message after the other; a file that gives none is named.
TEST(Bathy, SeveralFilesOneAfterAnotherWithPlainLines) {
  const ScratchDir dir;
  const std::string t7 = dir.Write("T7_00102.bin", ExampleRecord("T7_00102.prf"));
  const std::string db = dir.Write("DB_00101.bin", ExampleRecord("DB_00101.prf"));
  const CliRun one = RunXbt({"bathy", "--no-qc", "--levels", t7});
  const CliRun other = RunXbt({"bathy", "--no-qc", "--levels", db});
  for (const CliRun& run : {one, other}) {
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_EQ(run.out.find(" \n"), std::string::npos);
    EXPECT_EQ(run.out.back(), '\n');
  }
  const CliRun both =
      RunXbt({"bathy", "--no-qc", "--levels", t7, dir.Write("empty.bin", Bytes{}), db});
  EXPECT_EQ(both.status, kExitFailed);
  EXPECT_EQ(both.out, one.out + other.out);
  EXPECT_EQ(dir.Relative(both.err), "xbt: empty.bin: empty (incomplete drop)\n");
}

// A damaged record is not passed on, unless forced.
TEST(Bathy, ADamagedRecordIsRefusedUnlessForced) {
  const ScratchDir dir;
  Bytes record = ExampleRecord("T7_00103.prf");
  record[200] ^= 0x10;  // inside a sample
  const std::string damaged = dir.Write("damaged.bin", record);
  const CliRun refused = RunXbt({"bathy", damaged});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(dir.Relative(refused.err)
                  .starts_with("xbt: damaged.bin: damaged record, not passed on (--force passes "
                               "it on): unique tag 63659213 (0x03CB5CCD) differs"))
      << refused.err;
  const CliRun forced = RunXbt({"bathy", "--force", damaged});
  EXPECT_EQ(forced.status, kExitOk);
  EXPECT_TRUE(forced.out.starts_with("JJVV ")) << forced.out;
  EXPECT_TRUE(dir.Relative(forced.err)
                  .starts_with("xbt: damaged.bin: warning: damaged record passed on (--force)"))
      << forced.err;
}

// The messages wrapped into one GTS bulletin, which decode reads back to the
// same reports as the messages alone.
TEST(Bathy, ABulletinOfSeveralMessagesDecodesBack) {
  const ScratchDir dir;
  std::vector<std::string> records;
  for (const char* drop : {"T7_00102", "T7_00103", "DB_00101"})
    records.push_back(dir.Write(std::string(drop) + ".bin", ExampleRecord(std::string(drop) + ".prf")));
  std::vector<std::string> args = {"bathy", "--bulletin", "SOVX01", "KWBC", "--time", "161230"};
  args.insert(args.end(), records.begin(), records.end());
  const CliRun run = RunXbt(args);
  ASSERT_EQ(run.status, kExitOk) << run.err;
  std::string plain;
  for (const std::string& record : records) plain += RunXbt({"bathy", record}).out;
  std::string lines;  // the plain text's lines, ended as GTS ends them
  for (char c : plain) lines += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
  EXPECT_EQ(run.out, "ZCZC 001\r\r\nSOVX01 KWBC 161230\r\r\n" + lines + "NNNN\r\r\n");

  const std::string bulletin = dir.Write("bulletin.txt", run.out);
  const CliRun decoded = RunXbt({"decode", "--json", "--reference-year", "2026", bulletin});
  EXPECT_EQ(decoded.status, kExitOk) << decoded.err;
  std::vector<json> messages = JsonLines(decoded.out);
  ASSERT_EQ(messages.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string alone = dir.Write("alone.txt", RunXbt({"bathy", records[i]}).out);
    std::vector<json> one =
        JsonLines(RunXbt({"decode", "--json", "--reference-year", "2026", alone}).out);
    ASSERT_EQ(one.size(), 1u);
    for (const char* key : {"file", "message", "line"}) {
      messages[i].erase(std::string(key));
      one[0].erase(std::string(key));
    }
    EXPECT_EQ(messages[i], one[0]) << i;
  }

  // Without --time the heading has this day, hour and minute (UTC).
  const CliRun now = RunXbt({"bathy", "--bulletin", "SOVX01", "KWBC", records[0]});
  ASSERT_EQ(now.status, kExitOk);
  const std::string heading = now.out.substr(11, now.out.find('\r', 11) - 11);
  ASSERT_EQ(heading.size(), 18u) << heading;
  EXPECT_TRUE(heading.starts_with("SOVX01 KWBC "));
  EXPECT_EQ(heading.find_first_not_of("0123456789", 12), std::string::npos) << heading;
}

// Lines ended by LF, as the bulletin ends them: CR CR LF.
std::string Framed(const std::string& lines) {
  std::string framed;
  for (const char c : lines) framed += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
  return framed;
}

// --bulletin takes its two values and no more, before the files or after
// them, as users type it.
TEST(Bathy, TheBulletinHeadingTakesTwoValuesWhereverItStands) {
  const ScratchDir dir;
  const std::string a = dir.Write("a.bin", ExampleRecord("T7_00102.prf"));
  const std::string b = dir.Write("b.bin", ExampleRecord("T7_00103.prf"));
  const std::vector<std::vector<std::string>> orders = {
      {"bathy", "--time", "161200", "--bulletin", "SOVX01", "KWBC", a, b},
      {"bathy", "--time", "161200", a, b, "--bulletin", "SOVX01", "KWBC"},
      {"bathy", a, "--bulletin", "SOVX01", "KWBC", "--time", "161200", b},
  };
  const CliRun first = RunXbt(orders[0]);
  ASSERT_EQ(first.status, kExitOk) << first.err;
  EXPECT_TRUE(first.out.starts_with("ZCZC 001\r\r\nSOVX01 KWBC 161200\r\r\n")) << first.out;
  EXPECT_EQ(first.out, "ZCZC 001\r\r\nSOVX01 KWBC 161200\r\r\n" +
                           Framed(RunXbt({"bathy", a}).out + RunXbt({"bathy", b}).out) +
                           "NNNN\r\r\n");
  for (const std::vector<std::string>& args : orders) {
    const CliRun run = RunXbt(args);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, first.out);
  }
}

TEST(Bathy, BulletinHeadingsAreChecked) {
  const ScratchDir dir;
  const std::string record = dir.Write("a.bin", ExampleRecord("T7_00102.prf"));
  const std::vector<std::vector<std::string>> refused = {
      {"bathy", "--bulletin", "sovx01", "KWBC", record},
      {"bathy", "--bulletin", "SOVX1", "KWBC", record},
      {"bathy", "--bulletin", "SOVX01", "KWB", record},
      {"bathy", "--bulletin", "SOVX01", "KWBC", "--time", "321200", record},
      {"bathy", "--bulletin", "SOVX01", "KWBC", "--time", "012400", record},
      {"bathy", "--bulletin", "SOVX01", "KWBC", "--time", "12000", record},
      {"bathy", "--time", "161200", record},  // a time for no bulletin
  };
  for (const std::vector<std::string>& args : refused) {
    const CliRun run = RunXbt(args);
    EXPECT_EQ(run.status, kExitTrouble) << args[2] << " " << args[3];
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("xbt: ")) << run.err;
  }
  // No message at all: no bulletin.
  const CliRun none =
      RunXbt({"bathy", "--bulletin", "SOVX01", "KWBC", dir.Write("empty.bin", Bytes{})});
  EXPECT_EQ(none.status, kExitFailed);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("xbt: no bulletin: no record gave a message\n"), std::string::npos);
}

// Three messages of the example drops between GTS heading lines, and a
// broken one (a digit after the minute of its time group) among them.
std::string Bulletin(std::string& broken) {
  std::string messages[3];
  int i = 0;
  for (const char* drop : {"T7_00102.prf", "T7_00103.prf", "DB_00101.prf"}) {
    auto report = std::make_unique<XbtReport>();
    std::vector<std::string> unmapped;
    std::string reason;
    ReadProfileExport(ExamplePath(drop), ExampleShip(), *report, unmapped, reason);
    messages[i++] = report->EncodeBathy(2);
  }
  broken = "JJVV 21034 22075 747188 032505 88888 04206 KXYZ9=";
  return std::string("\x01\r\r\n") + "047\r\r\n" + "SOVX01 KWBC 231200\r\r\n" + messages[0] +
         "\r\r\n" + broken + "\r\r\n" + messages[1] + "\r\r\n" + "\x03" +
         "ZCZC 101\r\r\nSOVX02 EGRR 231200 RRA\r\r\n" + messages[2] + "\r\r\nNNNN\r\r\n";
}

TEST(Decode, ABulletinGivesOneObjectPerMessageAndNamesTheBrokenOne) {
  const ScratchDir dir;
  std::string broken;
  const std::string file = dir.Write("bulletin.txt", Bulletin(broken));
  const CliRun run = RunXbt({"decode", "--json", "--reference-year", "2026", file});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(dir.Relative(run.err),
            "xbt: bulletin.txt: message 2 (line 6, \"JJVV 21034 22075 747188\") does not decode\n"
            "xbt: bulletin.txt: 3 decoded, 1 failed\n");
  const std::vector<json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 3u);
  const int expectedMessage[] = {1, 3, 4};
  const double expectedLatitude[] = {47.188, -42.905, -38.413};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i]["file"], file);
    EXPECT_EQ(lines[i]["message"], expectedMessage[i]);
    EXPECT_EQ(lines[i]["callSign"], "KXYZ9");
    EXPECT_EQ(lines[i]["latitude"], expectedLatitude[i]);
    EXPECT_EQ(lines[i]["obsYear"], 2024);
    EXPECT_EQ(lines[i]["profile"]["type"], 3);
    EXPECT_EQ(lines[i]["edition"], "JJVV");
    EXPECT_EQ(lines[i]["digitization"]["code"], 8);
    EXPECT_EQ(lines[i]["impossible"], json::array());
    EXPECT_EQ(lines[i]["profile"]["depth_m"].size(), lines[i]["profile"]["temperature_c"].size());
    EXPECT_GT(lines[i]["profile"]["depth_m"].size(), 2u);
  }
  EXPECT_EQ(lines[0]["instrumentType"]["code"], 42);
  EXPECT_EQ(lines[0]["profile"]["depth_m"][0], 2.0);
  EXPECT_EQ(lines[0]["profile"]["temperature_c"][0], 12.4);
}

TEST(Decode, TheYearDigitResolvesAgainstTheReferenceYear) {
  const ScratchDir dir;
  const std::string file =
      dir.Write("one.txt", "JJVV 05034 1407/ 745123 012346 88888 05211 02215 48207 ABCD=\n");
  for (const auto& [reference, year] : {std::pair{"2026", 2024}, {"2019", 2014}, {"2024", 2024},
                                        {"2023", 2014}}) {
    const CliRun run = RunXbt({"decode", "--json", "--reference-year", reference, file});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(json::parse(run.out)["obsYear"], year) << reference;
  }
  const CliRun text = RunXbt({"decode", "--reference-year", "2026", file});
  EXPECT_EQ(text.status, kExitOk);
  EXPECT_NE(text.out.find("latitude             LATITUDE(HIGH ACCURACY)                        "
                          "45.12300 DEGREES\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("profile: 2 points\n  depth_m  temperature_c\n"
                          "     2.00          21.50\n    48.00          20.70\n"),
            std::string::npos)
      << text.out;
}

// Each message names an impossible value by message, line and group, and
// fails; --lenient shows it anyway. Bytes a terminal could take are escaped.
TEST(Decode, ImpossibleValuesFailTheirMessageUnlessLenient) {
  const ScratchDir dir;
  const std::string file = dir.Write(
      "bulletin.txt",
      "SOVX01 KWBC 231200\r\n"
      "JJVV 05034 1407/ 745123 012346 88888 05211 02215 48207 ABCD=\r\n"
      "JJVV 32134 2507/ 945123 194785 88888 05211\r\n"
      "99901 50210\r\n"
      "20205 ABCD=\r\n"
      "JJVV 05034 1407/ \x7f" "45123 012346 88888 05211 02215 ABCD=\r\n"
      "JJVV \x1b[2J 1407/ 745123 012346 88888 05211 02215 ABCD=\r\n");
  const char* named[] = {
      "message 2 (line 3, group 2 \"32134\"): day 32 is not 1 to 31\n",
      "message 2 (line 3, group 2 \"32134\"): month 13 is not 1 to 12\n",
      "message 2 (line 3, group 3 \"2507/\"): hour 25 is not 0 to 23\n",
      "message 2 (line 3, group 4 \"945123\"): quadrant 9 is not 1, 3, 5 or 7\n",
      "message 2 (line 3, group 5 \"194785\"): longitude 194.785 is not 0 to 180 degrees\n",
      "message 2 (line 5, group 10 \"20205\"): depth 120 m goes back up from 150 m\n",
      "message 3 (line 6, group 4 \"\\x7F45123\"): the quadrant is not a digit\n",
  };
  const std::string undecodable =
      "xbt: bulletin.txt: message 4 (line 7, \"JJVV \\x1B[2J 1407/ 745123\") does not decode\n";
  std::string strictErr;
  std::string lenientErr;
  for (const char* line : named) {
    strictErr += std::string("xbt: bulletin.txt: ") + line;
    lenientErr += std::string("xbt: bulletin.txt: warning: ") + line;
  }
  strictErr += undecodable + "xbt: bulletin.txt: 1 decoded, 3 failed\n";
  lenientErr += undecodable + "xbt: bulletin.txt: 3 decoded, 1 failed\n";

  const CliRun strict = RunXbt({"decode", "--reference-year", "2026", file});
  EXPECT_EQ(strict.status, kExitFailed);
  EXPECT_EQ(dir.Relative(strict.err), strictErr);
  EXPECT_NE(strict.out.find("message: 1 (line 2)\n"), std::string::npos);
  EXPECT_EQ(strict.out.find("message: 2"), std::string::npos);

  const CliRun lenient = RunXbt({"decode", "--lenient", "--json", "--reference-year", "2026", file});
  EXPECT_EQ(lenient.status, kExitFailed);  // message 4 still does not decode
  EXPECT_EQ(dir.Relative(lenient.err), lenientErr);
  const std::vector<json> lines = JsonLines(lenient.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["message"], 2);
  ASSERT_EQ(lines[1]["impossible"].size(), 6u);
  EXPECT_EQ(lines[1]["impossible"][5],
            (json{{"line", 5}, {"group", 10}, {"text", "20205"},
                  {"reason", "depth 120 m goes back up from 150 m"}}));
  EXPECT_EQ(lines[1]["profile"]["depth_m"], (json{150.0, 120.0}));

  // A message whose faults are all impossible values: --lenient exits 0.
  const std::string possible = dir.Write("possible.txt",
      "JJVV 32134 2507/ 745123 012346 88888 05211 02215 ABCD=\n");
  EXPECT_EQ(RunXbt({"decode", "--lenient", "--reference-year", "2026", possible}).status, kExitOk);
  EXPECT_EQ(RunXbt({"decode", "--reference-year", "2026", possible}).status, kExitFailed);
}

// An older edition, laid out as a training manual prints it, with a
// printing slip: a depth that goes back up (99201 for 99901).
TEST(Decode, AnOlderEditionDecodesOnceItsSlipIsMended) {
  const ScratchDir dir;
  std::ifstream in(std::string(XBT_TEST_DATA_DIR) + "/bathy/messages/jjyy_depth_goes_back_up.txt");
  std::ostringstream asPrinted;
  asPrinted << in.rdbuf();
  const std::string printed = dir.Write("printed.txt", asPrinted.str());

  const CliRun strict = RunXbt({"decode", "--reference-year", "2019", printed});
  EXPECT_EQ(strict.status, kExitFailed);
  EXPECT_EQ(dir.Relative(strict.err),
            "xbt: printed.txt: message 1 (line 7, group 15 \"04160\"): depth 4 m goes back up "
            "from 99 m\nxbt: printed.txt: 0 decoded, 1 failed\n");
  EXPECT_EQ(strict.out, "");

  const CliRun lenient = RunXbt({"decode", "--lenient", "--reference-year", "2019", printed});
  EXPECT_EQ(lenient.status, kExitOk);
  EXPECT_TRUE(lenient.out.starts_with("file: " + printed + "\nmessage: 1 (line 1)\n"
                                      "edition: JJYY\n"
                                      "digitization: 8 (values at significant depths)\n"
                                      "bottom: the last point lies on the bottom\n"))
      << lenient.out;

  std::string text = asPrinted.str();
  text.replace(text.find("99201"), 5, "99901");
  const std::string mended = dir.Write("mended.txt", text);
  const CliRun run = RunXbt({"decode", "--json", "--reference-year", "2019", mended});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(dir.Relative(run.err), "xbt: mended.txt: 1 decoded, 0 failed\n");
  const json decoded = json::parse(run.out);
  EXPECT_EQ(decoded["edition"], "JJYY");
  EXPECT_EQ(decoded["reachesBottom"], true);
  EXPECT_EQ(decoded["obsYear"], 2018);
  EXPECT_EQ(decoded["latitude"], -45.35);
  EXPECT_EQ(decoded["longitude"], 152.55);
  EXPECT_EQ(decoded["callSign"], "VRXY7");
  EXPECT_EQ(decoded["currentMethod"]["code"], 4);  // the current without a water depth
  EXPECT_EQ(decoded["currentDirection"], 50);
  EXPECT_EQ(decoded["totalWaterDepth"], nullptr);
  EXPECT_EQ(decoded["profile"]["depth_m"],
            (json{0.0, 25.0, 47.0, 71.0, 104.0, 138.0, 215.0, 280.0, 355.0}));
}

// What kind of profile a message carries (k1) comes back from decoding.
TEST(Decode, TheDigitizationOfAWrittenMessageComesBack) {
  const ScratchDir dir;
  const std::string record = dir.Write("T7_00102.bin", ExampleRecord("T7_00102.prf"));
  for (const auto& [form, shown] :
       {std::pair{"--levels", "digitization: 7 (values at selected depths)\n"},
        {"--points", "digitization: 8 (values at significant depths)\n"}}) {
    const CliRun written = RunXbt({"bathy", form, record});
    ASSERT_EQ(written.status, kExitOk) << written.err;
    const std::string message = dir.Write("message.txt", written.out);
    const CliRun run = RunXbt({"decode", "--reference-year", "2026", message});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_NE(run.out.find(shown), std::string::npos) << form;
    const CliRun asJson = RunXbt({"decode", "--json", "--reference-year", "2026", message});
    EXPECT_EQ(json::parse(asJson.out)["digitization"]["code"],
              std::string(form) == "--levels" ? 7 : 8);
  }
}

// Text output: each message starts with "file:", one blank line between.
TEST(Decode, TextOutputStartsEachMessageWithItsFile) {
  const ScratchDir dir;
  const std::string file = dir.Write(
      "two.txt",
      "JJVV 05034 1407/ 745123 012346 88888 05211 02215 48207 ABCD=\n"
      "JJVV 06034 1407/ 745123 012346 88887 05211 02215 ABCD=\n");
  const CliRun run = RunXbt({"decode", "--reference-year", "2026", file});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const std::string second = "\n\nfile: " + file + "\nmessage: 2 (line 2)\n";
  EXPECT_TRUE(run.out.starts_with("file: " + file + "\nmessage: 1 (line 1)\n")) << run.out;
  const std::size_t at = run.out.find(second);
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_NE(run.out[at - 1], '\n') << run.out;  // one blank line, not two
  EXPECT_EQ(run.out.back(), '\n');
  EXPECT_NE(run.out[run.out.size() - 2], '\n');
}

// A message cut after its position, or ending in a bare 66666, is named with
// what it lacks and fails; --lenient shows it with a warning.
TEST(Decode, AMessageCutShortFailsByWhatItLacks) {
  const ScratchDir dir;
  const std::string file = dir.Write(
      "cut.txt",
      "JJVV 21034 2207/ 747188 032505=\n"
      "JJVV 21034 2207/ 747188 032505 88888 04206 02124 99901 67119 VLMJ=\n"
      "JJVV 21034 2207/ 747188 032505 88888 04206 66666\n");
  const CliRun run = RunXbt({"decode", "--json", "--reference-year", "2024", file});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(dir.Relative(run.err),
            "xbt: cut.txt: message 1 (line 1, \"JJVV 21034 2207/ 747188\") is incomplete: no "
            "profile section (8888k1), no call sign\n"
            "xbt: cut.txt: message 3 (line 3, \"JJVV 21034 2207/ 747188\") is incomplete: no "
            "level, no call sign\n"
            "xbt: cut.txt: 1 decoded, 2 failed\n");
  const std::vector<json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["message"], 2);

  const CliRun lenient =
      RunXbt({"decode", "--json", "--lenient", "--reference-year", "2024", file});
  EXPECT_EQ(lenient.status, kExitOk);
  EXPECT_EQ(JsonLines(lenient.out).size(), 3u);
  EXPECT_NE(lenient.err.find("xbt: " + file + ": warning: message 1 (line 1"), std::string::npos)
      << lenient.err;
}

TEST(Decode, TextWithoutAnyMessageFails) {
  const ScratchDir dir;
  for (const std::string& text : {std::string(""), std::string("\x01\r\r\n001\r\r\nSOVX01 KWBC 151200\r\r\n\x03")}) {
    const CliRun run = RunXbt({"decode", dir.Write("none.txt", text)});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_EQ(dir.Relative(run.err), "xbt: none.txt: no BATHY message\n");
  }
  EXPECT_EQ(RunXbt({"decode", "--reference-year", "x", dir.Path("none.txt")}).status, kExitTrouble);
}

}  // namespace
}  // namespace xbt::tools
