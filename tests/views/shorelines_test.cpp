// GSHHG's binned shorelines: a small file written here in the layout, read
// back bin by bin, level by level and region by region; files that break the
// layout refused by name; Debian's low-resolution file read in place.
#include "formats/gshhg/shorelines.h"

#include <gtest/gtest.h>
#include <netcdf.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace xbt::gshhg {
namespace {

// What a test file holds: 10° bins; every segment given as its bin, level
// and points (relative 0..65535 from the bin's south-west corner).
struct Segment {
  int bin;
  int level;
  std::vector<std::pair<int, int>> points;  // longitude, latitude fractions
};

struct Layout {
  int minutes = 600;
  int across = 36, down = 18;
  std::vector<Segment> segments;
  int extraPoints = 0;  // points the last segment claims beyond the arrays
  bool withLatitudes = true;
};

std::string Write(const Layout& layout, const std::string& name) {
  const std::string path =
      (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()) + ".nc"))
          .string();
  int nc = -1;
  EXPECT_EQ(nc_create(path.c_str(), NC_CLOBBER, &nc), NC_NOERR);
  const std::size_t bins = static_cast<std::size_t>(layout.across * layout.down);
  std::vector<int> first(bins, 0), count(bins, 0), firstPoint, info;
  std::vector<short> lon, lat;
  // Segments in bin order, as the files hold them.
  for (std::size_t b = 0; b < bins; ++b) {
    first[b] = static_cast<int>(info.size());
    for (const Segment& s : layout.segments) {
      if (s.bin != static_cast<int>(b)) continue;
      ++count[b];
      firstPoint.push_back(static_cast<int>(lon.size()));
      info.push_back(static_cast<int>(s.points.size()) << 9 | s.level << 6);
      for (const auto& [x, y] : s.points) {
        lon.push_back(static_cast<short>(static_cast<unsigned short>(x)));
        lat.push_back(static_cast<short>(static_cast<unsigned short>(y)));
      }
    }
  }
  if (layout.extraPoints > 0) info.back() += layout.extraPoints << 9;
  int scalar = -1, binDim = -1, segDim = -1, ptDim = -1;
  nc_def_dim(nc, "Dimension_of_scalar", 1, &scalar);
  nc_def_dim(nc, "Dimension_of_bin_arrays", bins, &binDim);
  nc_def_dim(nc, "Dimension_of_segment_arrays", info.size(), &segDim);
  nc_def_dim(nc, "Dimension_of_point_arrays", lon.size(), &ptDim);
  struct Variable {
    const char* name;
    nc_type type;
    int dim;
    const void* values;
  };
  const int minutes = layout.minutes, across = layout.across, down = layout.down;
  std::vector<Variable> variables = {
      {"Bin_size_in_minutes", NC_INT, scalar, &minutes},
      {"N_bins_in_360_longitude_range", NC_INT, scalar, &across},
      {"N_bins_in_180_degree_latitude_range", NC_INT, scalar, &down},
      {"Id_of_first_segment_in_a_bin", NC_INT, binDim, first.data()},
      {"N_segments_in_a_bin", NC_INT, binDim, count.data()},
      {"Id_of_first_point_in_a_segment", NC_INT, segDim, firstPoint.data()},
      {"Embedded_npts_levels_exit_entry_for_a_segment", NC_INT, segDim, info.data()},
      {"Relative_longitude_from_SW_corner_of_bin", NC_SHORT, ptDim, lon.data()}};
  if (layout.withLatitudes)
    variables.push_back({"Relative_latitude_from_SW_corner_of_bin", NC_SHORT, ptDim, lat.data()});
  std::vector<int> ids;
  for (const Variable& v : variables) {
    int id = -1;
    EXPECT_EQ(nc_def_var(nc, v.name, v.type, 1, &v.dim, &id), NC_NOERR) << v.name;
    ids.push_back(id);
  }
  nc_enddef(nc);
  for (std::size_t i = 0; i < variables.size(); ++i)
    EXPECT_EQ(nc_put_var(nc, ids[i], variables[i].values), NC_NOERR) << variables[i].name;
  nc_close(nc);
  return path;
}

// The bin of a row from the north and a column from 0°E: row r spans 90 - 10(r+1) .. 90 - 10r, column c spans 10c .. 10c + 10.
constexpr int BinAt(int row, int column) { return row * 36 + column; }

