// Sound speed, thinning and writing for a batch of drops, to time against the
// I/O floor (io_floor.cpp). For every *.prf file of a directory it reads the
// whole file as the floor does, takes the depth and temperature of each
// sample line after the data marker, computes the speeds (UNESCO 1983 with
// TEOS-10 pressure at the launch latitude, salinity 35), thins them to 0.01
// m/s and writes the profile in FORMAT beside the input.
//
//   xbt_soundspeed_batch DIRECTORY [FORMAT]
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "converter/number_scan.h"
#include "floor_io.h"
#include "seawater/profile_speed.h"
#include "survey/sound_speed_profile.h"
#include "survey/survey_formats.h"

namespace {

using xbt::bench::ReadWhole;
using xbt::bench::WriteWhole;

// A decimal number at `from`, as std::from_chars reads it: a plain decimal,
// the drop's columns, by the exact quick path, anything else (an exponent
// after the digits included) by from_chars itself.
std::from_chars_result ReadDecimal(const char* from, const char* end, double& value) {
  double plain = 0.0;
  const char* const stop = xbt::ScanPlainDecimal(from, end, plain);
  if (stop == nullptr || (stop != end && (*stop == 'e' || *stop == 'E')))
    return std::from_chars(from, end, value);
  value = plain;
  return {stop, std::errc()};
}

// The launch latitude and the samples of a .prf: header lines up to the
// data marker, then "depth<TAB>temperature" lines.
void ReadDrop(const char* text, double& latitude, std::vector<double>& depth,
              std::vector<double>& temperature) {
  depth.clear();
  temperature.clear();
  latitude = xbt::seawater::kDefaultLatitude;
  const char* at = text;
  while (at != nullptr && *at != '\0') {
    const std::string_view line(at, std::strcspn(at, "\r\n"));
    if (line.starts_with("Launch Latitude")) latitude = std::atof(at + line.find(':') + 1);
    const char* next = std::strchr(at, '\n');
    at = next == nullptr ? nullptr : next + 1;
    if (line.starts_with("// Data")) break;
  }
  if (at == nullptr) return;
  const char* const end = at + std::strlen(at);
  const auto skipSpace = [end](const char* p) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    return p;
  };
  for (;;) {
    double z = 0.0, t = 0.0;
    const auto [afterDepth, depthError] = ReadDecimal(skipSpace(at), end, z);
    if (depthError != std::errc()) break;
    const auto [afterTemperature, error] = ReadDecimal(skipSpace(afterDepth), end, t);
    if (error != std::errc()) break;
    depth.push_back(z);
    temperature.push_back(t);
    at = afterTemperature;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: xbt_soundspeed_batch DIRECTORY [FORMAT]\n");
    return 2;
  }
  const auto format = xbt::survey::SurveyFormatNamed(argc == 3 ? argv[2] : "asvp");
  if (!format) {
    std::fprintf(stderr, "xbt_soundspeed_batch: no format %s\n", argv[2]);
    return 2;
  }
  const std::string extension(xbt::survey::SurveyFormatEntry(*format).extension);
  // One profile and one text buffer serve every drop, as in xbt soundspeed.
  std::vector<char> bytes;
  std::vector<double> depth, temperature;
  xbt::survey::SoundSpeedProfile profile;
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (!entry.is_regular_file() || entry.path().extension() != ".prf") continue;
    if (!ReadWhole(entry.path(), bytes)) continue;
    bytes.push_back('\0');
    ReadDrop(bytes.data(), profile.latitude, depth, temperature);
    profile.name = entry.path().stem().string();
    profile.probe = "XBT";
    xbt::survey::SoundSpeedLevels(depth, temperature, 35.0,
                                  xbt::seawater::SoundSpeedEquation::kUnesco, profile.latitude,
                                  profile.levels);
    xbt::survey::ThinInPlace(profile.levels, 0.01, std::numeric_limits<std::size_t>::max());
    xbt::survey::WriteSurveyProfile(*format, profile, text);
    std::filesystem::path out = entry.path();
    out.replace_extension(extension);
    WriteWhole(out, text.data(), text.size(), "xbt_soundspeed_batch");
  }
  return 0;
}
