#include "converter/conversion.h"

#include <cstdlib>
#include <algorithm>
#include <ctime>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "converter/edf_reader.h"
#include "converter/mk21_reader.h"
#include "converter/probe_names.h"
#include "converter/report_stage.h"
#include "converter/run.h"
#include "reports/launch_date.h"

namespace xbt {

namespace {

// What a worker hands to the writing of one job.
struct Prepared {
  ProfileReading reading;
  std::vector<std::uint8_t> record;
  int samples = 0;
  std::string emptyWhy;
};

// Why a report packs to nothing: the first header value it lacks.
std::string EmptyReason(const XbtReport& report, const ProfileReading& reading) {
  if (!reading.dataMarker) return "no samples (no data marker)";
  if (!report.callSign.IsSet()) return "no call sign";
  if (!report.latitude.IsSet() || !report.longitude.IsSet()) return "no position";
  return "no date";
}

std::string LogEntry(const std::filesystem::path& input, const std::string& line) {
  return "Error with the Probe type in file " + input.string() + "\n" + line + "\n\n";
}

ProfileReading ReadProfile(const std::filesystem::path& prf, const RunOptions& options,
                           XbtReport& report, ReportUse use);

Prepared Prepare(const std::filesystem::path& input, const RunOptions& options) {
  Prepared prepared;
  XbtReport report;
  prepared.reading = ReadProfile(input, options, report, ReportUse::kRecordOnly);
  if (!prepared.reading) return prepared;
  if (options.refuseImpossibleDates) {
    const std::string why = ImpossibleLaunchDate(report, std::time(nullptr));
    if (!why.empty()) {
      prepared.reading.refusal = why + ", no record written (--force writes it)";
      return prepared;
    }
  }
  // The report stage left the record packed, without keeping its samples in
  // the report: the count is the record's. The report goes with this call.
  prepared.record = std::move(report.packedBuffer);
  if (!prepared.record.empty()) prepared.samples = report.replicationCount.GetRaw();
  if (prepared.record.empty()) prepared.emptyWhy = EmptyReason(report, prepared.reading);
  return prepared;
}

// Writes the job's log entries and its record.
ConversionResult Commit(const ConversionJob& job, const Prepared& prepared, LogWriter& log) {
  ConversionResult result;
  for (const std::string& line : prepared.reading.unmappedProbeLines) {
    const FileFailure failure = log.Append(job.logFile, LogEntry(job.input, line));
    if (failure)
      result.diagnostics.push_back("Log entry for " + job.input.string() + " lost: " +
                                   DescribeFailure(failure, job.logFile));
  }
  const ProfileReading& reading = prepared.reading;
  if (reading.failure) {
    result.inputUnreadable = true;
    result.why = DescribeReading(reading, job.input);
    result.diagnostics.push_back(result.why);
    return result;
  }
  if (!reading.refusal.empty()) {
    result.why = reading.refusal;
    result.diagnostics.push_back(result.why);
    return result;
  }
  result.diagnostics.insert(result.diagnostics.end(), reading.warnings.begin(),
                            reading.warnings.end());
  result.notes = reading.notes;
  if (reading.tooManySamples) result.diagnostics.push_back(DescribeReading(reading, job.input));
  const FileFailure failure =
      ReplaceRecord(job.output, prepared.record.data(), prepared.record.size());
  if (failure) {
    result.why = DescribeFailure(failure, job.output);
    result.diagnostics.push_back(result.why);
    return result;
  }
  result.samples = prepared.samples;
  if (reading.tooManySamples) {
    result.status = ConversionStatus::kEmpty;
    result.why = "too many samples";
  } else if (prepared.record.empty()) {
    result.status = ConversionStatus::kEmpty;
    result.why = prepared.emptyWhy;
  } else {
    result.status = ConversionStatus::kWritten;
  }
  return result;
}

// Why a job is not converted, one number per job: kConverted, kOutputIsInput,
// or kSameOutputAs plus the number of the earlier job that writes its output.
constexpr std::uint32_t kConverted = 0;
constexpr std::uint32_t kOutputIsInput = 1;
constexpr std::uint32_t kSameOutputAs = 2;

// The letter upper-cased as the C locale, which the converter never
// leaves, upper-cases it; any other byte as it is.
int UpperByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
}

// Orders names as their upper-cased bytes do.
int CompareUpper(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int x = UpperByte(a[i]);
    const int y = UpperByte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// For each job, the reason it is not converted, if there is one: its output
// is another job's input, or an earlier job already writes it (the same
// directory, names equal once upper-cased). Found by sorting the jobs'
// numbers, which takes a few bytes per job.
std::vector<std::uint32_t> Refusals(const ConversionList& jobs) {
  std::vector<std::uint32_t> order(jobs.size());
  std::iota(order.begin(), order.end(), 0u);
  std::vector<std::uint32_t> refusals(jobs.size(), kConverted);

  using Place = std::pair<std::uint32_t, std::string_view>;
  auto input = [&](std::uint32_t job) {
    return Place(jobs.InputDirectory(job), jobs.InputName(job));
  };
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return input(a) < input(b); });
  for (std::uint32_t job = 0; job < jobs.size(); ++job) {
    const Place output(jobs.OutputDirectory(job), jobs.OutputName(job));
    const auto found = std::lower_bound(
        order.begin(), order.end(), output,
        [&](std::uint32_t other, const Place& place) { return input(other) < place; });
    if (found != order.end() && input(*found) == output) refusals[job] = kOutputIsInput;
  }

