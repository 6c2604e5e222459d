#include "converter/report_stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "converter/exclusive_file.h"

namespace xbt {

namespace {

constexpr int kMk21Recorder = 6;    // Sippican MK-21
constexpr int kFullResolution = 1;  // type of data: every sample
// The raw value of a missing element. A calendar field that would store it
// leaves its element missing, as an absent launch value must.
constexpr int kMissingRaw = -1;

CalendarTime LaunchTime(const Mk21File& file) {
  CalendarTime time{};
  time.tm_sec = file.sec.value_or(0);
  time.tm_min = file.min.value_or(kMissingRaw);
  time.tm_hour = file.hr.value_or(kMissingRaw);
  time.tm_mday = file.day.value_or(kMissingRaw);
  time.tm_mon = file.mon ? *file.mon - 1 : kMissingRaw - 1;
  time.tm_year = file.year.value_or(kMissingRaw - 1900);
  return time;
}

// A position the file did not give goes in as the missing value, which
// every position element rejects.
double DegreesOrMissing(const std::optional<float>& degrees) {
  return degrees ? static_cast<double>(*degrees) : kMissingValue;
}

void ReportCannotWrite(std::ostream& err, int cause) {
  char line[64];
  std::snprintf(line, sizeof line, "File could not be opened %d\n", cause);
  err << line;
}

// Empties an existing file once the lock is held, so that a run never cuts
// a record another run is writing. Devices and pipes have nothing to cut, nor
// has a file that is empty already (cutting one would still make some file
// systems write it out on closing).
bool Truncate(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  return !S_ISREG(status.st_mode) || status.st_size == 0 || ::ftruncate(fd, 0) == 0;
}

// Writes the record under an exclusive lock; false with errno set on failure.
bool WriteRecord(int fd, const PackedReport& record) {
  return LockExclusive(fd) && Truncate(fd) &&
         WriteAll(fd, record.bytes, static_cast<std::size_t>(record.length));
}

}  // namespace

void FillReport(XbtReport& report, const RunOptions& options, const Mk21File& file) {
  if (file.bannerSeen) report.SetRecorderType(kMk21Recorder);
  if (file.inData) {
    report.SetDateTime(LaunchTime(file));
    report.SetCallSign(options.WMO_ID.c_str());
    report.SetShipName(options.Ship.c_str());
    report.SetLatitude(DegreesOrMissing(file.lat));
    report.SetLongitude(DegreesOrMissing(file.lon));
    report.SetImoNumber(options.lloyds);
    report.SetInstrumentType(file.ProbeType);
    report.SetTypeOfData(kFullResolution);
  }
  report.samples.reserve(file.fileTemperatures.size());
  report.sampleValues.reserve(file.fileTemperatures.size());
  for (const std::optional<float>& temperature : file.fileTemperatures)
    report.AddTemperature(temperature ? *temperature : static_cast<float>(kMissingValue));
  bool ok = false;  // not read: without the data marker the tag is 0
  const std::uint32_t tag = report.ComputeUniqueTag(&ok);
  report.SetUniqueTag(tag);
}

void WriteReportFile(const RunOptions& options, const Mk21File& file,
                     const std::filesystem::path& OutFile, std::ostream& err) {
  XbtReport report;
  FillReport(report, options, file);
  const PackedReport Message = report.Pack(kFullResolution);

  const int fd = ::open(OutFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    ReportCannotWrite(err, errno);
    return;
  }
  bool written = WriteRecord(fd, Message);
  int cause = errno;
  if (!written) ::unlink(OutFile.c_str());  // while the lock still keeps others out
  // Closing releases the lock; a failed close may have lost the bytes.
  if (::close(fd) != 0 && written) {
    written = false;
    cause = errno;
    ::unlink(OutFile.c_str());
  }
  if (!written) ReportCannotWrite(err, cause);
}

}  // namespace xbt
