// xbt qc: the flags of whole drops, the exit status, JSON Lines and the
// threshold table in the help; and quality control where data leaves the
// program (xbt bathy, bufr and plot), with --no-qc giving the unchecked output.
#include <eccodes.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/cli_testing.h"
#include "formats/bufr/bufr_message.h"
#include "tools/record_input.h"
#include "cast/report_cast.h"
#include "tools/svg_plot.h"
#include "tests/tools/drop_records.h"

namespace xbt::tools {

using bufr::EncodeBufrMessage;
namespace {

using testing::ScratchDirectory;

nlohmann::json JsonLine(const std::string& text, std::size_t line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < line; ++i) start = text.find('\n', start) + 1;
  return nlohmann::json::parse(text.substr(start, text.find('\n', start) - start));
}

TEST(Qc, WireBreakDropIsBadFromJustAboveTheClampAndFailsTheRun) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 200);
  const std::string clean = testing::WriteWireBreakDrop(dir / "clean.bin", 0);

  const CliRun run = RunXbt({"qc", "--json", clean, broken});
  EXPECT_EQ(run.status, kExitFailed) << run.err;
  const nlohmann::json good = JsonLine(run.out, 0);
  EXPECT_EQ(good["flag"], 1);
  EXPECT_EQ(good["usable_levels"], 600);
  EXPECT_TRUE(good["first_rejected_m"].is_null());

  const nlohmann::json bad = JsonLine(run.out, 1);
  EXPECT_EQ(bad["flag"], 4);
  EXPECT_EQ(bad["gtspp_flag"], 4);
  XbtReport report;
  testing::FillDrop(report, 601);
  const double clampDepth = report.GetSampleDepth(600);
  const double firstRejected = bad["first_rejected_m"];
  EXPECT_LE(firstRejected, clampDepth);
  EXPECT_GE(firstRejected, clampDepth - 5.0);
  std::vector<std::string> fired;
  for (const auto& test : bad["tests"]) fired.push_back(test["test"]);
  EXPECT_NE(std::find(fired.begin(), fired.end(), "off_scale"), fired.end());
  EXPECT_NE(std::find(fired.begin(), fired.end(), "wire_break"), fired.end());

  EXPECT_EQ(RunXbt({"qc", clean}).status, kExitOk);
}

TEST(Qc, LevelsCarryEachFlagAndItsTests) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 50);
  const CliRun run = RunXbt({"qc", "--json", "--levels", broken});
  const nlohmann::json levels = JsonLine(run.out, 0)["level_flags"];
  ASSERT_EQ(levels.size(), 650u);
  EXPECT_EQ(levels[0]["flag"], 3);
  EXPECT_EQ(levels[0]["tests"], nlohmann::json::array({"surface_layer"}));
  EXPECT_EQ(levels[300]["flag"], 1);
  EXPECT_EQ(levels[649]["flag"], 4);
  EXPECT_EQ(levels[649]["temperature_c"], 35.5);

  const CliRun text = RunXbt({"qc", "--levels", broken});
  EXPECT_NE(text.out.find("first rejected level:"), std::string::npos);
  EXPECT_NE(text.out.find("off_scale,wire_break"), std::string::npos);
}

TEST(Qc, UnreadableInputIsTroubleAndTheOthersAreStillChecked) {
  ScratchDirectory dir;
  const std::string clean = testing::WriteWireBreakDrop(dir / "clean.bin", 0);
  const std::string absent = dir / "absent.bin";
  const CliRun run = RunXbt({"qc", absent, clean});
  EXPECT_EQ(run.status, kExitTrouble);
  EXPECT_NE(run.err.find("xbt: " + absent + ": "), std::string::npos);
  EXPECT_NE(run.out.find(clean + ": flag 1 (good)"), std::string::npos);
}

