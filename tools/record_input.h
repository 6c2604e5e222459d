// Loading the record files named on the command line, shared by every
// subcommand that reads records: a bounded read (never more than the longest
// record plus one byte), the soundness check, and the record unpacked into a
// report. Problems are told on the console as "xbt: FILE: reason".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/record_check.h"
#include "reports/xbt_report.h"
#include "tools/command.h"

namespace xbt::tools {

// The status of a run over several inputs: trouble (2) outweighs a failed
// check (1), which outweighs success (0).
constexpr int Worse(int a, int b) {
  if (a == kExitTrouble || b == kExitTrouble) return kExitTrouble;
  return a > b ? a : b;
}

struct RecordFile {
  std::vector<std::uint8_t> bytes;
  RecordCheck check;
};

// Reads `path` ("-" for standard input) and checks its bytes. Returns
// kExitOk when the file was read (sound, empty or not sound: see
// file.check), kExitTrouble, told on the console with the system's reason,
// when it cannot be read.
int ReadRecordFile(const std::string& path, const Console& console, RecordFile& file);

// Reads `path` into `report` (constructed in place by the caller). kExitOk
// when the bytes are a sound record, or one whose only fault is its unique
// tag (loaded with a warning, so that its contents can be seen).
// kExitFailed, told on the console, for an empty file ("empty (incomplete
// drop)") and for bytes whose layout is no record ("not an XBT record: ...").
int LoadRecord(const std::string& path, const Console& console, XbtReport& report,
               RecordFile& file);

// Whether the unique tag validates the record's bytes: for a full-resolution
// record, true when the record is sound; absent for the other types, whose
// tag was computed over another record.
std::optional<bool> TagValid(const RecordCheck& check);

}  // namespace xbt::tools
