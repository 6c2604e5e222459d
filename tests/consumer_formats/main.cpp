// An outside program using the format components: a cast made in code goes
// through a report into a BUFR message, and on its own into a BUFR message
// and a WOD cast that read back; the netCDF component tells that the
// program itself is no netCDF file, and the reader of any file that it holds
// no drop.
#include <cstdio>
#include <string>
#include <vector>

#include <xbt/cast/report_cast.h>
#include <xbt/formats/any/any_reader.h>
#include <xbt/formats/bufr/bufr_message.h>
#include <xbt/formats/bufr/bufr_reader.h>
#include <xbt/formats/netcdf/netcdf_reader.h>
#include <xbt/formats/wod/wod_cast.h>
#include <xbt/formats/wod/wod_reader.h>

int main(int, char** argv) {
  xbt::Cast cast;
  cast.meta.callSign = "VLMJ";
  cast.meta.latitude = -33.5;
  cast.meta.longitude = 151.25;
  cast.meta.time = {2024, 3, 12, 14, 30};
  cast.meta.probeCode = 52;  // Sippican Deep Blue
  cast.levels.depth = {0.0, 12.5, 40.0};
  cast.levels.temperature = {21.5, 21.25, 20.75};

  xbt::XbtReport report;
  std::vector<std::string> notes;
  if (!xbt::ReportOfCast(cast, report, notes)) return 1;
  std::vector<std::uint8_t> message;
  std::string reason;
  if (!xbt::bufr::EncodeBufrMessage(report, xbt::ReadRecordProfile(report), {}, message, reason))
    return 2;
  const xbt::formats::FileOutcome read = xbt::formats::ReadFile(
      argv[0], {}, [](xbt::formats::SourceCast&) { return true; }, [](const std::string&) {});
  std::printf("%zu notes, BUFR message of %zu bytes, %s netCDF, %s\n", notes.size(),
              message.size(), xbt::netcdf::IsNetcdfFile(argv[0]) ? "is" : "not",
              read ? "a drop" : "no drop");

  std::size_t levels = 0;
  if (!xbt::bufr::EncodeBufrMessage(cast, {}, message, reason)) return 3;
  const std::string bytes(message.begin(), message.end());
  if (!xbt::bufr::ReadBufrBytes(
          bytes, [&](xbt::Cast& read) { return levels = read.levels.size(), true; }, nullptr))
    return 4;
  std::string text;
  if (!xbt::wod::AppendWodCast(cast, text, notes, reason)) return 5;
  std::size_t casts = 0;
  if (!xbt::wod::ReadWodBytes(text, [&](xbt::Cast&) { return ++casts, true; }, nullptr)) return 6;
  std::printf("the cast's message reads back with %zu levels, its WOD text of %zu bytes as %zu cast\n",
              levels, text.size(), casts);
}
