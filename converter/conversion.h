// Converting MK21 files to their records: what OVRAConverter and `xbt
// convert` share. Each input is read and its report built, tagged and packed
// (on several threads when asked); its log entries and its record are then
// written in the inputs' order, so that a parallel run writes exactly what a
// serial run writes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exclusive_file.h"
#include "run_options.h"
#include "../reports/xbt_report.h"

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
  // Why no record is made of the file: an export of another probe kind, a
  // launch date refused (RunOptions::refuseImpossibleDates).
  std::string refusal;
  // What was read with a choice made or could not be read, one line each
  // ("line 40, column 7: ..."), and what only a verbose run tells.
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
  // The salinity an EDF export's header states (PSU), when it states one.
  std::optional<double> salinity;
  // The second of the launch time, when the export gives one: the record
  // holds the time to the minute only.
  std::optional<int> launchSecond;

  // The report holds the file's content.
  explicit operator bool() const { return !failure && !tooManySamples && refusal.empty(); }
};

// Reads the MK21 file `prf` with `options` into `report`, a freshly built
// report, as a conversion does before packing: the ship's identity, the
// launch values, the samples and the unique tag. With options.readExports
// an EDF export is read as one, whatever its name. When the reading fails
// the report is left as it was.
ProfileReading ReadProfileReport(const std::filesystem::path& prf, const RunOptions& options,
                                 XbtReport& report);

// One line saying why a reading failed, naming the file.
std::string DescribeReading(const ProfileReading& reading, const std::filesystem::path& prf);

// The log beside the records, which takes the entries of the files converted
// into its directory.
inline constexpr char kLogFileName[] = "Logfile.txt";

// One input, where its record goes and the log that takes its entries.
struct ConversionJob {
  std::filesystem::path input;
  std::filesystem::path output;
  std::filesystem::path logFile;
};

// The jobs of a run, kept compact so that a run of many thousand files takes
// little memory: each directory is kept once, and the input and output file
// names of every job follow each other in one buffer. A job's paths are
// built when it is asked for. Jobs are counted in 32 bits.
class ConversionList {
 public:
  // Adds the conversion of the file `inputName` of `inputDirectory` to the
  // record `outputName` in `outputDirectory`, whose log (kLogFileName in it)
  // takes the job's entries. Names are single file names; directories are
  // taken in their lexically normal form.
  void Add(const std::filesystem::path& inputDirectory, std::string_view inputName,
           const std::filesystem::path& outputDirectory, std::string_view outputName);

  // Keeps only the first job of each input.
  void DropRepeatedInputs();

  std::size_t size() const { return jobs_.size(); }
  bool empty() const { return jobs_.empty(); }

  // The job's paths: directory and name joined.
  ConversionJob Job(std::size_t job) const;
  std::filesystem::path InputPath(std::size_t job) const;

  // What the job's paths are made of: the same directory has the same number.
  std::uint32_t InputDirectory(std::size_t job) const { return jobs_[job].inputDirectory; }
  std::uint32_t OutputDirectory(std::size_t job) const { return jobs_[job].outputDirectory; }
  std::string_view InputName(std::size_t job) const;
  std::string_view OutputName(std::size_t job) const;

 private:
  struct Entry {
    std::uint32_t inputDirectory;
    std::uint32_t outputDirectory;
    std::size_t names;  // where the input name begins in names_
  };

  std::uint32_t Intern(const std::filesystem::path& directory);
  std::filesystem::path Directory(std::uint32_t directory) const;

  std::vector<Entry> jobs_;
  // Each job's input name, a NUL, its output name and a NUL.
  std::string names_;
  // The directories by their text, numbered in the order they came.
  std::map<std::string, std::uint32_t, std::less<>> directoryNumbers_;
  std::vector<const std::string*> directories_;
  // The directory last given, as given, and its number.
  std::string lastGiven_;
  std::uint32_t lastNumber_ = 0;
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
  // One line each, for a verbose run only.
  std::vector<std::string> notes;
};

struct ConversionSettings {
  RunOptions options;
  unsigned jobs = 1;  // threads that read and pack
  std::chrono::milliseconds logLockWait = kLogLockWait;
};

using ConversionDone = std::function<void(const ConversionJob&, const ConversionResult&)>;

// Converts every job and calls `done` for each, on the calling thread, in
// the jobs' order. Jobs whose outputs collide (equal once upper-cased) are
// converted only for the first of them; a job whose output is another
// job's input is not converted. The log of the latest entry is held open for
// the next ones.
void ConvertFiles(const ConversionList& jobs, const ConversionSettings& settings,
                  const ConversionDone& done);

}  // namespace xbt
