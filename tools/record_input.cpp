#include "tools/record_input.h"

#include "formats/any/input_file.h"

namespace xbt::tools {

int ReadRecordFile(const std::string& path, const Console& console, RecordFile& file) {
  std::string reason;
  if (!formats::ReadInputFile(path, kMaxRecordBytes + 1, file.bytes, reason)) {
    console.Complain(path, reason);
    return kExitTrouble;
  }
  file.check = CheckRecord(file.bytes.data(), file.bytes.size());
  return kExitOk;
}

LoadedRecord LoadRecord(const std::string& path, const Console& console, XbtReport& report,
                        RecordFile& file, DamagedRecord damaged) {
  if (const int read = ReadRecordFile(path, console, file); read != kExitOk) return {read, false};
  return LoadReadRecord(path, console, report, file, damaged);
}

LoadedRecord LoadReadRecord(const std::string& path, const Console& console, XbtReport& report,
                            RecordFile& file, DamagedRecord damaged) {
  if (file.bytes.empty()) {
    console.Complain(path, file.check.reason);
    return {kExitFailed, false};
  }
  // A record whose layout does not hold is no record; one whose only fault
  // is its tag is damaged: its contents can be read, but are not vouched for.
  const bool isDamaged = !file.check.sound && file.check.tagChecked;
  if (isDamaged && damaged == DamagedRecord::kRefuse) {
    console.Complain(path, "damaged record, not passed on (--force passes it on): " +
                               file.check.reason);
    return {kExitFailed, false};
  }
  const PackedReport record{static_cast<std::int32_t>(file.bytes.size()), file.bytes.data()};
  if ((!file.check.sound && !isDamaged) || !report.Unpack(record)) {
    const std::string why =
        file.check.sound ? "it ends before its last field" : file.check.reason;
    console.Complain(path, "not an XBT record: " + why);
    return {kExitFailed, false};
  }
  if (!isDamaged) return {kExitOk, true};
  if (damaged == DamagedRecord::kPassOn) {
    console.Complain(path, "warning: damaged record passed on (--force): " + file.check.reason);
    return {kExitOk, true};
  }
  console.Complain(path, "warning: damaged record: " + file.check.reason);
  return {kExitFailed, true};
}

std::optional<bool> TagValid(const RecordCheck& check) {
  if (check.typeOfData != 1) return std::nullopt;
  return check.sound;
}

}  // namespace xbt::tools
