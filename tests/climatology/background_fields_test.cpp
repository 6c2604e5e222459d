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

// One position of the table: its coordinates, the two sea floor depths expected there, and its
// levels as three parallel vectors that share an index.
struct Expected {
  double latitude, longitude, shallowest, deepest;
  std::vector<double> depth, temperature, salinity;
};

// A "position " line opens an entry and each later line of three numbers adds one level to the
// newest entry. A table that cannot be opened gives an empty vector, which the caller has to check
// for.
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
    // Lines ahead of the first position, and lines that do not begin with three numbers, are
    // passed over. The emptiness test comes first because back() on an empty vector is undefined.
    if (!table.empty() && (words >> z >> t >> s)) {
      table.back().depth.push_back(z);
      table.back().temperature.push_back(t);
      table.back().salinity.push_back(s);
    }
  }
  return table;
}

// Both files have to be there: with either one missing, the comparison is skipped rather than
// failed.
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
  // Without a lower bound, an unread or emptied table would let the loop below pass without
  // comparing anything.
  ASSERT_GE(table.size(), 8u);
  for (const Expected& e : table) {
    const qc::Background b = fields.At(e.latitude, e.longitude);
    const std::string where = std::to_string(e.latitude) + " " + std::to_string(e.longitude);
    // Sea floor and level depths must match the table exactly; only temperature and salinity get a
    // tolerance, 1e-4.
    EXPECT_EQ(b.seaFloorShallowest, e.shallowest) << where;
    EXPECT_EQ(b.seaFloorDeepest, e.deepest) << where;
    // Fatal, because the loop below indexes the looked-up levels by the table's: a different
    // number of depths must stop here.
    ASSERT_EQ(b.depth, e.depth) << where;
    for (std::size_t k = 0; k < e.depth.size(); ++k) {
      EXPECT_NEAR(b.temperature[k], e.temperature[k], 1e-4) << where << " at " << e.depth[k];
      EXPECT_NEAR(b.salinity[k], e.salinity[k], 1e-4) << where << " at " << e.depth[k];
    }
  }
  // Off the globe, and on land far from the sea: no climatology.
  EXPECT_TRUE(fields.At(91, 0).depth.empty());
  // NaN compares false with every bound, so a range check that only looks for values too large or
  // too small would let it through.
  EXPECT_TRUE(fields.At(NAN, 0).depth.empty());
  const qc::Background sahara = fields.At(23.0, 12.0);
  EXPECT_TRUE(sahara.depth.empty());
  EXPECT_EQ(sahara.seaFloorDeepest, 0.0);
}

TEST(BackgroundFields, AFolderWithoutTheFilesOrWithOthersIsRefusedWithTheReason) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("xbt_climatology_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  BackgroundFields fields;
  std::string reason;
  EXPECT_FALSE(fields.Load(dir.string(), reason));
  EXPECT_NE(reason.find("levitus_climatology.cdf: cannot be read"), std::string::npos) << reason;
  // After a refused load a lookup still answers, with no levels.
  EXPECT_TRUE(fields.At(0, 0).depth.empty());

  // A netCDF file under the name whose TEMP has no depth axis.
  int id = -1, x = -1, var = -1;
  const std::string path = (dir / "levitus_climatology.cdf").string();
  ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &id), NC_NOERR);
  nc_def_dim(id, "XAXLEVITR", 4, &x);
  // Both definitions write their id to the same variable, as no data is put into either and the
  // ids are not needed again.
  nc_def_var(id, "XAXLEVITR", NC_DOUBLE, 1, &x, &var);
  nc_def_var(id, "TEMP", NC_FLOAT, 1, &x, &var);
  nc_close(id);
  // The longitude axis is defined, so the reason is expected to name the latitude axis, the one
  // that is missing.
  EXPECT_FALSE(fields.Load(dir.string(), reason));
  EXPECT_NE(reason.find("levitus_climatology.cdf: has no variable YAXLEVITR"), std::string::npos)
      << reason;
  fs::remove_all(dir);
}

