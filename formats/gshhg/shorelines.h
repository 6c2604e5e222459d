// Shorelines from GSHHG (Wessel and Smith 1996, "A global, self-consistent,
// hierarchical, high-resolution shoreline database", J. Geophys. Res. 101,
// 8741-8743), in the binned netCDF layout that GMT reads and Debian's
// gmt-gshhg-low installs:
//
//   Bin_size_in_minutes, N_bins_in_360_longitude_range,
//   N_bins_in_180_degree_latitude_range       the grid of bins: 600' (10°)
//                                             bins, 36 x 18, numbered row by
//                                             row from the north-west corner
//                                             (90°N, 0°E) eastward
//   Id_of_first_segment_in_a_bin[bin],
//   N_segments_in_a_bin[bin]                  each bin's segments
//   Id_of_first_point_in_a_segment[segment],
//   Embedded_npts_levels_exit_entry_for_a_segment[segment]
//                                             bits 9 and up: its points;
//                                             6-8: its level (1 the shore of
//                                             the sea, 2 lakes, 3 islands in
//                                             lakes, 4 ponds, 6 Antarctica's
//                                             grounding line); 3-5 and 0-2:
//                                             the bin sides where it leaves
//                                             and enters
//   Relative_longitude_from_SW_corner_of_bin[point],
//   Relative_latitude_from_SW_corner_of_bin[point]
//                                             unsigned 16 bits, 65535 = the
//                                             bin's size from its south-west
//                                             corner
//
// A segment is a piece of a shoreline inside one bin; pieces of
// neighbouring bins meet on the bin's side, so drawing each segment draws
// the shore.
#pragma once

#include <string>
#include <vector>

namespace xbt::gshhg {

// Where Debian installs the low-resolution shorelines (gmt-gshhg-low, 550 kB:
// about 1 km between points).
inline constexpr const char* kDebianLowResolution = "/usr/share/gmt-gshhg/binned_GSHHS_l.nc";

// The shore of the sea (Antarctica's ice front included).
inline constexpr int kSeaShoreLevel = 1;

struct ShorePoint {
  double latitude;   // degrees north
  double longitude;  // degrees east, 0..360
};

// The segments of level `level` in the bins that meet the region south..north,
// west..east (degrees; east may exceed 180 for a region across the
// antimeridian, and west..east may cover all 360). False, with the reason
// naming what is wrong, when the file cannot be read or is not laid out as
// above; every index the file holds is checked before it is followed.
bool ReadShorelines(const std::string& path, double south, double north, double west, double east,
                    int level, std::vector<std::vector<ShorePoint>>& lines, std::string& reason);

}  // namespace xbt::gshhg
