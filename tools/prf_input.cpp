#include "tools/prf_input.h"

#include "converter/conversion.h"

namespace xbt::tools {

bool IsProfileExport(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ending = path.substr(path.size() - 4);
  for (char& c : ending)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ending == ".prf";
}

bool ReadProfileExport(const std::string& path, const ProfileOptions& options,
                       XbtReport& report, std::vector<std::string>& unmappedProbeLines,
                       std::string& reason) {
  const ProfileReading reading = ReadProfileReport(path, ToRunOptions(options), report);
  unmappedProbeLines = reading.unmappedProbeLines;
  if (!reading) reason = DescribeReading(reading, path);
  return static_cast<bool>(reading);
}

}  // namespace xbt::tools
