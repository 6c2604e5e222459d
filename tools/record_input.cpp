#include "tools/record_input.h"

#include "tools/input_file.h"

namespace xbt::tools {

int ReadRecordFile(const std::string& path, const Console& console, RecordFile& file) {
  std::string reason;
  if (!ReadInputFile(path, kMaxRecordBytes + 1, file.bytes, reason)) {
    console.Complain(path, reason);
    return kExitTrouble;
  }
  file.check = CheckRecord(file.bytes.data(), file.bytes.size());
  return kExitOk;
}

int LoadRecord(const std::string& path, const Console& console, XbtReport& report,
               RecordFile& file) {
  const int status = ReadRecordFile(path, console, file);
  if (status != kExitOk) return status;
  if (file.bytes.empty()) {
    console.Complain(path, file.check.reason);
    return kExitFailed;
  }
  // A record whose layout does not hold is no record; one whose only fault
  // is its tag is shown, so that its contents can be seen.
  const bool onlyTheTag = file.check.tagChecked;
  const PackedReport record{static_cast<std::int32_t>(file.bytes.size()), file.bytes.data()};
  if ((!file.check.sound && !onlyTheTag) || !report.Unpack(record)) {
    const std::string why =
        file.check.sound ? "it ends before its last field" : file.check.reason;
    console.Complain(path, "not an XBT record: " + why);
    return kExitFailed;
  }
  if (!file.check.sound) console.Complain(path, "warning: " + file.check.reason);
  return kExitOk;
}

std::optional<bool> TagValid(const RecordCheck& check) {
  if (check.typeOfData != 1) return std::nullopt;
  return check.sound;
}

}  // namespace xbt::tools
