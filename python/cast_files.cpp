// Reading any file the toolkit reads into casts (see cast_files.h).
#include "python/cast_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cast/report_cast.h"
#include "codec/record_check.h"
#include "converter/conversion.h"
#include "converter/edf_reader.h"
#include "converter/exclusive_file.h"
#include "formats/netcdf/netcdf_reader.h"

namespace xbt::python {

namespace {

bool EndsWithIgnoringCase(std::string_view path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = path[path.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

// At most `limit` bytes of a regular file, never blocking on a FIFO.
bool ReadBounded(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                 Refusal& refusal) {
  FileFailure failure;
  const int fd = OpenInput(path, failure);
  if (fd < 0) {
    refusal = {failure.cause, failure.cause != 0 ? std::strerror(failure.cause) : failure.reason};
    return false;
  }
  bytes.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      refusal = {errno, std::strerror(errno)};
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return true;
}

void ReadExport(const std::string& path, const RunOptions& options, bool prf, Reading& out) {
  auto report = std::make_shared<XbtReport>();
  const ProfileReading reading = ReadProfileReport(path, options, *report);
  for (const std::string& line : reading.unmappedProbeLines)
    out.notes.push_back("warning: probe type maps to no instrument code: " + line);
  if (!reading) {
    if (reading.failure)
      out.refusal = Refusal{reading.failure.cause, reading.failure.cause != 0
                                                       ? std::strerror(reading.failure.cause)
                                                       : DescribeReading(reading, path)};
    else
      out.refusal = Refusal{0, DescribeReading(reading, path)};
    return;
  }
  for (const std::string& warning : reading.warnings) out.notes.push_back("warning: " + warning);
  CastObject cast{CastOfReport(*report), report, report->packedBuffer, reading.salinity, path};
  cast.cast.format = prf ? "prf" : "edf";
  // The export's launch second, which the record it packs to does not hold.
  if (reading.launchSecond) cast.cast.meta.time.second = *reading.launchSecond;
  out.casts.push_back(std::move(cast));
}

void ReadRecord(const std::string& path, std::vector<std::uint8_t>& bytes, Reading& out) {
  const RecordCheck check = CheckRecord(bytes.data(), bytes.size());
  if (bytes.empty()) {
    out.refusal = Refusal{0, check.reason};
    return;
  }
  // A record whose only fault is its tag is damaged: read, with a warning.
  const bool damaged = !check.sound && check.tagChecked;
  auto report = std::make_shared<XbtReport>();
  const PackedReport record{static_cast<std::int32_t>(bytes.size()), bytes.data()};
  if ((!check.sound && !damaged) || !report->Unpack(record)) {
    out.refusal =
        Refusal{0, "not an XBT record: " +
                       (check.sound ? std::string("it ends before its last field") : check.reason)};
    return;
  }
  if (damaged) out.notes.push_back("warning: damaged record: " + check.reason);
  out.casts.push_back(CastObject{CastOfReport(*report), report, bytes, std::nullopt, path});
}

// A drop of a netCDF file: the cast the reader made of it (its levels,
// flags, codes, history and comments as the file holds them), with the
// report it gives for the writers of our own forms.
CastObject CastOfNetcdf(netcdf::NetcdfProfile& profile, const std::string& source) {
  CastObject object{std::move(profile.cast), std::move(profile.report), {}, std::nullopt, source};
  if (object.cast.format.empty()) object.cast.format = profile.layout;
  return object;
}

void ReadNetcdf(const std::string& path, Reading& out) {
  const std::lock_guard<std::mutex> netcdf(NetcdfLock());
  std::string reason;
  const bool read = netcdf::ReadNetcdfProfiles(
      path,
      [&](netcdf::NetcdfProfile& profile) {
        out.casts.push_back(
            CastOfNetcdf(profile, path + "#" + std::to_string(out.casts.size() + 1)));
        return true;
      },
      reason, [&](const std::string& note) { out.notes.push_back(note); });
  if (!read) out.refusal = Refusal{0, reason};
  else if (out.casts.empty()) out.refusal = Refusal{0, "no drops in the file"};
}

}  // namespace

std::mutex& NetcdfLock() {
  static std::mutex lock;
  return lock;
}

Reading ReadCastFile(const std::string& path, const RunOptions& options) {
  Reading out;
  if (netcdf::IsNetcdfFile(path)) {
    ReadNetcdf(path, out);
    return out;
  }
  const bool prf = EndsWithIgnoringCase(path, ".prf");
  if (prf || EndsWithIgnoringCase(path, ".edf")) {
    ReadExport(path, options, prf, out);
    return out;
  }
  std::vector<std::uint8_t> bytes;
  Refusal refusal;
  if (!ReadBounded(path, kMaxRecordBytes + 1, bytes, refusal)) {
    out.refusal = refusal;
    return out;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!CheckRecord(bytes.data(), bytes.size()).sound && DetectEdfLayout(text) != EdfLayout::kNone) {
    ReadExport(path, options, false, out);
    return out;
  }
  ReadRecord(path, bytes, out);
  return out;
}


std::string KindOfFile(const std::string& path) {
  if (netcdf::IsNetcdfFile(path)) return "netcdf";
  if (EndsWithIgnoringCase(path, ".prf") || EndsWithIgnoringCase(path, ".edf")) return "export";
  std::vector<std::uint8_t> bytes;
  Refusal refusal;
  if (!ReadBounded(path, kMaxRecordBytes + 1, bytes, refusal)) return "";
  if (CheckRecord(bytes.data(), bytes.size()).sound) return "record";
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return DetectEdfLayout(text) != EdfLayout::kNone ? "export" : "";
}

}  // namespace xbt::python
