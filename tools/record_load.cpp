#include "tools/record_load.h"

#include <cstdint>
#include <vector>

#include "tools/command.h"
#include "tools/input_file.h"

namespace xbt::tools {

int LoadRecord(const std::string& path, XbtReport& report, std::string& reason) {
  // One byte more than the largest record tells a longer file from one that
  // has exactly the largest size.
  std::vector<std::uint8_t> bytes;
  if (!ReadInputFile(path, kLargestRecordBytes + 1, bytes, reason)) return kExitTrouble;
  if (bytes.empty()) {
    reason = "empty (incomplete drop)";
    return kExitFailed;
  }
  if (bytes.size() > kLargestRecordBytes) {
    reason = "longer than the largest record (" + std::to_string(kLargestRecordBytes) + " bytes)";
    return kExitFailed;
  }
  const PackedReport record{static_cast<std::int32_t>(bytes.size()), bytes.data()};
  if (!report.Unpack(record)) {
    reason = "not a whole record: it ends before its last field";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace xbt::tools