  // Jobs writing the same output side by side, each group in the jobs' order.
  auto before = [&](std::uint32_t a, std::uint32_t b) {
    if (jobs.OutputDirectory(a) != jobs.OutputDirectory(b))
      return jobs.OutputDirectory(a) < jobs.OutputDirectory(b);
    const int names = CompareUpper(jobs.OutputName(a), jobs.OutputName(b));
    return names != 0 ? names < 0 : a < b;
  };
  std::sort(order.begin(), order.end(), before);
  std::uint32_t first = 0;  // the first job of the group at hand, which every later one names
  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::uint32_t job = order[at];
    if (at == 0 || jobs.OutputDirectory(first) != jobs.OutputDirectory(job) ||
        CompareUpper(jobs.OutputName(first), jobs.OutputName(job)) != 0) {
      first = job;
    } else if (refusals[job] == kConverted) {
      refusals[job] = kSameOutputAs + first;
    }
  }
  return refusals;
}

ConversionResult Refused(const ConversionList& jobs, const ConversionJob& job,
                         std::uint32_t refusal) {
  ConversionResult result;
  if (refusal == kOutputIsInput) {
    result.why = "File not converted (" + job.input.string() + ": its output " +
                 job.output.string() + " is an input)";
  } else {
    result.why = "File not converted (" + job.input.string() + ": same output " +
                 job.output.string() + " as " +
                 jobs.InputPath(refusal - kSameOutputAs).string() + ")";
  }
  result.diagnostics.push_back(result.why);
  return result;
}

// Writes the job's log entries and record, or says why it is not converted.
void Finish(const ConversionList& jobs, const ConversionJob& job, std::uint32_t refusal,
            const Prepared& prepared, LogWriter& log, const ConversionDone& done) {
  done(job, refusal == kConverted ? Commit(job, prepared, log) : Refused(jobs, job, refusal));
}

// Reads and packs on `settings.jobs` threads, at most a few jobs ahead of
// the writing, which stays on the calling thread in the jobs' order. False,
// with nothing done, when no thread can be started.
bool ConvertInParallel(const ConversionList& jobs, const std::vector<std::uint32_t>& refusals,
                       const ConversionSettings& settings, LogWriter& log,
                       const ConversionDone& done) {
  // Job i waits in slot i % window: the job `window` places before it has
  // been written by the time a worker may take job i.
  const std::size_t window = 4 * static_cast<std::size_t>(settings.jobs);
  std::vector<std::optional<Prepared>> slots(window);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  std::size_t written = 0;

  auto work = [&] {
    for (;;) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return next >= jobs.size() || next < written + window; });
      if (next >= jobs.size()) return;
      const std::size_t i = next++;
      lock.unlock();
      Prepared prepared = refusals[i] == kConverted
                              ? Prepare(jobs.InputPath(i), settings.options)
                              : Prepared{};
      lock.lock();
      slots[i % window] = std::move(prepared);
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  try {
    for (unsigned t = 0; t < settings.jobs; ++t) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // The system gives fewer threads: the ones there are do the work; with
    // none, the caller converts the jobs one after another.
    if (workers.empty()) return false;
  }

  for (std::size_t i = 0; i < jobs.size(); ++i) {
    Prepared prepared;
    {
      std::unique_lock lock(mutex);
      std::optional<Prepared>& slot = slots[i % window];
      changed.wait(lock, [&] { return slot.has_value(); });
      prepared = std::move(*slot);
      slot.reset();
      written = i + 1;
      changed.notify_all();
    }
    Finish(jobs, jobs.Job(i), refusals[i], prepared, log, done);
  }
  for (std::thread& worker : workers) worker.join();
  return true;
}

