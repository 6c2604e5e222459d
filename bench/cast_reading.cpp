// The C++ reading alone that xbt.read is measured against: every file named
// read into casts by the module's own reader, without Python, one after the
// other; prints the casts and levels read and the time the reading took.
//   xbt_cast_reading FILE...
#include <chrono>
#include <cstdio>

#include "python/cast_files.h"

int main(int argc, char** argv) {
  xbt::RunOptions options;
  options.mapProbeNames = true;
  options.readExports = true;
  std::size_t casts = 0, levels = 0, refused = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 1; i < argc; ++i) {
    const xbt::python::Reading reading = xbt::python::ReadCastFile(argv[i], options);
    if (reading.refusal) ++refused;
    for (const xbt::python::CastObject& cast : reading.casts) {
      ++casts;
      levels += cast.cast.levels.size();
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("%zu casts, %zu levels, %zu files refused; reading %.4f s\n", casts, levels, refused,
              took.count());
  return refused == 0 ? 0 : 1;
}
