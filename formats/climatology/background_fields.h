// The background fields a drop is held against, read from the data files of
// Debian's ferret-datasets (NOAA data distributed with Ferret):
//
//   levitus_climatology.cdf  TEMP, SALT (ZAXLEVITR, YAXLEVITR, XAXLEVITR):
//                            20 standard depths 0-5000 m, 1 degree cells
//                            centred at 20.5..379.5 E and -89.5..89.5 N,
//                            fill -1e10 on land and below the sea floor
//   etopo5.cdf               ROSE (ETOPO05_Y, ETOPO05_X): relief in metres,
//                            negative below sea level, on a 5' grid
//                            0..359.92 E, -90..90 N
//
// The axes are read from the files; the grids are taken as even, as the
// files state (point_spacing = "even").
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "../../qc/background.h"

namespace xbt::climatology {

// Where Debian installs the files.
inline constexpr const char* kDebianDirectory = "/usr/share/ferret-vis/data";
// The environment variable that names another directory.
inline constexpr const char* kDirectoryVariable = "XBT_CLIMATOLOGY";

// The directory to read: `named` when not empty, else $XBT_CLIMATOLOGY when
// set and not empty, else Debian's. "none" asks for no background.
std::string DataDirectory(const std::string& named);
inline constexpr const char* kNoBackground = "none";

// The sea-floor search radius, in ETOPO5 cells (5' each) either way: the
// background's shallowest and deepest sea floor are those of the 5 x 5 cells
// around the position. 5' cells alone are too coarse near slopes (T5_00002's
// memo gives 2,319 m where the nearest cell gives 219 m, CAST_06 hits the
// bottom at 385 m where it gives 206 m); within 10' both lie between the
// shallowest and the deepest.
inline constexpr int kSeaFloorRadius = 2;

// The climatology is read whole (10 MB); of the sea floor (37 MB) only the
// cells around each position asked for, from the file kept open.
class BackgroundFields {
 public:
  BackgroundFields() = default;
  ~BackgroundFields();
  BackgroundFields(const BackgroundFields&) = delete;
  BackgroundFields& operator=(const BackgroundFields&) = delete;

  // Reads the climatology and the sea floor of `directory`; false, with the
  // reason naming the file, when one cannot be read or is not laid out as
  // above.
  bool Load(const std::string& directory, std::string& reason);

  // The background at a position (degrees north and east): the climatology
  // bilinear between the four cell centres around it, over those that hold
  // ocean at each depth (the nearest ocean cell within two cells where none
  // of the four does at the surface), and the sea floor around it. Without
  // a climatology there (on land, or off the grid) the columns are empty;
  // without a sea floor its depths are NaN. Safe to call from several
  // threads at once.
  qc::Background At(double latitude, double longitude) const;

 private:
  struct Grid {  // an even axis
    double first = 0, step = 1;
    int count = 0;
  };
  Grid x_, y_, floorX_, floorY_;
  std::vector<double> depth_;
  std::vector<float> temperature_, salinity_;  // [depth][y][x]
  int floorFile_ = -1, floorVariable_ = -1;  // etopo5.cdf, kept open, and ROSE
  mutable std::mutex floorLock_;              // the netCDF library is not thread-safe
  bool loaded_ = false;

  float Cell(const std::vector<float>& field, std::size_t k, int j, int i) const;
  void ColumnOf(int j, int i, double wy, double wx, qc::Background& out) const;
};

}  // namespace xbt::climatology