// The longest export read whole: far beyond the rows a record can carry.
constexpr std::size_t kMaxExportBytes = std::size_t{64} << 20;

std::string Place(const EdfDiagnostic& diagnostic) {
  if (diagnostic.line == 0) return diagnostic.message;
  std::string place = "line " + std::to_string(diagnostic.line);
  if (diagnostic.column > 0) place += ", column " + std::to_string(diagnostic.column);
  return place + ": " + diagnostic.message;
}

// An EDF export into the report: refused when it is no XBT drop, its
// diagnostics kept, its instrument chosen from probe name and coefficients.
void ReadExportReport(const std::string& bytes, const RunOptions& options, XbtReport& report,
                      ProfileReading& reading, ReportUse use) {
  const EdfExport file = ReadEdf(bytes, options.dateOrder);
  reading.dataMarker = file.dataBlock;
  reading.refusal = NotAnXbtDrop(file);
  if (!reading.refusal.empty()) return;
  for (const EdfDiagnostic& diagnostic : file.diagnostics)
    (diagnostic.severity == Severity::kNote ? reading.notes : reading.warnings)
        .push_back(Place(diagnostic));
  int instrument = options.ProbeType;
  const InstrumentChoice choice = ChooseInstrument(file.probe, file.coefficients);
  if (choice.code) {
    instrument = *choice.code;
    if (!choice.warning.empty())
      reading.warnings.push_back("line " + std::to_string(file.probeLine) + ": " +
                                 choice.warning);
  } else if (!file.probe.empty()) {
    reading.unmappedProbeLines.push_back("Probe Type : " + file.probe);
  }
  // "33.00 ppt", or the number of the assumed-salinity sentence; a header
  // that names a climatology gives none.
  char* end = nullptr;
  const double salinity = std::strtod(file.salinity.c_str(), &end);
  if (end != file.salinity.c_str() && salinity >= 0.0 && salinity <= 50.0)
    reading.salinity = salinity;
  if (file.hour && file.minute) reading.launchSecond = file.second;
  if (!file.dataBlock) return;
  reading.tooManySamples = !FillReport(report, options, file, instrument, use);
}

// ReadProfileReport for a caller that keeps the whole report or only its
// record.
ProfileReading ReadProfile(const std::filesystem::path& prf, const RunOptions& options,
                           XbtReport& report, ReportUse use) {
  ProfileReading reading;
  // Each thread keeps its buffer from file to file.
  thread_local std::string bytes;
  bool whole = false;  // `bytes` holds the whole file
  if (options.readExports) {
    if (!ReadFileBytes(prf, kMaxExportBytes, bytes, &reading.failure)) return reading;
    if (DetectEdfLayout(bytes) != EdfLayout::kNone) {
      ReadExportReport(bytes, options, report, reading, use);
      return reading;
    }
    whole = bytes.size() < kMaxExportBytes;
  }
  Mk21Reader reader(options, [&](const std::string& line) {
    reading.unmappedProbeLines.push_back(line);
  });
  // A file read whole already is not read again.
  if (whole)
    ReadProfileText(bytes, reader);
  else if (!ReadProfileFile(prf, reader, &reading.failure))
    return reading;
  reading.tooManySamples = reader.File().tooManySamples;
  reading.dataMarker = reader.File().inData;
  reading.warnings = reader.File().warnings;
  if (reader.File().hr && reader.File().min) reading.launchSecond = reader.File().sec;
  if (std::string warning = reader.ChooseInstrumentFromCoefficients(); !warning.empty())
    reading.warnings.push_back(std::move(warning));
  if (reading) FillReport(report, options, reader.File(), use);
  return reading;
}

}  // namespace

