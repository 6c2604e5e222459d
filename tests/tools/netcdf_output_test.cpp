// xbt netcdf as a writer that fails safely and keeps what a file says: the
// expert's flags, history, surface codes, precision and identifier of an
// MQNC drop; a write the file system refuses exits 1 with the system's
// reason and leaves nothing behind; links, FIFOs and directories are no
// output; a replaced file keeps its mode; a drop not archived fails the run.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/netcdf/netcdf_reader.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/drop_records.h"
#include "tests/tools/record_files.h"

namespace xbt::tools {
namespace {

namespace fs = std::filesystem;

// The built program run by the shell: its status and what it wrote to
// standard error.
CliRun Shell(const std::string& command) {
  CliRun run{-1, "", ""};
  FILE* pipe = popen(("( " + command + " ) 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.err.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The names in `dir`, hidden ones too.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<Cast> CastsOf(const std::string& path) {
  std::vector<Cast> casts;
  const ReadOutcome outcome = netcdf::ReadNetcdfCasts(
      path,
      [&](Cast& cast) {
        casts.push_back(std::move(cast));
        return true;
      },
      {});
  EXPECT_TRUE(outcome.ok) << outcome.reason;
  return casts;
}

TEST(NetcdfOutput, AnMqncDropKeepsItsExpertsFlagsHistoryCodesPrecisionAndId) {
  const std::string mqnc = std::string(XBT_SHARED_DATA_DIR) +
                           "/xbt/mqnc_imos/aodn__CSIROXBT2018_89_00_97_78ed.nc";
  if (!fs::exists(mqnc)) GTEST_SKIP() << "no MQNC files in the shared folder";
  const ScratchDir dir;
  const std::string out = dir.Path("cruise.nc");
  const CliRun run = RunXbt({"netcdf", "-o", out, mqnc});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const std::vector<Cast> casts = CastsOf(out);
  ASSERT_EQ(casts.size(), 1u);
  const Cast& cast = casts[0];
  // Before: our automatic flags in place of the expert's ((4, 3) on 1,331
  // levels), no history, no surface codes, hundredths, an empty profile_id.
  const FlagColumn* expert = FindFlags(cast.levels, "temperature", FlagSource::kExpert);
  ASSERT_NE(expert, nullptr);
  EXPECT_EQ(expert->scheme, FlagScheme::kMqnc);
  EXPECT_EQ(expert->origin, "ProfQP");
  std::map<int, int> counts;
  for (std::uint8_t flag : expert->values) ++counts[flag];
  EXPECT_EQ(counts, (std::map<int, int>{{1, 410}, {4, 1332}, {5, 5}}));
  const FlagColumn* ours = FindFlags(cast.levels, "temperature", FlagSource::kAutomatic);
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(ours->values.size(), 1747u);
  EXPECT_EQ(cast.history.size(), 9u);
  EXPECT_EQ(CodeValue(cast.meta, "CRC$"), "cf28aeed");
  EXPECT_EQ(cast.meta.comments.size(), 1u);
  EXPECT_EQ(cast.meta.id, "89009778");
  EXPECT_EQ(cast.levels.temperature[6], 25.131);
  EXPECT_EQ(cast.levels.size(), 1747u);
  // --no-qc leaves the expert's flags alone, with nothing of ours beside them.
  const std::string unchecked = dir.Path("unchecked.nc");
  ASSERT_EQ(RunXbt({"netcdf", "--no-qc", "-o", unchecked, mqnc}).status, kExitOk);
  const Cast plain = CastsOf(unchecked).at(0);
  EXPECT_EQ(FindFlags(plain.levels, "temperature", FlagSource::kAutomatic), nullptr);
  EXPECT_NE(FindFlags(plain.levels, "temperature", FlagSource::kExpert), nullptr);
}

TEST(NetcdfOutput, AWriteTheFileSystemRefusesExitsOneWithItsReasonAndLeavesNothing) {
  const ScratchDir dir;
  const std::string drop = xbt::testing::WriteDrop(dir.Path("drop.bin"), 1, 3000);
  fs::create_directory(dir.Path("out"));
  const std::string xbt = XBT_CLI_PATH;
  // 40 KiB of file at the most, with the signal ignored: writes fail with EFBIG.
  const std::string limit = "trap '' XFSZ; ulimit -f 40; ";
  const CliRun cruise = Shell(limit + xbt + " netcdf -o " + dir.Path("out/cruise.nc") + " " + drop);
  EXPECT_EQ(cruise.status, kExitFailed) << cruise.err;
  EXPECT_NE(cruise.err.find("xbt: " + dir.Path("out/cruise.nc") + ": "), std::string::npos) << cruise.err;
  EXPECT_NE(cruise.err.find("File too large"), std::string::npos) << cruise.err;
  EXPECT_EQ(Names(dir.Path("out")), std::vector<std::string>{}) << "a file was left behind";
  const CliRun archive =
      Shell(limit + xbt + " netcdf --per-profile --output-dir " + dir.Path("out") + " " + drop);
  EXPECT_EQ(archive.status, kExitFailed) << archive.err;
  EXPECT_NE(archive.err.find("File too large"), std::string::npos) << archive.err;
  EXPECT_EQ(Names(dir.Path("out")), std::vector<std::string>{});
}

TEST(NetcdfOutput, LinksFifosAndDirectoriesAreNoOutput) {
  const ScratchDir dir;
  const std::string drop = xbt::testing::WriteDrop(dir.Path("drop.bin"));
  const std::string kept = dir.Write("kept.nc", std::string("kept"));
  fs::create_symlink(kept, dir.Path("link.nc"));
  fs::create_symlink(dir.Path("nowhere.nc"), dir.Path("dangling.nc"));
  ASSERT_EQ(mkfifo(dir.Path("fifo.nc").c_str(), 0644), 0);
  fs::create_directory(dir.Path("directory.nc"));
  for (const char* name : {"link.nc", "dangling.nc", "fifo.nc", "directory.nc"}) {
    const CliRun run = RunXbt({"netcdf", "-o", dir.Path(name), drop});
    EXPECT_EQ(run.status, kExitTrouble) << name;
    EXPECT_EQ(run.err.rfind("xbt: " + dir.Path(name) + ": ", 0), 0u) << run.err;
  }
  EXPECT_TRUE(fs::is_symlink(dir.Path("link.nc")));
  EXPECT_EQ(xbt::testing::ReadFileText(kept), "kept");
  EXPECT_TRUE(fs::is_symlink(dir.Path("dangling.nc")));
  EXPECT_FALSE(fs::exists(dir.Path("nowhere.nc")));
  EXPECT_TRUE(fs::is_fifo(dir.Path("fifo.nc")));
}

TEST(NetcdfOutput, AReplacedFileKeepsItsMode) {
  const ScratchDir dir;
  const std::string drop = xbt::testing::WriteDrop(dir.Path("drop.bin"));
  const std::string out = dir.Path("cruise.nc");
  ASSERT_EQ(RunXbt({"netcdf", "-o", out, drop}).status, kExitOk);
  ASSERT_EQ(chmod(out.c_str(), 0444), 0);
  const CliRun again = RunXbt({"netcdf", "-o", out, drop, drop});
  ASSERT_EQ(again.status, kExitOk) << again.err;
  struct stat status {};
  ASSERT_EQ(stat(out.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  EXPECT_EQ(CastsOf(out).size(), 2u);  // the new file, not the old
}

TEST(NetcdfOutput, ADropNotArchivedFailsTheRun) {
  const ScratchDir dir;
  // A probe without a fall rate: its samples have no depths to archive.
  const std::string depthless = xbt::testing::WriteDrop(dir.Path("depthless.bin"), 1, 100, -1, 261);
  const std::string good = xbt::testing::WriteDrop(dir.Path("good.bin"));
  fs::create_directory(dir.Path("out"));
  const CliRun run = RunXbt({"netcdf", "--per-profile", "--output-dir", dir.Path("out"), depthless, good});
  EXPECT_EQ(run.status, kExitFailed) << run.err;
  EXPECT_NE(run.err.find("not written: levels without depth"), std::string::npos) << run.err;
  EXPECT_EQ(Names(dir.Path("out")).size(), 1u);
}

}  // namespace
}  // namespace xbt::tools
