// Reading any file the toolkit reads into casts (see cast_files.h).
#include "python/cast_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "codec/record_check.h"
#include "formats/any/any_reader.h"
#include "formats/any/file_kind.h"
#include "formats/any/input_file.h"
#include "formats/netcdf/netcdf_reader.h"
#include "reports/launch_date.h"

namespace xbt::python {

namespace {

// The system's error number when `path` cannot be opened as a regular file
// to read, so that Python raises the OSError it names; 0 when it can.
int OpenError(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status {};
  const int error = ::fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  ::close(fd);
  return error;
}

// A drop read as `xbt dump` shows it: a damaged record and an impossible
// launch date are read, and told.
void TellOfDrop(const formats::SourceCast& source, const std::string& name,
                std::vector<std::string>& notes) {
  if (source.kind == formats::FileKind::kRecord && !source.check.sound && source.check.tagChecked)
    notes.push_back(name + ": warning: damaged record: " + source.check.reason);
  if (source.report) {
    const std::string why =
        ImpossibleLaunchDate(*source.report, static_cast<std::int64_t>(std::time(nullptr)));
    if (!why.empty()) notes.push_back(name + ": warning: " + why);
  }
}

}  // namespace

std::mutex& NetcdfLock() {
  static std::mutex lock;
  return lock;
}

Reading ReadCastFile(const std::string& path, const RunOptions& options) {
  Reading out;
  if (const int error = OpenError(path); error != 0) {
    out.refusal = Refusal{error, std::strerror(error)};
    return out;
  }
  formats::ReadOptions read;
  read.exports = options;
  const auto take = [&](formats::SourceCast& source) {
    const bool several = formats::HoldsSeveralCasts(source.kind);
    const std::string name = several ? path + "#" + std::to_string(source.number) : path;
    TellOfDrop(source, name, out.notes);
    CastObject cast;
    cast.cast = std::move(source.cast);
    // The export's launch second, which its report holds to the minute.
    if (source.launchSecond && std::isnan(cast.cast.meta.time.second))
      cast.cast.meta.time.second = *source.launchSecond;
    cast.report = std::move(source.report);
    cast.ownReport = source.ownReport;
    cast.reportNotes = std::move(source.reportNotes);
    cast.record = std::move(source.packed);
    cast.statedSalinity = source.salinity;
    cast.source = name;
    cast.path = path;
    cast.number = source.number;
    cast.several = several;
    out.casts.push_back(std::move(cast));
    return true;
  };
  const auto notes = [&](const std::string& note) { out.notes.push_back(path + ": " + note); };
  formats::FileOutcome outcome;
  // The netCDF library is called by one thread at a time; the other readers
  // run side by side.
  if (netcdf::IsNetcdfFile(path)) {
    const std::lock_guard<std::mutex> library(NetcdfLock());
    outcome = formats::ReadFile(path, read, take, notes);
  } else {
    outcome = formats::ReadFile(path, read, take, notes);
  }
  if (!outcome) out.refusal = Refusal{0, outcome.reason};
  return out;
}

std::string KindOfFile(const std::string& path) {
  std::vector<std::uint8_t> head;
  std::string reason;
  constexpr std::size_t kHead = kMaxRecordBytes + 1;  // a record is looked at whole
  if (!formats::ReadInputFile(path, kHead, head, reason)) return "unknown";
  return formats::FileKindName(formats::DetectFileKind(head, head.size() < kHead).kind);
}

}  // namespace xbt::python
