// An outside program using two format components: a cast made in code goes
// through a report into a BUFR message; the netCDF component tells that the
// program itself is no netCDF file.
#include <cstdio>
#include <string>
#include <vector>

#include <xbt/cast/report_cast.h>
#include <xbt/formats/bufr/bufr_message.h>
#include <xbt/formats/netcdf/netcdf_reader.h>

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
  std::printf("%zu notes, BUFR message of %zu bytes, %s netCDF\n", notes.size(), message.size(),
              xbt::netcdf::IsNetcdfFile(argv[0]) ? "is" : "not");
}
