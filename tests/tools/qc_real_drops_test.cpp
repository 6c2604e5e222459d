// Quality control with the background on the real MK21 exports of the
// shared folder, read in place: the faults an expert rejects at a glance end
// the usable profile where they begin, and the clean drops keep every level
// below the surface layer good.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "tests/tools/cli_testing.h"

namespace xbt::tools {
namespace {

namespace fs = std::filesystem;

const fs::path kDrops = fs::path(XBT_SHARED_DATA_DIR) / "xbt" / "edf_mk21";

// The drop's check as `xbt qc --json` gives it, with the background.
nlohmann::json Checked(const std::string& name) {
  const CliRun run = RunXbt(
      {"qc", "--json", "--climatology", XBT_CLIMATOLOGY_DIR, (kDrops / name).string()});
  EXPECT_EQ(run.err, "") << name;
  return nlohmann::json::parse(run.out);
}

bool HaveData() {
  return fs::exists(kDrops) &&
         fs::exists(fs::path(XBT_CLIMATOLOGY_DIR) / "levitus_climatology.cdf");
}

TEST(QcRealDrops, FaultsEndTheUsableProfileWhereTheyBegin) {
  if (!HaveData()) GTEST_SKIP() << "no real drops in " << kDrops << " or no climatology";
  const struct {
    const char* name;
    double from, to;  // where the usable profile must end
    const char* test;
  } cases[] = {
      // 27 C to 490 m on a shelf 37-52 m deep: lying on the floor.
      {"hyo2ssm__T7_00070.EDF", 30, 100, "on_sea_floor"},
      // 11.5 C from 470 m where the ocean cools to 5 C at 1,500 m.
      {"hyo2ssm__T5_00002_oldsippicansoft.EDF", 450, 500, "on_sea_floor"},
      // The warm rise from 380.6 m before the clamp.
      {"hyo2ssm__T1_00510.EDF", 375.6, 385.6, "warm_ramp"},
      // The bottom hit at 384.6 m.
      {"hyo2ssm__T5_XBT1_CAST_06.edf", 384.6, 384.62, "sea_floor_hit"},
      // Wire breaks: good down to the break.
      {"hyo2ssm__T5_00386.EDF", 1603.8, 1604, "wire_break"},
  };
  for (const auto& c : cases) {
    const nlohmann::json checked = Checked(c.name);
    const double end = checked["usable_to_m"];
    EXPECT_GE(end, c.from) << c.name;
    EXPECT_LE(end, c.to) << c.name;
    EXPECT_EQ(checked["end_tests"], nlohmann::json::array({c.test})) << c.name;
    EXPECT_LE(checked["flag"].get<int>(), 2) << c.name;  // the usable part is good
  }
}

TEST(QcRealDrops, CleanDropsKeepEveryLevelBelowTheSurfaceLayerGood) {
  if (!HaveData()) GTEST_SKIP() << "no real drops in " << kDrops << " or no climatology";
  for (const char* name :
       {"hyo2ssm__T5_00003.EDF", "hyo2ssm__T5_00014a.edf", "hyo2ssm__T6_00002.EDF",
        "hyo2ssm__T7_09102018_newsippicansoft.edf", "hyo2ssm__TD_00822.EDF",
        "hyo2ssm__TD_00831.edf", "hyo2ssm__XBT_Fast_Deep_20170710194204.edf",
        "hyo2ssm__XBT_Fast_Deep_20170711213353.edf", "hyo2ssm___EX1105_XBT40_110902.EDF",
        "hyo2ssm___T0_00005.EDF", "hyo2ssm___T0_00532.EDF", "hyo2ssm___T4_00080.EDF"}) {
    const nlohmann::json checked = Checked(name);
    EXPECT_EQ(checked["flag"], 1) << name;
    EXPECT_EQ(checked["usable_levels"], checked["levels"]) << name;
    for (const auto& test : checked["tests"])
      EXPECT_EQ(test["test"], "surface_layer") << name << ": " << test.dump();
  }
}

}  // namespace
}  // namespace xbt::tools