TEST(Qc, HelpPrintsTheThresholdTable) {
  const CliRun run = RunXbt({"qc", "--help"});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_NE(run.out.find("wire_break  flag 4  [-2.4 32 0.1 0]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("CSIRO wire break"), std::string::npos);
}

// profile --qc adds each row's flag as a last column and changes nothing
// else: stripped of it, every line is the line without --qc.
TEST(QcOnOutput, ProfileCarriesAFlagColumnOnlyWithQc) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 200);
  for (const bool csv : {false, true}) {
    std::vector<std::string> args = {"profile", broken};
    if (csv) args.push_back("--csv");
    const CliRun plain = RunXbt(args);
    args.push_back("--qc");
    const CliRun flagged = RunXbt(args);
    ASSERT_EQ(flagged.status, kExitOk) << flagged.err;
    std::istringstream plainLines(plain.out), flaggedLines(flagged.out);
    std::string plainLine, flaggedLine;
    std::vector<std::string> flags;
    while (std::getline(flaggedLines, flaggedLine)) {
      ASSERT_TRUE(std::getline(plainLines, plainLine));
      const std::size_t cut = csv ? flaggedLine.rfind(',') : plainLine.size();
      EXPECT_EQ(flaggedLine.substr(0, cut), plainLine);
      std::string flag = flaggedLine.substr(cut + (csv ? 1 : 0));
      flag.erase(0, flag.find_first_not_of(' '));
      flags.push_back(flag);
    }
    EXPECT_FALSE(std::getline(plainLines, plainLine));
    ASSERT_EQ(flags.size(), 801u);
    EXPECT_EQ(flags[0], "qc_flag");
    EXPECT_EQ(flags[1], "3");    // the surface layer
    EXPECT_EQ(flags[300], "1");  // the thermocline
    EXPECT_EQ(flags[800], "4");  // the clamp tail
  }
}

TEST(QcOnOutput, BathyOfAWireBreakDropEndsAboveTheTailAndNoQcKeepsTodaysText) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 300);
  XbtReport report;
  testing::FillDrop(report, 601);
  const double clampDepth = report.GetSampleDepth(600);

  const CliRun checked = RunXbt({"bathy", broken});
  ASSERT_EQ(checked.status, kExitOk) << checked.err;
  EXPECT_NE(checked.err.find("quality control: samples from "), std::string::npos);
  XbtReport decoded;
  ASSERT_TRUE(decoded.DecodeBathy(checked.out, 2007));
  ASSERT_GT(decoded.GetInflectionCount(), 1);
  for (int k = 0; k < decoded.GetInflectionCount(); ++k) {
    EXPECT_LT(decoded.GetInflectionPoint(k).depth, clampDepth) << k;
    EXPECT_LT(decoded.GetInflectionPoint(k).temperature, 35.0f) << k;
  }

  // Without quality control: the text the library gives for the record.
  const CliRun unchecked = RunXbt({"bathy", "--no-qc", broken});
  XbtReport loaded;
  RecordFile file;
  std::ostringstream quiet;
  Console console{quiet, quiet};
  ASSERT_EQ(LoadRecord(broken, console, loaded, file, DamagedRecord::kShow).status, kExitOk);
  // xbt bathy prints the library's lines with LF ends and no trailing blanks.
  std::string expected = loaded.EncodeBathy(2);
  for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;)
    expected.erase(at, 1);
  expected.erase(expected.find_last_not_of(' ') + 1);
  EXPECT_EQ(unchecked.out, expected + "\n");
  EXPECT_EQ(unchecked.err, "");
  EXPECT_NE(unchecked.out, checked.out);

  // A clean drop's message is the same either way.
  const std::string clean = testing::WriteWireBreakDrop(dir / "clean.bin", 0);
  EXPECT_EQ(RunXbt({"bathy", clean}).out, RunXbt({"bathy", "--no-qc", clean}).out);
}