// A climatology of 2 x `nx` cells round the globe over the given standard
// depths, written as Ferret lays it out; cut to `keep` bytes when not 0.
void WriteClimatology(const std::string& path, const std::vector<double>& depths,
                      std::size_t nx = 2, std::uintmax_t keep = 0) {
  int id = -1, dims[3], var = -1;
  ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &id), NC_NOERR);
  // Dimensions run depth, latitude, longitude, the last varying fastest, so a field holds depths x
  // 2 x nx values.
  nc_def_dim(id, "ZAXLEVITR", depths.size(), &dims[0]);
  nc_def_dim(id, "YAXLEVITR", 2, &dims[1]);
  nc_def_dim(id, "XAXLEVITR", nx, &dims[2]);
  int z = -1, y = -1, x = -1, t = -1, s = -1;
  nc_def_var(id, "ZAXLEVITR", NC_DOUBLE, 1, &dims[0], &z);
  nc_def_var(id, "YAXLEVITR", NC_DOUBLE, 1, &dims[1], &y);
  nc_def_var(id, "XAXLEVITR", NC_DOUBLE, 1, &dims[2], &x);
  nc_def_var(id, "TEMP", NC_FLOAT, 3, dims, &t);
  nc_def_var(id, "SALT", NC_FLOAT, 3, dims, &s);
  // A classic netCDF file takes data only after define mode is left.
  nc_enddef(id);
  const double ys[] = {0.5, 1.5};
  std::vector<double> xs(nx);
  // Even steps round the globe from 20.5: two cells lie at 20.5 and 200.5, and 2,000 cells are
  // 0.18 degrees apart.
  for (std::size_t i = 0; i < nx; ++i) xs[i] = 20.5 + 360.0 * static_cast<double>(i) / nx;
  nc_put_var_double(id, z, depths.data());
  nc_put_var_double(id, y, ys);
  nc_put_var_double(id, x, xs.data());
  const std::vector<float> field(depths.size() * 2 * nx, 10.0f);
  nc_put_var_float(id, t, field.data());
  nc_put_var_float(id, s, field.data());
  // Closing writes out what the library still buffers, so the cut has to come after it.
  ASSERT_EQ(nc_close(id), NC_NOERR);
  if (keep > 0) fs::resize_file(path, keep);
  (void)var;
}

TEST(BackgroundFields, AClimatologyWhoseDepthsOrBytesAreWrongIsRefused) {
  const fs::path dir = fs::temp_directory_path() / ("xbt_climatology_z_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "levitus_climatology.cdf").string();
  // Depths 0, 10, up to 490 increase properly, which leaves the cut as the only thing wrong with
  // the last case.
  std::vector<double> deep(50);
  for (std::size_t k = 0; k < deep.size(); ++k) deep[k] = 10.0 * static_cast<double>(k);
  const struct {
    std::vector<double> depths;
    std::size_t nx;
    std::uintmax_t keep;
    const char* reason;
  } cases[] = {
      // Laid out right: read, and the sea floor's file is the one missing.
      {{0, 10, 20}, 2, 0, "etopo5.cdf: cannot be read"},
      {{0, 20, 10}, 2, 0, "levitus_climatology.cdf: ZAXLEVITR does not hold depths increasing"},
      {{0, 10, 10}, 2, 0, "levitus_climatology.cdf: ZAXLEVITR does not hold depths increasing"},
      {{-5, 10, 20}, 2, 0, "levitus_climatology.cdf: ZAXLEVITR does not hold depths increasing"},
      {{0, NAN, 20}, 2, 0, "levitus_climatology.cdf: ZAXLEVITR does not hold depths increasing"},
      // 50 x 2 x 2,000 cells of each field, cut to 100 kB: the axes kept,
      // the fields' 1.6 MB not.
      {deep, 2000, 100000, "levitus_climatology.cdf: cannot be read (cut short"},
  };
  for (const auto& c : cases) {
    WriteClimatology(path, c.depths, c.nx, c.keep);
    // A new object for each case, so that nothing carries over from the one before; the file
    // itself is overwritten under the same name.
    BackgroundFields fields;
    std::string reason;
    // Even the well-formed climatology fails to load, since the folder has no etopo5.cdf; only the
    // reason tells the cases apart.
    EXPECT_FALSE(fields.Load(dir.string(), reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  fs::remove_all(dir);
}

TEST(BackgroundFields, TheFolderIsNamedOrFromTheEnvironmentOrDebians) {
  ::unsetenv(kDirectoryVariable);
  EXPECT_EQ(DataDirectory(""), kDebianDirectory);
  ::setenv(kDirectoryVariable, "/data/levitus", 1);
  EXPECT_EQ(DataDirectory(""), "/data/levitus");
  // The variable is still set here, which shows that a folder given by name wins over it.
  EXPECT_EQ(DataDirectory("/named"), "/named");
  ::unsetenv(kDirectoryVariable);
}

}  // namespace
}  // namespace xbt::climatology
