// Converting MK21 files to their records: what OVRAConverter and `xbt
// convert` share. Each input is read and its report built, tagged and packed
// (on several threads when asked); its log entries and its record are then
// written in the inputs' order, so that a parallel run writes exactly what a
// serial run writes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "converter/exclusive_file.h"
#include "converter/run_options.h"
#include "reports/xbt_report.h"

namespace xbt {

// How long a log entry waits for another writer to release the log.
inline constexpr std::chrono::milliseconds kLogLockWait{5000};

// What one MK21 file gave when it was read into a report.
struct ProfileReading {
  FileFailure failure;          // the file could not be read
  bool tooManySamples = false;  // more lines after the data marker than a record carries
  bool dataMarker = false;
  // The probe-type lines whose probe has no instrument code, in file order.
  std::vector<std::string> unmappedProbeLines;

  // The report holds the file's content.
  explicit operator bool() const { return !failure && !tooManySamples; }
};

// Reads the MK21 file `prf` with `options` into `report`, a freshly built
// report, as a conversion does before packing: the ship's identity, the
// launch values, the samples and the unique tag. When the reading fails the
// report is left as it was.
ProfileReading ReadProfileReport(const std::filesystem::path& prf, const RunOptions& options,
                                 XbtReport& report);

// One line saying why a reading failed, naming the file.
std::string DescribeReading(const ProfileReading& reading, const std::filesystem::path& prf);

// One input, where its record goes and the log that takes its entries.
struct ConversionJob {
  std::filesystem::path input;
  std::filesystem::path output;
  std::filesystem::path logFile;
};

enum class ConversionStatus {
  kWritten,  // a record with the file's samples
  kEmpty,    // an empty record: the report could not be packed
  kFailed,   // no record: the input could not be read or the output written
};

struct ConversionResult {
  ConversionStatus status = ConversionStatus::kFailed;
  bool inputUnreadable = false;
  int samples = 0;
  // Why the record is empty ("no position", ...) or why the file failed.
  std::string why;
  // One line each, for the diagnostic output.
  std::vector<std::string> diagnostics;
};

struct ConversionSettings {
  RunOptions options;
  unsigned jobs = 1;  // threads that read and pack
  std::chrono::milliseconds logLockWait = kLogLockWait;
};

// Converts every job and calls `done` for each, on the calling thread, in
// the jobs' order. Jobs whose outputs collide (equal once upper-cased) are
// converted only for the first of them; a job whose output is another
// job's input is not converted.
void ConvertFiles(const std::vector<ConversionJob>& jobs, const ConversionSettings& settings,
                  const std::function<void(const ConversionJob&, const ConversionResult&)>& done);

}  // namespace xbt
