// Reading the background fields, and looking up a drop's background.
#include "formats/climatology/background_fields.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "formats/netcdf/netcdf_reader.h"

namespace xbt::climatology {

namespace {

// Land and the ground below the sea floor: the files' fills are -1e10 and
// -1e34; anything as large is no ocean value.
constexpr float kNoValue = -1e9f;

bool IsValue(float v) { return std::isfinite(v) && v > kNoValue && v < -kNoValue; }

// The largest axis and field read, far beyond any file of this layout (the
// climatology holds 20 x 180 x 360 cells, the sea floor's axes 4,320 and
// 2,161 points), so that a file declaring lengths it does not hold is
// refused before memory is taken for them.
constexpr std::size_t kMostAxisPoints = std::size_t{1} << 16;
constexpr std::size_t kMostCells = std::size_t{1} << 26;

// One file opened for reading, closed when the handle goes; the first
// failure is kept as the reason, naming the file.
class ReadOnlyFile {
 public:
  // A damaged file is refused before the netCDF library sees it, which
  // would take memory for the counts of a damaged header or crash on a
  // damaged netCDF-4 file.
  explicit ReadOnlyFile(const std::string& path) : path_(path) {
    const std::string trouble = netcdf::TroubleOpening(path, [&path] {
      int id = -1;
      if (nc_open(path.c_str(), NC_NOWRITE, &id) == NC_NOERR) nc_close(id);
    });
    if (!trouble.empty()) {
      Fail("cannot be read (" + trouble + ")");
      return;
    }
    open_ = Check(nc_open(path.c_str(), NC_NOWRITE, &id_), "cannot be read");
  }
  ~ReadOnlyFile() {
    if (open_) nc_close(id_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  // The file's id, which the caller now closes.
  int Release() {
    open_ = false;
    return id_;
  }

  // The variable's dimension lengths, outermost first; empty on failure.
  std::vector<std::size_t> Shape(const char* name, int& var) {
    std::vector<std::size_t> shape;
    if (!ok() || !Check(nc_inq_varid(id_, name, &var), std::string("has no variable ") + name))
      return shape;
    int rank = 0;
    if (!Check(nc_inq_varndims(id_, var, &rank), name)) return shape;
    std::vector<int> dims(static_cast<std::size_t>(rank));
    if (!Check(nc_inq_vardimid(id_, var, dims.data()), name)) return shape;
    for (const int dim : dims) {
      std::size_t length = 0;
      if (!Check(nc_inq_dimlen(id_, dim, &length), name)) return {};
      shape.push_back(length);
    }
    return shape;
  }
  // Reads a field of `count` values; a classic file's bytes were checked
  // before it was opened, a netCDF-4 file's (compressed) are bounded here.
  bool Read(int var, std::vector<float>& values, std::size_t count) {
    if (!ok()) return false;
    if (count > kMostCells) return Fail("declares a field of more cells than any climatology");
    values.resize(count);
    return ok() && Check(nc_get_var_float(id_, var, values.data()), "cannot read a field");
  }
  bool Read(const char* name, std::vector<double>& values) {
    int var = -1;
    const std::vector<std::size_t> shape = Shape(name, var);
    if (shape.size() != 1) return Fail(std::string("has no axis ") + name);
    if (shape[0] > kMostAxisPoints) return Fail(std::string("declares too long an axis ") + name);
    values.resize(shape[0]);
    return Check(nc_get_var_double(id_, var, values.data()), name);
  }
  bool Fail(const std::string& why) {
    if (ok()) reason_ = path_ + ": " + why;
    return false;
  }

 private:
  bool Check(int status, const std::string& what) {
    if (status == NC_NOERR) return true;
    return Fail(what + " (" + nc_strerror(status) + ")");
  }
  std::string path_;
  std::string reason_;
  int id_ = -1;
  bool open_ = false;
};

}  // namespace

std::string DataDirectory(const std::string& named) {
  if (!named.empty()) return named;
  const char* variable = std::getenv(kDirectoryVariable);
  if (variable != nullptr && *variable != '\0') return variable;
  return kDebianDirectory;
}

BackgroundFields::~BackgroundFields() {
  if (floorFile_ >= 0) nc_close(floorFile_);
}

bool BackgroundFields::Load(const std::string& directory, std::string& reason) {
  loaded_ = false;
  // An even axis from its first and last values: of longitude, once round
  // the globe (the cells wrap at 360 degrees); of latitude, within the poles.
  auto even = [](const std::vector<double>& axis, Grid& grid, bool longitude) {
    if (axis.size() < 2 || !std::isfinite(axis.front()) || !std::isfinite(axis.back()) ||
        !(axis.back() > axis.front()))
      return false;
    grid.first = axis.front();
    grid.count = static_cast<int>(axis.size());
    grid.step = (axis.back() - axis.front()) / (grid.count - 1);
    if (longitude) return std::fabs(grid.step * grid.count - 360.0) <= grid.step / 2;
    return axis.front() >= -90.0 && axis.back() <= 90.0;
  };
  {
    ReadOnlyFile file(directory + "/levitus_climatology.cdf");
    std::vector<double> x, y;
    int temperature = -1, salinity = -1;
    file.Read("XAXLEVITR", x);
    file.Read("YAXLEVITR", y);
    file.Read("ZAXLEVITR", depth_);
    // Standard depths from the surface down: the columns rely on them.
    for (std::size_t k = 0; file.ok() && k < depth_.size(); ++k)
      if (!std::isfinite(depth_[k]) || depth_[k] < 0 || (k > 0 && !(depth_[k] > depth_[k - 1])))
        file.Fail("ZAXLEVITR does not hold depths increasing from the surface");
    const std::vector<std::size_t> shape = file.Shape("TEMP", temperature);
    const std::vector<std::size_t> salt = file.Shape("SALT", salinity);
    if (file.ok() && (shape.size() != 3 || shape != salt || shape[0] != depth_.size() ||
                      shape[1] != y.size() || shape[2] != x.size() || !even(x, x_, true) ||
                      !even(y, y_, false)))
      file.Fail("TEMP and SALT are not laid out over ZAXLEVITR, YAXLEVITR and XAXLEVITR");
    const std::size_t cells = file.ok() ? shape[0] * shape[1] * shape[2] : 0;
    if (file.ok()) {
      file.Read(temperature, temperature_, cells);
      file.Read(salinity, salinity_, cells);
    }
    if (!file.ok()) {
      reason = file.reason();
      return false;
    }
  }
  {
    ReadOnlyFile file(directory + "/etopo5.cdf");
    std::vector<double> x, y;
    int relief = -1;
    file.Read("ETOPO05_X", x);
    file.Read("ETOPO05_Y", y);
    const std::vector<std::size_t> shape = file.Shape("ROSE", relief);
    if (file.ok() && (shape.size() != 2 || shape[0] != y.size() || shape[1] != x.size() ||
                      !even(x, floorX_, true) || !even(y, floorY_, false)))
      file.Fail("ROSE is not laid out over ETOPO05_Y and ETOPO05_X");
    if (!file.ok()) {
      reason = file.reason();
      return false;
    }
    const std::lock_guard<std::mutex> hold(floorLock_);
    if (floorFile_ >= 0) nc_close(floorFile_);
    floorFile_ = file.Release();
    floorVariable_ = relief;
  }
  loaded_ = true;
  return true;
}

float BackgroundFields::Cell(const std::vector<float>& field, std::size_t k, int j, int i) const {
  const auto nx = static_cast<std::size_t>(x_.count), ny = static_cast<std::size_t>(y_.count);
  return field[(k * ny + static_cast<std::size_t>(j)) * nx + static_cast<std::size_t>(i)];
}

// The column bilinear between cells (j, i) .. (j + 1, i + 1) with weights wy
// and wx towards the second ones, over the cells that hold ocean at each
// depth; the column ends at the first depth none of them holds.
void BackgroundFields::ColumnOf(int j, int i, double wy, double wx, qc::Background& out) const {
  const int j1 = std::min(j + 1, y_.count - 1), i1 = (i + 1) % x_.count;
  const struct {
    int j, i;
    double w;
  } cells[4] = {{j, i, (1 - wy) * (1 - wx)}, {j, i1, (1 - wy) * wx},
                {j1, i, wy * (1 - wx)}, {j1, i1, wy * wx}};
  for (std::size_t k = 0; k < depth_.size(); ++k) {
    double t = 0, s = 0, weight = 0, plainT = 0, plainS = 0;
    int present = 0;
    for (const auto& cell : cells) {
      const float ct = Cell(temperature_, k, cell.j, cell.i), cs = Cell(salinity_, k, cell.j, cell.i);
      if (!IsValue(ct) || !IsValue(cs)) continue;
      t += cell.w * ct, s += cell.w * cs, weight += cell.w;
      plainT += ct, plainS += cs, ++present;
    }
    if (present == 0) break;
    out.depth.push_back(depth_[k]);
    // Only cells of no weight hold ocean: their plain mean.
    out.temperature.push_back(weight > 0 ? t / weight : plainT / present);
    out.salinity.push_back(weight > 0 ? s / weight : plainS / present);
  }
}

qc::Background BackgroundFields::At(double latitude, double longitude) const {
  qc::Background b;
  if (!loaded_ || !std::isfinite(latitude) || !std::isfinite(longitude) ||
      std::fabs(latitude) > 90)
    return b;
  // Cell coordinates: longitude east modulo 360 from the first cell centre.
  const double fx = std::fmod(std::fmod(longitude - x_.first, 360.0) + 360.0, 360.0) / x_.step;
  const double fy = std::clamp((latitude - y_.first) / y_.step, 0.0, y_.count - 1.0);
  const int i = static_cast<int>(std::floor(fx)) % x_.count;
  const int j = std::min(static_cast<int>(std::floor(fy)), y_.count - 1);
  ColumnOf(j, i, fy - j, fx - std::floor(fx), b);
  if (b.depth.empty()) {
    // On the coast: the nearest cell centre with ocean at the surface, within
    // two cells.
    const int ni = static_cast<int>(std::lround(fx)) % x_.count;
    const int nj = std::clamp(static_cast<int>(std::lround(fy)), 0, y_.count - 1);
    double nearest = std::numeric_limits<double>::infinity();
    int bestJ = -1, bestI = -1;
    for (int dj = -2; dj <= 2; ++dj)
      for (int di = -2; di <= 2; ++di) {
        const int cj = nj + dj, ci = ((ni + di) % x_.count + x_.count) % x_.count;
        if (cj < 0 || cj >= y_.count) continue;
        if (!IsValue(Cell(temperature_, 0, cj, ci)) || !IsValue(Cell(salinity_, 0, cj, ci))) continue;
        const double distance = std::hypot(nj + dj - fy, ni + di - fx);
        if (distance < nearest) nearest = distance, bestJ = cj, bestI = ci;
      }
    if (bestJ >= 0) ColumnOf(bestJ, bestI, 0.0, 0.0, b);
  }

  // The sea floor: the shallowest and deepest of the cells around the
  // nearest grid point; land counts as no depth at all.
  const double gx =
      std::fmod(std::fmod(longitude - floorX_.first, 360.0) + 360.0, 360.0) / floorX_.step;
  const double gy = std::clamp((latitude - floorY_.first) / floorY_.step, 0.0, floorY_.count - 1.0);
  const int ci = static_cast<int>(std::lround(gx)) % floorX_.count;
  const int cj = std::clamp(static_cast<int>(std::lround(gy)), 0, floorY_.count - 1);
  double shallowest = std::numeric_limits<double>::infinity(), deepest = -shallowest;
  constexpr int kSide = 2 * kSeaFloorRadius + 1;
  float window[kSide][kSide];
  const int top = std::max(0, cj - kSeaFloorRadius);
  const int rows = std::min(floorY_.count - 1, cj + kSeaFloorRadius) - top + 1;
  const int first = ci - kSeaFloorRadius;
  bool read = true;
  {
    const std::lock_guard<std::mutex> hold(floorLock_);
    if (first >= 0 && first + kSide <= floorX_.count) {
      // The block at once; where it straddles the first column, cell by cell.
      const std::size_t start[2] = {static_cast<std::size_t>(top), static_cast<std::size_t>(first)};
      const std::size_t count[2] = {static_cast<std::size_t>(rows), kSide};
      read = nc_get_vara_float(floorFile_, floorVariable_, start, count, &window[0][0]) == NC_NOERR;
    } else {
      for (int r = 0; r < rows && read; ++r)
        for (int k = 0; k < kSide && read; ++k) {
          const std::size_t at[2] = {static_cast<std::size_t>(top + r),
                                     static_cast<std::size_t>(((first + k) % floorX_.count +
                                                               floorX_.count) % floorX_.count)};
          read = nc_get_var1_float(floorFile_, floorVariable_, at, &window[r][k]) == NC_NOERR;
        }
    }
  }
  for (int r = 0; r < rows && read; ++r)
    for (int k = 0; k < kSide; ++k) {
      if (!IsValue(window[r][k])) continue;
      const double depth = std::max(0.0, -static_cast<double>(window[r][k]));
      shallowest = std::min(shallowest, depth);
      deepest = std::max(deepest, depth);
    }
  if (deepest >= shallowest) {
    b.seaFloorShallowest = shallowest;
    b.seaFloorDeepest = deepest;
  }
  return b;
}

}  // namespace xbt::climatology
