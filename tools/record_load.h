// Reading one record file into a report: a bounded read of the file, then
// the library's unpacking.
#pragma once

#include <cstddef>
#include <string>

#include "reports/xbt_report.h"

namespace xbt::tools {

// The longest record the format allows, in bytes: the header (172 bits), the
// report's elements with the heading and speed of report sub-category 2
// (449 + 22 bits) and 65534 inflection points of 26 bits, the largest
// profile a 16-bit count can announce.
inline constexpr std::size_t kLargestRecordBytes = (172 + 449 + 22 + 65534 * 26 + 7) / 8;

// Reads the record file `path` ("-" is standard input) into `report`, which
// the caller constructed fresh. Returns kExitOk; or kExitTrouble when the file
// cannot be read, kExitFailed when it is empty (an incomplete drop), longer
// than any record or not a whole record, with the reason in words.
int LoadRecord(const std::string& path, XbtReport& report, std::string& reason);

}  // namespace xbt::tools
