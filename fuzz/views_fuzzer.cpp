// The pictures of any drops: the bytes give a few drops (positions and
// launch times anywhere, out of order, missing, beyond the globe) with levels
// of any depth and temperature (missing, infinite, huge, repeated), each
// accepted, rejected or missing. The profile plot, the section, the map and
// the report may neither crash nor hang, and every picture must come out
// without a NaN or an infinity in it.
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "views/cruise_report.h"
#include "views/profile_plot.h"

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A value that is mostly ordinary, sometimes not a number or infinite.
  double Value(double scale) {
    switch (Byte() % 16) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return std::numeric_limits<double>::infinity();
      case 2:
        return -1e300;
      case 3: {
        double raw = 0;
        for (std::size_t i = 0; i < sizeof raw; ++i)
          reinterpret_cast<unsigned char*>(&raw)[i] = Byte();
        return raw;
      }
      default:
        return (static_cast<int>(Byte() << 8 | Byte()) - 32768) / 32768.0 * scale;
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// No "nan" or "inf" written as a number; the first one found is shown.
bool Finite(const std::string& text) {
  for (const char* bad : {"nan", "inf\"", "inf,", "inf ", "infL", "infh", "infv", "infz"}) {
    const std::size_t at = text.find(bad);
    if (at != std::string::npos) {
      std::fprintf(stderr, "...%s...\n", text.substr(at < 80 ? 0 : at - 80, 120).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  std::vector<xbt::views::Drop> drops(1 + in.Byte() % 5);
  for (xbt::views::Drop& drop : drops) {
    drop.meta.latitude = in.Value(100);
    drop.meta.longitude = in.Value(400);
    drop.meta.time.year = 2000 + in.Byte() % 3;
    drop.meta.time.month = 1 + in.Byte() % 13;
    drop.meta.time.day = 1 + in.Byte() % 31;
    drop.meta.time.hour = in.Byte() % 25;
    drop.meta.time.minute = in.Byte() % 60;
    drop.byDepth = in.Byte() % 8 != 0;
    drop.checked = in.Byte() % 2 == 0;
    drop.profileFlag = in.Byte() % 10;
    const std::size_t levels = in.Byte() % 40;
    double depth = 0;
    for (std::size_t i = 0; i < levels; ++i) {
      depth = in.Byte() % 4 == 0 ? in.Value(6000) : depth + in.Byte();
      const auto status = static_cast<xbt::views::LevelStatus>(in.Byte() % 4);
      drop.levels.push_back({depth, depth / 6.0, in.Value(40), status});
      if (status == xbt::views::LevelStatus::kAccepted && std::isfinite(depth))
        drop.usableDepth = std::isnan(drop.usableDepth) ? depth : std::max(drop.usableDepth, depth);
    }
    if (in.Byte() % 2 == 0) drop.inflections.push_back({in.Value(2000), in.Value(40)});
  }
  std::vector<const xbt::views::Drop*> all;
  for (const xbt::views::Drop& drop : drops) all.push_back(&drop);
  XBT_FUZZ_CHECK(Finite(xbt::views::ProfileSvg(all)), "a number that is none in the profiles");
  const xbt::views::Coastlines coast{{{in.Value(90), in.Value(360)}, {in.Value(90), in.Value(360)}}};
  xbt::views::ReportOptions options;
  options.coastlines = &coast;
  options.seaFloor = [](double latitude, double) { return latitude * 100; };
  const xbt::views::Report report = xbt::views::CruiseReportHtml(drops, options);
  XBT_FUZZ_CHECK(Finite(report.html), "a number that is none in the report");
  return 0;
}
