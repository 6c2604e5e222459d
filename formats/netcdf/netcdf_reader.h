// Reading netCDF files of XBT profiles into reports: the cruise and archive
// layouts this program writes (and any file of those layouts), and the
// CSIRO/IMOS MQNC layout of expert-edited drops (classic netCDF: Depthpress,
// Profparm, a quality character per level in ProfQP, surface codes, and a
// history of the expert's actions).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../cast/cast.h"
#include "../../reports/xbt_report.h"
#include "netcdf_layout.h"

namespace xbt::netcdf {

// A surface code of an MQNC file and its value: "CSID" "89009778", "PEQ$" "052".
struct SurfaceCode {
  std::string code;
  std::string value;
};

// One drop read from a netCDF file.
struct NetcdfProfile {
  // Header and elements; its profile holds the levels in the record form the
  // file's type of data names (for MQNC, the samples at 10 per second when the
  // depths are the fall-rate depths of the probe type). Never null.
  std::unique_ptr<XbtReport> report = std::make_unique<XbtReport>();
  // The levels as the file holds them, each with its temperature flag (-1
  // where the file gives none).
  Levels levels;
  const char* layout = "";  // "cf-ragged", "ncei-orthogonal", "mqnc"
  // The second of the launch time, which the report holds to the minute;
  // absent when the file gives none.
  std::optional<int> launchSecond;
  std::vector<SurfaceCode> surfaceCodes;
  std::vector<HistoryEntry> history;
  std::vector<std::string> comments;  // MQNC pre- and post-drop comments, when not empty
};

// True when the file starts as a netCDF file does (classic, 64-bit offset,
// 64-bit data, or HDF5 for netCDF-4).
bool IsNetcdfFile(const std::string& path);

// The profiles in this netCDF file, handed to `take` one at a time in file
// order (it returns false to stop early). False, with the reason in words,
// when the file is no netCDF file, is cut short, or has none of the layouts.
bool ReadNetcdfProfiles(const std::string& path,
                        const std::function<bool(NetcdfProfile&)>& take, std::string& reason);

}  // namespace xbt::netcdf