TEST(QcOnOutput, PlotDrawsRejectedLevelsOverTheLineAndNoQcKeepsTodaysPicture) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 100);
  ASSERT_EQ(RunXbt({"plot", "-o", dir / "checked.svg", broken}).status, kExitOk);
  const std::string checked = testing::ReadFileText(dir / "checked.svg");
  EXPECT_NE(checked.find("class=\"qc-rejected\""), std::string::npos);
  EXPECT_NE(checked.find("levels rejected by quality control"), std::string::npos);

  ASSERT_EQ(RunXbt({"plot", "--no-qc", "-o", dir / "unchecked.svg", broken}).status, kExitOk);
  XbtReport report;
  RecordFile file;
  std::ostringstream quiet;
  Console console{quiet, quiet};
  ASSERT_EQ(LoadRecord(broken, console, report, file, DamagedRecord::kShow).status, kExitOk);
  EXPECT_EQ(testing::ReadFileText(dir / "unchecked.svg"), RenderProfileSvg(report));
}

// The temperature flags (0 33 050) of the one message in a BUFR file: per
// level the second flag of its pair; empty when the file holds no message.
std::vector<long> TemperatureFlags(const std::string& path, std::vector<long>& qualifiers) {
  std::vector<long> flags;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return flags;
  int error = 0;
  codes_handle* h = codes_handle_new_from_file(nullptr, file, PRODUCT_BUFR, &error);
  std::fclose(file);
  if (h == nullptr) return flags;
  EXPECT_EQ(codes_set_long(h, "unpack", 1), CODES_SUCCESS);
  std::size_t size = 0;
  codes_get_size(h, "globalGtsppQualityFlag", &size);
  std::vector<long> all(size);
  codes_get_long_array(h, "globalGtsppQualityFlag", all.data(), &size);
  codes_get_size(h, "qualifierForGtsppQualityFlag", &size);
  qualifiers.resize(size);
  codes_get_long_array(h, "qualifierForGtsppQualityFlag", qualifiers.data(), &size);
  codes_handle_delete(h);
  for (std::size_t i = 2; i < all.size(); i += 2) flags.push_back(all[i]);
  return flags;
}

TEST(QcOnOutput, BufrCarriesEachLevelsTemperatureFlagAndNoQcLeavesThemMissing) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 100);
  const std::string out = dir / "out.bufr";
  ASSERT_EQ(RunXbt({"bufr", "-o", out, broken}).status, kExitOk);
  std::vector<long> qualifiers;
  const std::vector<long> flags = TemperatureFlags(out, qualifiers);
  ASSERT_EQ(flags.size(), 700u);
  EXPECT_EQ(flags[0], 3);    // the surface layer
  EXPECT_EQ(flags[300], 1);
  EXPECT_EQ(flags[699], 4);  // the clamp tail
  ASSERT_EQ(qualifiers.size(), 2u + 2 * 700);
  EXPECT_EQ(qualifiers[3], 11);  // water temperature at a level
  EXPECT_EQ(qualifiers[2], CODES_MISSING_LONG);

  // --no-qc: the message the encoder gives without flags, byte for byte.
  const std::string unchecked = dir / "unchecked.bufr";
  ASSERT_EQ(RunXbt({"bufr", "--no-qc", "-o", unchecked, broken}).status, kExitOk);
  XbtReport report;
  RecordFile file;
  std::ostringstream quiet;
  Console console{quiet, quiet};
  ASSERT_EQ(LoadRecord(broken, console, report, file, DamagedRecord::kShow).status, kExitOk);
  std::vector<std::uint8_t> message;
  std::string reason;
  ASSERT_TRUE(EncodeBufrMessage(report, ReadRecordProfile(report), {}, message, reason));
  EXPECT_EQ(testing::ReadBytes(unchecked), std::vector<unsigned char>(message.begin(), message.end()));
  const std::vector<long> none = TemperatureFlags(unchecked, qualifiers);
  EXPECT_EQ(none[699], CODES_MISSING_LONG);
}

}  // namespace
}  // namespace xbt::tools
