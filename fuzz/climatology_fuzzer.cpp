// Any bytes read as the background's files: the same bytes stand for both
// the climatology and the sea floor in a folder of their own. Checked: the
// folder loads or is refused with a reason that names the file; a loaded one
// gives at any position a column whose depths increase and whose values are
// numbers, and a sea floor whose shallowest is no deeper than its deepest.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/climatology/background_fields.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path folder = [] {
    const fs::path made =
        fs::temp_directory_path() / ("xbt_fuzz_climatology_" + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }();
  for (const char* name : {"levitus_climatology.cdf", "etopo5.cdf"})
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  xbt::climatology::BackgroundFields fields;
  std::string reason;
  if (!fields.Load(folder.string(), reason)) {
    XBT_FUZZ_CHECK(reason.find(".cdf: ") != std::string::npos, "a refusal that names no file");
    return 0;
  }
  for (const double latitude : {-90.0, -33.5, 0.0, 45.25, 90.0})
    for (const double longitude : {-180.0, -0.01, 0.0, 151.2, 359.99}) {
      const xbt::qc::Background b = fields.At(latitude, longitude);
      XBT_FUZZ_CHECK(b.depth.size() == b.temperature.size() && b.depth.size() == b.salinity.size(),
                     "columns of different lengths");
      for (std::size_t k = 0; k < b.depth.size(); ++k) {
        XBT_FUZZ_CHECK(std::isfinite(b.temperature[k]) && std::isfinite(b.salinity[k]),
                       "a climatological value that is no number");
        XBT_FUZZ_CHECK(k == 0 || !(b.depth[k] < b.depth[k - 1]), "depths out of order");
      }
      XBT_FUZZ_CHECK(std::isnan(b.seaFloorShallowest) || b.seaFloorShallowest <= b.seaFloorDeepest,
                     "a sea floor shallowest below its deepest");
    }
  return 0;
}
