// Reading an MK21 profile export (.prf) into a report the way the converter
// builds it, with the conversion options as the xbt program names them.
// The one path from a .prf to a report inside the xbt program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reports/xbt_report.h"

namespace CLI {
class App;
}

namespace xbt::tools {

struct ConversionOptions {
  std::string ship;                // --ship: the ship's name
  std::string callSign;            // --call-sign: the WMO call sign
  int imo = 0;                     // --imo: the ship's IMO (Lloyd's) number
  std::optional<int> probe;        // --probe CODE: instrument code of unmapped probes
  std::string yearFormat = "auto"; // --year-format yy|yyyy|auto
};

// Adds --ship, --call-sign, --imo, --probe and --year-format to `command`.
void AddConversionOptions(CLI::App& command, ConversionOptions& options);

// True for a name ending in ".prf", in any letter case.
bool IsProfileExport(const std::string& path);

// The largest export read: far beyond the 65,534 samples a record carries.
inline constexpr std::size_t kMaxExportBytes = std::size_t{16} << 20;

// Reads the export at `path` into `report` (constructed in place by the
// caller) as the converter does, tag included. Probe-type lines that map to
// no instrument code are appended to `unmappedProbeLines`. False, with the
// reason in words, when the file cannot be read, is larger than
// kMaxExportBytes or holds more samples than a record can carry.
bool ReadProfileExport(const std::string& path, const ConversionOptions& options,
                       XbtReport& report, std::vector<std::string>& unmappedProbeLines,
                       std::string& reason);

}  // namespace xbt::tools
