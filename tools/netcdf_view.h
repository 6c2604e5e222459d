// How xbt dump shows a drop of a netCDF file: its report as for a record,
// then the levels as the file holds them with their flags, and for MQNC
// files the surface codes, the expert's history and the comments.
#pragma once

#include <cstddef>
#include <string>

#include "formats/netcdf/netcdf_reader.h"
#include "reports/xbt_report.h"
#include "tools/report_view.h"

namespace xbt::tools {

// Drop `index` (from 0) of the netCDF file `path`, of `report` and the
// levels, codes and history of `profile`: as text, and as one JSON object.
std::string NetcdfDropText(XbtReport& report, const netcdf::NetcdfProfile& profile,
                           const std::string& path, std::size_t index);
Json NetcdfDropJson(XbtReport& report, const netcdf::NetcdfProfile& profile,
                    const std::string& path, std::size_t index);

}  // namespace xbt::tools