ProfileReading ReadProfileReport(const std::filesystem::path& prf, const RunOptions& options,
                                 XbtReport& report) {
  return ReadProfile(prf, options, report, ReportUse::kWholeReport);
}

std::string DescribeReading(const ProfileReading& reading, const std::filesystem::path& prf) {
  if (reading.failure) return DescribeFailure(reading.failure, prf);
  if (!reading.refusal.empty()) return reading.refusal;
  if (reading.tooManySamples)
    return "File has too many samples (" + prf.string() + ": more than " +
           std::to_string(kMaxSamples) + " lines after the data marker)";
  return {};
}

void ConvertFiles(const ConversionList& jobs, const ConversionSettings& settings,
                  const ConversionDone& done) {
  const std::vector<std::uint32_t> refusals = Refusals(jobs);
  LogWriter log(settings.logLockWait);
  if (settings.jobs > 1 && jobs.size() > 1 &&
      ConvertInParallel(jobs, refusals, settings, log, done))
    return;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const ConversionJob job = jobs.Job(i);
    const Prepared prepared =
        refusals[i] == kConverted ? Prepare(job.input, settings.options) : Prepared{};
    Finish(jobs, job, refusals[i], prepared, log, done);
  }
}

// The directory in the form that names it once: lexically normal, without
// a separator at its end.
std::uint32_t ConversionList::Intern(const std::filesystem::path& directory) {
  if (!directories_.empty() && directory.native() == lastGiven_) return lastNumber_;
  std::filesystem::path normal = directory.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  const auto [place, added] = directoryNumbers_.emplace(
      normal.native(), static_cast<std::uint32_t>(directories_.size()));
  if (added) directories_.push_back(&place->first);
  lastGiven_ = directory.native();
  lastNumber_ = place->second;
  return place->second;
}

std::filesystem::path ConversionList::Directory(std::uint32_t directory) const {
  return *directories_[directory];
}

void ConversionList::Add(const std::filesystem::path& inputDirectory, std::string_view inputName,
                         const std::filesystem::path& outputDirectory,
                         std::string_view outputName) {
  const std::uint32_t input = Intern(inputDirectory);
  const std::uint32_t output = Intern(outputDirectory);
  jobs_.push_back({input, output, names_.size()});
  names_.append(inputName);
  names_.push_back('\0');
  names_.append(outputName);
  names_.push_back('\0');
}

void ConversionList::DropRepeatedInputs() {
  std::vector<std::uint32_t> order(jobs_.size());
  std::iota(order.begin(), order.end(), 0u);
  auto input = [&](std::uint32_t job) {
    return std::tuple(InputDirectory(job), InputName(job), job);
  };
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return input(a) < input(b); });
  std::vector<bool> repeated(jobs_.size());
  for (std::size_t at = 1; at < order.size(); ++at)
    repeated[order[at]] = InputDirectory(order[at]) == InputDirectory(order[at - 1]) &&
                          InputName(order[at]) == InputName(order[at - 1]);
  std::size_t kept = 0;
  for (std::size_t job = 0; job < jobs_.size(); ++job)
    if (!repeated[job]) jobs_[kept++] = jobs_[job];
  jobs_.resize(kept);
}

std::string_view ConversionList::InputName(std::size_t job) const {
  return names_.c_str() + jobs_[job].names;
}

std::string_view ConversionList::OutputName(std::size_t job) const {
  const std::string_view input = InputName(job);
  return input.data() + input.size() + 1;
}

std::filesystem::path ConversionList::InputPath(std::size_t job) const {
  return Directory(jobs_[job].inputDirectory) / InputName(job);
}

ConversionJob ConversionList::Job(std::size_t job) const {
  const std::filesystem::path output = Directory(jobs_[job].outputDirectory);
  return {InputPath(job), output / OutputName(job), output / kLogFileName};
}

}  // namespace xbt
