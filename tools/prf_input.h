// Reading an MK21 profile export (.prf) into a report the way the converter
// builds it, with the options of `xbt convert`.
// The one path from a .prf to a report inside the xbt program.
#pragma once

#include <string>
#include <vector>

#include "reports/xbt_report.h"
#include "tools/profile_options.h"

namespace xbt::tools {

// True for a name ending in ".prf", in any letter case.
bool IsProfileExport(const std::string& path);

// Reads the export at `path` into `report` (constructed in place by the
// caller) as `xbt convert` does, tag included. Probe-type lines that map to
// no instrument code are appended to `unmappedProbeLines`. False, with the
// reason in words, when the file cannot be read or holds more samples than
// a record can carry.
bool ReadProfileExport(const std::string& path, const ProfileOptions& options,
                       XbtReport& report, std::vector<std::string>& unmappedProbeLines,
                       std::string& reason);

}  // namespace xbt::tools
