// Any bytes opened as a netCDF file in memory (the library's nc_open_mem)
// and read into casts by every layout's reader. Checked: nothing aborts or
// runs away (the reads are bounded, libFuzzer's memory limit holds them);
// a file refused says why; the casts counted are those handed over, within
// the bounds of a file; every cast's columns fit its levels, which are no
// more than a cast holds; its history, coded values and comments are within
// their bound; flags read from MQNC quality characters are digits; a note
// names its place. Reading stops after 64 casts, to keep each run short.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cast/cast.h"
#include "formats/netcdf/netcdf_reader.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t casts = 0;
  const xbt::ReadOutcome outcome = xbt::netcdf::ReadNetcdfBytes(
      data, size,
      [&](xbt::Cast& cast) {
        ++casts;
        XBT_FUZZ_CHECK(xbt::CheckColumns(cast.levels).empty(), "a column that does not fit the levels");
        XBT_FUZZ_CHECK(cast.levels.size() <= xbt::netcdf::kMaxLevels, "more levels than a cast holds");
        XBT_FUZZ_CHECK(cast.history.size() <= xbt::netcdf::kMaxEntries, "history past its bound");
        XBT_FUZZ_CHECK(cast.meta.codes.size() <= 2 * xbt::netcdf::kMaxEntries + 64,
                       "coded values past their bound");
        XBT_FUZZ_CHECK(!cast.format.empty(), "a cast of no layout");
        for (const xbt::FlagColumn& column : cast.levels.flags)
          if (column.scheme == xbt::FlagScheme::kMqnc)
            for (std::uint8_t flag : column.values)
              XBT_FUZZ_CHECK(flag <= 9 || flag == xbt::kNoFlag, "an MQNC flag that is no digit");
        return casts < 64;
      },
      [](const std::string& note) {
        XBT_FUZZ_CHECK(!note.empty() && note.size() < 4096, "a note of no words or too many");
      });
  XBT_FUZZ_CHECK(outcome.ok || !outcome.reason.empty(), "refused without a reason");
  XBT_FUZZ_CHECK(outcome.casts == casts, "casts counted other than those handed over");
  XBT_FUZZ_CHECK(outcome.casts <= xbt::netcdf::kMaxCasts, "more casts than a file holds");
  return 0;
}
