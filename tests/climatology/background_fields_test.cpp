// The background read from Debian's ferret-datasets, in place, against the
// values python3-netcdf4 reads from the same files (background_table.txt,
// written by background_table.py beside it); and the reasons a folder
// without the files, or with a file laid out otherwise, gives.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/climatology/background_fields.h"
#include "qc/background.h"

namespace xbt::climatology {
namespace {

namespace fs = std::filesystem;

struct Expected {
  double latitude, longitude, shallowest, deepest;
  std::vector<double> depth, temperature, salinity;
};

std::vector<Expected> ReadTable() {
  std::ifstream in(std::string(XBT_TEST_DATA_DIR) + "/climatology/background_table.txt");
  std::vector<Expected> table;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    if (line.rfind("position ", 0) == 0) {
      std::string word;
      Expected e{};
      words >> word >> e.latitude >> e.longitude >> e.shallowest >> e.deepest;
      table.push_back(e);
      continue;
    }
    double z = 0, t = 0, s = 0;
    if (!table.empty() && (words >> z >> t >> s)) {
      table.back().depth.push_back(z);
      table.back().temperature.push_back(t);
      table.back().salinity.push_back(s);
    }
  }
  return table;
}

bool HaveFiles() {
  return fs::exists(fs::path(XBT_CLIMATOLOGY_DIR) / "levitus_climatology.cdf") &&
         fs::exists(fs::path(XBT_CLIMATOLOGY_DIR) / "etopo5.cdf");
}

TEST(BackgroundFields, LookupsAgreeWithTheFilesReadByPython) {
  if (!HaveFiles()) GTEST_SKIP() << "no ferret-datasets in " << XBT_CLIMATOLOGY_DIR;
  BackgroundFields fields;
  std::string reason;
  ASSERT_TRUE(fields.Load(XBT_CLIMATOLOGY_DIR, reason)) << reason;
  const std::vector<Expected> table = ReadTable();
  ASSERT_GE(table.size(), 8u);
  for (const Expected& e : table) {
    const qc::Background b = fields.At(e.latitude, e.longitude);
    const std::string where = std::to_string(e.latitude) + " " + std::to_string(e.longitude);
    EXPECT_EQ(b.seaFloorShallowest, e.shallowest) << where;
    EXPECT_EQ(b.seaFloorDeepest, e.deepest) << where;
    ASSERT_EQ(b.depth, e.depth) << where;
    for (std::size_t k = 0; k < e.depth.size(); ++k) {
      EXPECT_NEAR(b.temperature[k], e.temperature[k], 1e-4) << where << " at " << e.depth[k];
      EXPECT_NEAR(b.salinity[k], e.salinity[k], 1e-4) << where << " at " << e.depth[k];
    }
  }
  // Off the globe, and on land far from the sea: no climatology.
  EXPECT_TRUE(fields.At(91, 0).depth.empty());
  EXPECT_TRUE(fields.At(NAN, 0).depth.empty());
  const qc::Background sahara = fields.At(23.0, 12.0);
  EXPECT_TRUE(sahara.depth.empty());
  EXPECT_EQ(sahara.seaFloorDeepest, 0.0);
}

TEST(BackgroundFields, AFolderWithoutTheFilesOrWithOthersIsRefusedWithTheReason) {
  const fs::path dir = fs::temp_directory_path() / ("xbt_climatology_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  BackgroundFields fields;
  std::string reason;
  EXPECT_FALSE(fields.Load(dir.string(), reason));
  EXPECT_NE(reason.find("levitus_climatology.cdf: cannot be read"), std::string::npos) << reason;
  EXPECT_TRUE(fields.At(0, 0).depth.empty());

  // A netCDF file under the name whose TEMP has no depth axis.
  int id = -1, x = -1, var = -1;
  const std::string path = (dir / "levitus_climatology.cdf").string();
  ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &id), NC_NOERR);
  nc_def_dim(id, "XAXLEVITR", 4, &x);
  nc_def_var(id, "XAXLEVITR", NC_DOUBLE, 1, &x, &var);
  nc_def_var(id, "TEMP", NC_FLOAT, 1, &x, &var);
  nc_close(id);
  EXPECT_FALSE(fields.Load(dir.string(), reason));
  EXPECT_NE(reason.find("levitus_climatology.cdf: has no variable YAXLEVITR"), std::string::npos)
      << reason;
  fs::remove_all(dir);
}

TEST(BackgroundFields, TheFolderIsNamedOrFromTheEnvironmentOrDebians) {
  ::unsetenv(kDirectoryVariable);
  EXPECT_EQ(DataDirectory(""), kDebianDirectory);
  ::setenv(kDirectoryVariable, "/data/levitus", 1);
  EXPECT_EQ(DataDirectory(""), "/data/levitus");
  EXPECT_EQ(DataDirectory("/named"), "/named");
  ::unsetenv(kDirectoryVariable);
}

}  // namespace
}  // namespace xbt::climatology
