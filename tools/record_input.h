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

// What a subcommand does with a damaged record: one whose layout holds but
// whose unique tag does not match its bytes.
enum class DamagedRecord {
  kShow,    // shown with a warning; the file's status is 1
  kRefuse,  // refused by name (status 1): its data are not passed on
  kPassOn,  // passed on with a warning (--force); the status stays 0
};

// What a command that passes data on does with a damaged record: refuses it
// unless --force was given.
constexpr DamagedRecord PassOnIf(bool force) {
  return force ? DamagedRecord::kPassOn : DamagedRecord::kRefuse;
}

// The outcome of loading one record file.
struct LoadedRecord {
  int status = kExitOk;  // this file's exit status
  bool loaded = false;   // the report holds the record, to show or pass on
};

// Reads `path` into `report` (constructed in place by the caller): loaded,
// status 0, when the bytes are a sound record; a damaged record as `damaged`
// says. Not loaded, told on the console, for an empty file ("empty
// (incomplete drop)", status 1), bytes whose layout is no record ("not an
// XBT record: ...", status 1) and a file that cannot be read (status 2).
LoadedRecord LoadRecord(const std::string& path, const Console& console, XbtReport& report,
                        RecordFile& file, DamagedRecord damaged);

// LoadRecord of a file already read into `file` by ReadRecordFile.
LoadedRecord LoadReadRecord(const std::string& path, const Console& console, XbtReport& report,
                            RecordFile& file, DamagedRecord damaged);

// Whether the unique tag validates the record's bytes: for a full-resolution
// record, true when the record is sound; absent for the other types, whose
// tag was computed over another record.
std::optional<bool> TagValid(const RecordCheck& check);

}  // namespace xbt::tools
