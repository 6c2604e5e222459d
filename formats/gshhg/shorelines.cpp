/*
 * Loads the whole shoreline file into integer arrays, then turns the segments of one level into
 * lines of degrees, for the bins that overlap the region asked for. The arrays form a chain: a bin
 * gives a range of segments, a segment gives a range of points, and a point is an offset within
 * its bin. The bin grid and the array lengths are checked before the walk, since its loops index
 * by them; the ranges are checked as each is reached. The first failure ends the read with its
 * reason.
 */
#include "formats/gshhg/shorelines.h"

#include <netcdf.h>

#include <cmath>
#include <cstdint>

namespace xbt::gshhg {

namespace {

// An open netCDF file, closed when it goes.
class File {
 public:
  ~File() {
    if (id_ >= 0) nc_close(id_);
  }
  bool Open(const std::string& path, std::string& reason) {
    const int status = nc_open(path.c_str(), NC_NOWRITE, &id_);
    if (status != NC_NOERR) {
      // Keeps the destructor from closing an id that was never opened.
      id_ = -1;
      reason = nc_strerror(status);
      return false;
    }
    return true;
  }
  // The whole of a one-dimensional variable, as ints.
  bool Read(const char* name, std::vector<int>& values, std::string& reason) const {
    int variable = -1, dimensions = 0, dimension = -1;
    std::size_t length = 0;
    if (nc_inq_varid(id_, name, &variable) != NC_NOERR ||
        nc_inq_varndims(id_, variable, &dimensions) != NC_NOERR || dimensions != 1 ||
        nc_inq_vardimid(id_, variable, &dimension) != NC_NOERR ||
        nc_inq_dimlen(id_, dimension, &length) != NC_NOERR) {
      reason = std::string("no one-dimensional variable ") + name;
      return false;
    }
    values.resize(length);
    // An empty variable succeeds with no values, so callers must check the length before indexing.
    if (length > 0 && nc_get_var_int(id_, variable, values.data()) != NC_NOERR) {
      reason = std::string("variable ") + name + " cannot be read as integers";
      return false;
    }
    return true;
  }
  bool Scalar(const char* name, int& value, std::string& reason) const {
    std::vector<int> values;
    if (!Read(name, values, reason)) return false;
    if (values.size() != 1) {
      reason = std::string(name) + " holds " + std::to_string(values.size()) + " values, not one";
      return false;
    }
    value = values[0];
    return true;
  }

 private:
  int id_ = -1;
};

// Whether longitudes a..a+width overlap west..east (more than touch), any
// turn of the circle.
bool Meets(double a, double width, double west, double east) {
  if (east - west >= 360.0) return true;
  // A bin at 350 with width 10 meets the region -5..5 through the turn -360, which puts it at
  // -10..0.
  for (const double turn : {-360.0, 0.0, 360.0})
    if (a + turn < east && a + turn + width > west) return true;
  return false;
}

}  // namespace

bool ReadShorelines(const std::string& path, double south, double north, double west, double east,
                    int level, std::vector<std::vector<ShorePoint>>& lines, std::string& reason) {
  File file;
  if (!file.Open(path, reason)) return false;
  int minutes = 0, across = 0, down = 0;
  std::vector<int> firstSegment, segments, firstPoint, info, longitude, latitude;
  if (!file.Scalar("Bin_size_in_minutes", minutes, reason) ||
      !file.Scalar("N_bins_in_360_longitude_range", across, reason) ||
      !file.Scalar("N_bins_in_180_degree_latitude_range", down, reason) ||
      !file.Read("Id_of_first_segment_in_a_bin", firstSegment, reason) ||
      !file.Read("N_segments_in_a_bin", segments, reason) ||
      !file.Read("Id_of_first_point_in_a_segment", firstPoint, reason) ||
      !file.Read("Embedded_npts_levels_exit_entry_for_a_segment", info, reason) ||
      !file.Read("Relative_longitude_from_SW_corner_of_bin", longitude, reason) ||
      !file.Read("Relative_latitude_from_SW_corner_of_bin", latitude, reason))
    return false;
  // The products are taken in 64 bits so that large header values cannot overflow: 36 x 600' =
  // 21600' = 360 degrees.
  if (minutes <= 0 || across <= 0 || down <= 0 ||
      static_cast<long long>(across) * minutes != 360LL * 60 ||
      static_cast<long long>(down) * minutes != 180LL * 60) {
    reason = "bins of " + std::to_string(minutes) + "' in " + std::to_string(across) + " x " +
             std::to_string(down) + " do not cover the globe";
    return false;
  }
  const std::size_t bins = static_cast<std::size_t>(across) * static_cast<std::size_t>(down);
  if (firstSegment.size() != bins || segments.size() != bins) {
    reason = "the bin arrays do not hold " + std::to_string(bins) + " bins";
    return false;
  }
  // From here one length stands for both arrays of each pair in the range checks below.
  if (firstPoint.size() != info.size() || longitude.size() != latitude.size()) {
    reason = "the segment or point arrays differ in length";
    return false;
  }
  const double size = minutes / 60.0;
  for (std::size_t bin = 0; bin < bins; ++bin) {
    const double binWest = static_cast<double>(bin % static_cast<std::size_t>(across)) * size;
    // Rows count down from the north, and the added 1 gives the row's southern edge. With 10
    // degree bins, 36 across, bin 40 is column 4, row 1: 40 E and 90 - 2 x 10 = 70 N.
    const double binSouth = 90.0 - static_cast<double>(bin / static_cast<std::size_t>(across) + 1) * size;
    if (binSouth >= north || binSouth + size <= south || !Meets(binWest, size, west, east))
      continue;
    const long long first = firstSegment[bin], count = segments[bin];
    if (first < 0 || count < 0 || first + count > static_cast<long long>(info.size())) {
      reason = "bin " + std::to_string(bin) + " names segments the file does not hold";
      return false;
    }
    for (long long s = first; s < first + count; ++s) {
      // Unsigned, so that the shift for the point count brings in zeros. A word of 2624 gives 2624
      // >> 9 = 5 points and (2624 >> 6) & 7 = level 1.
      const auto word = static_cast<std::uint32_t>(info[static_cast<std::size_t>(s)]);
      if (static_cast<int>((word >> 6) & 7u) != level) continue;
      const long long start = firstPoint[static_cast<std::size_t>(s)];
      const long long points = word >> 9;
      if (start < 0 || start + points > static_cast<long long>(longitude.size())) {
        reason = "segment " + std::to_string(s) + " names points the file does not hold";
        return false;
      }
      std::vector<ShorePoint> line;
      line.reserve(static_cast<std::size_t>(points));
      for (long long p = start; p < start + points; ++p) {
        // Stored as signed shorts; the 16 bits are an unsigned fraction.
        const auto dx = static_cast<std::uint16_t>(longitude[static_cast<std::size_t>(p)]);
        const auto dy = static_cast<std::uint16_t>(latitude[static_cast<std::size_t>(p)]);
        // A stored -1 becomes 65535, exactly the bin's far side. Longitudes stay within 0..360
        // even when the region was matched a turn away.
        line.push_back({binSouth + dy / 65535.0 * size, binWest + dx / 65535.0 * size});
      }
      // A single point draws nothing and is dropped. Lines are added after what the caller's
      // vector already holds, and those added before a later failure remain.
      if (line.size() >= 2) lines.push_back(std::move(line));
    }
  }
  return true;
}

}  // namespace xbt::gshhg
