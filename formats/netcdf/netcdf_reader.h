// Reading netCDF files of temperature profiles into casts. The layouts, told
// apart by their variables:
//   cf-ragged        the cruise file xbt netcdf writes: a CF contiguous
//                    ragged array (rowSize) of profiles
//   ncei-orthogonal  one drop for archiving: the NCEI orthogonal profile
//                    template (temperature(profile, z))
//   mqnc             CSIRO/IMOS MQNC (MQUEST) files of expert-edited drops:
//                    Depthpress, Profparm, a quality character per level in
//                    ProfQP and DepresQ, surface codes, the expert's history
//   imos-fv01        IMOS SOOP-XBT delayed-mode files: DEPTH, TEMP with
//                    their quality flags, DEPTH_RAW and TEMP_RAW when present
//   wod-ragged       World Ocean Database and IQuOD collections: one ragged
//                    array per variable (z_row_size, Temperature_row_size ...)
//   wod-single       a single WOD cast per file: the same variables without
//                    row sizes
// Every read is checked against the variable's type and shape, and a
// classic file against the size its header's offsets give, before memory is
// taken; counts, lengths and dimensions are held to the bounds below, and a
// file past them is refused by name. Values the file holds are kept as they
// are: one that is impossible (a longitude of 481, a month 14, a flag of
// 300) is named in a note and left to quality control; a flag that is no
// flag is missing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../cast/cast.h"
#include "../../cast/cast_reader.h"
#include "../../reports/xbt_report.h"
#include "netcdf_layout.h"

namespace xbt::netcdf {

// The most levels of one cast (as many as a record carries), the most casts
// of one file, the longest text field, and the most history entries,
// surface codes or comments of one cast.
inline constexpr std::size_t kMaxLevels = 65534;
inline constexpr std::size_t kMaxCasts = std::size_t{1} << 24;
inline constexpr std::size_t kMaxTextLength = 4096;
inline constexpr std::size_t kMaxEntries = 4096;

// True when the file starts as a netCDF file does (classic, 64-bit offset,
// 64-bit data, or HDF5 for netCDF-4).
bool IsNetcdfFile(const std::string& path);
// The same for bytes in memory.
bool IsNetcdfBytes(const unsigned char* bytes, std::size_t size);

// Why the netCDF file at `path` is not to be handed to the netCDF library:
// it cannot be read, it is a classic file whose header cannot be walked
// within its bytes or whose data lie past its end, or it is a netCDF-4 file
// on which `trial` (when given: the caller's own reading of it) fails in a
// child process held to bounds of memory and time; HDF5 crashes on some
// damaged files. Empty when it may be opened.
std::string TroubleOpening(const std::string& path, const std::function<void()>& trial);

// Every cast of the netCDF file at `path`, handed to `take` one at a time in
// file order; notes name the place ("profile 3: latitude 95.1 is out of
// range"). Not ok, with the reason, when the file is no netCDF file, is cut
// short, is past a bound, or has none of the layouts.
ReadOutcome ReadNetcdfCasts(const std::string& path, const CastSink& take, const NoteSink& notes);
// The same for the `size` bytes at `bytes`, read as a file of them.
ReadOutcome ReadNetcdfBytes(const void* bytes, std::size_t size, const CastSink& take,
                            const NoteSink& notes);

// ---- drops as reports --------------------------------------------------------
//
// The commands that take an XbtReport read netCDF drops through these: each
// cast with the report it gives.

// A surface code of an MQNC file and its value: "CSID" "89009778", "PEQ$" "052".
struct SurfaceCode {
  std::string code;
  std::string value;
};

// One drop read from a netCDF file.
struct NetcdfProfile {
  // Header and elements, and the profile ReportOfNetcdfCast gives. Never null.
  std::unique_ptr<XbtReport> report = std::make_unique<XbtReport>();
  // The levels as the file holds them, each with its temperature flag (-1
  // where the file gives none).
  Levels levels;
  const char* layout = "";  // "cf-ragged", "ncei-orthogonal", "mqnc", "imos-fv01", ...
  // The second of the launch time, which the report holds to the minute;
  // absent when the file gives none.
  std::optional<int> launchSecond;
  std::vector<SurfaceCode> surfaceCodes;
  std::vector<HistoryEntry> history;
  std::vector<std::string> comments;  // MQNC pre- and post-drop comments, when not empty
  Cast cast;                          // the cast the drop was read as
};

// The report a cast of a netCDF file gives, filled into `report` (freshly
// constructed): a drop of our records exactly as its record read back, a
// cast whose depths are its probe's at ten per second (MQNC, IMOS) as those
// samples, any other as ReportOfCast makes it (what it could not carry is
// added to `notes`).
void ReportOfNetcdfCast(const Cast& cast, XbtReport& report, std::vector<std::string>& notes);

// The drop of a cast of a netCDF file, filled into `profile` (freshly
// constructed): its report (ReportOfNetcdfCast, what it could not carry
// added to `notes`), the file's levels, flags, codes and history, and the
// cast itself, moved into it.
void ProfileOfNetcdfCast(Cast& cast, NetcdfProfile& profile, std::vector<std::string>& notes);

// The profiles in this netCDF file, handed to `take` one at a time in file
// order (it returns false to stop early), each note to `notes` when given.
// False, with the reason in words, when the file cannot be read as casts.
bool ReadNetcdfProfiles(const std::string& path,
                        const std::function<bool(NetcdfProfile&)>& take, std::string& reason,
                        const NoteSink& notes = {});

}  // namespace xbt::netcdf