TEST(Shorelines, SegmentsOfABinAtTheirPlaceAndLevel) {
  Layout layout;
  // Row 11 (20..30°S), column 15 (150..160°E): a coast from its south-west
  // corner to the middle; a lake beside it; and a coast across the globe.
  layout.segments = {{BinAt(11, 15), 1, {{0, 0}, {32767, 65535}}},
                     {BinAt(11, 15), 2, {{100, 100}, {200, 200}}},
                     {BinAt(3, 1), 1, {{0, 0}, {65535, 65535}}}};
  const std::string path = Write(layout, "bins");
  std::vector<std::vector<ShorePoint>> lines;
  std::string reason;
  ASSERT_TRUE(ReadShorelines(path, -40, -10, 140, 170, kSeaShoreLevel, lines, reason)) << reason;
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 2u);
  EXPECT_NEAR(lines[0][0].latitude, -30, 1e-9);
  EXPECT_NEAR(lines[0][0].longitude, 150, 1e-9);
  EXPECT_NEAR(lines[0][1].latitude, -20, 1e-9);
  EXPECT_NEAR(lines[0][1].longitude, 155, 1e-3);
  // The lake at its own level; the whole globe gives both coasts.
  lines.clear();
  ASSERT_TRUE(ReadShorelines(path, -40, -10, 140, 170, 2, lines, reason));
  EXPECT_EQ(lines.size(), 1u);
  lines.clear();
  ASSERT_TRUE(ReadShorelines(path, -90, 90, -180, 180, 1, lines, reason));
  EXPECT_EQ(lines.size(), 2u);
  // A region across the antimeridian, 170°E to 190°E (-170), meets no bin here;
  // one from 140°E to 520°E is the whole circle.
  lines.clear();
  ASSERT_TRUE(ReadShorelines(path, -40, -10, 170, 190, 1, lines, reason));
  EXPECT_TRUE(lines.empty());
  lines.clear();
  ASSERT_TRUE(ReadShorelines(path, -90, 90, 140, 520, 1, lines, reason));
  EXPECT_EQ(lines.size(), 2u);
  std::filesystem::remove(path);
}

TEST(Shorelines, FilesOutOfLayoutAreRefusedByName) {
  struct Case {
    const char* name;
    Layout layout;
    std::string reason;
  };
  Layout wrongBins;
  wrongBins.minutes = 300;
  wrongBins.segments = {{0, 1, {{0, 0}, {1, 1}}}};
  Layout beyond;
  beyond.segments = {{0, 1, {{0, 0}, {1, 1}}}};
  beyond.extraPoints = 5;
  Layout noLatitudes;
  noLatitudes.withLatitudes = false;
  noLatitudes.segments = {{0, 1, {{0, 0}, {1, 1}}}};
  const Case cases[] = {
      {"bins", wrongBins, "bins of 300' in 36 x 18 do not cover the globe"},
      {"beyond", beyond, "segment 0 names points the file does not hold"},
      {"latitudes", noLatitudes, "no one-dimensional variable Relative_latitude_from_SW_corner_of_bin"},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.layout, c.name);
    std::vector<std::vector<ShorePoint>> lines;
    std::string reason;
    EXPECT_FALSE(ReadShorelines(path, -90, 90, -180, 180, 1, lines, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    std::filesystem::remove(path);
  }
  std::vector<std::vector<ShorePoint>> lines;
  std::string reason;
  EXPECT_FALSE(ReadShorelines("/nonexistent/shore.nc", -90, 90, -180, 180, 1, lines, reason));
  EXPECT_FALSE(reason.empty());
}

TEST(Shorelines, DebiansLowResolutionFileAroundTheCoralSea) {
  if (!std::filesystem::exists(kDebianLowResolution)) GTEST_SKIP() << "gmt-gshhg-low not installed";
  std::vector<std::vector<ShorePoint>> lines;
  std::string reason;
  ASSERT_TRUE(ReadShorelines(kDebianLowResolution, -25, -5, 140, 165, kSeaShoreLevel, lines, reason))
      << reason;
  EXPECT_GT(lines.size(), 20u);
  // Every point within the 10° bins around the region.
  for (const auto& line : lines)
    for (const ShorePoint& p : line) {
      EXPECT_GE(p.latitude, -30.0);
      EXPECT_LE(p.latitude, 0.0);
      EXPECT_GE(p.longitude, 140.0);
      EXPECT_LE(p.longitude, 170.0);
    }
}

}  // namespace
}  // namespace xbt::gshhg
