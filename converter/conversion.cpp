#include "converter/conversion.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "converter/mk21_reader.h"
#include "converter/report_stage.h"
#include "converter/run.h"

namespace xbt {

namespace {

// What a worker hands to the writing of one job.
struct Prepared {
  ProfileReading reading;
  std::vector<std::uint8_t> record;
  int samples = 0;
  std::string emptyWhy;
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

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

Prepared Prepare(const ConversionJob& job, const RunOptions& options) {
  Prepared prepared;
  XbtReport report;
  prepared.reading = ReadProfileReport(job.input, options, report);
  if (!prepared.reading) return prepared;
  const PackedReport packed = report.Pack(kFullResolution);
  if (packed.length > 0) prepared.record.assign(packed.bytes, packed.bytes + packed.length);
  prepared.samples = report.GetSampleCount();
  if (prepared.record.empty()) prepared.emptyWhy = EmptyReason(report, prepared.reading);
  return prepared;
}

// Writes the job's log entries and its record.
ConversionResult Commit(const ConversionJob& job, const Prepared& prepared,
                        const ConversionSettings& settings) {
  ConversionResult result;
  for (const std::string& line : prepared.reading.unmappedProbeLines) {
    const FileFailure failure =
        AppendLogEntry(job.logFile, LogEntry(job.input, line), settings.logLockWait);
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

// For each job, the reason it is not converted, if there is one: its output
// is another job's input, or an earlier job already writes it.
std::vector<std::string> Refusals(const std::vector<ConversionJob>& jobs) {
  // Normalised paths are kept as their text, which names them as exactly
  // and takes a fraction of the memory of a path with its components.
  std::unordered_set<std::string> inputs;
  for (const ConversionJob& job : jobs) inputs.insert(job.input.lexically_normal().native());
  std::unordered_map<std::string, std::size_t> firstWriter;
  std::vector<std::string> refusals(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const std::filesystem::path output = jobs[i].output.lexically_normal();
    const auto [first, inserted] = firstWriter.emplace(
        (output.parent_path() / Upper(output.filename().string())).native(), i);
    if (inputs.count(output.native()) != 0) {
      refusals[i] = "File not converted (" + jobs[i].input.string() + ": its output " +
                    jobs[i].output.string() + " is an input)";
    } else if (!inserted) {
      refusals[i] = "File not converted (" + jobs[i].input.string() + ": same output " +
                    jobs[i].output.string() + " as " + jobs[first->second].input.string() + ")";
    }
  }
  return refusals;
}

ConversionResult Refused(const std::string& refusal) {
  ConversionResult result;
  result.why = refusal;
  result.diagnostics.push_back(refusal);
  return result;
}

// Reads and packs on `settings.jobs` threads, at most a few jobs ahead of
// the writing, which stays on the calling thread in the jobs' order. False,
// with nothing done, when no thread can be started.
bool ConvertInParallel(const std::vector<ConversionJob>& jobs,
                       const std::vector<std::string>& refusals,
                       const ConversionSettings& settings,
                       const std::function<void(const ConversionJob&, const ConversionResult&)>& done) {
  const std::size_t window = 4 * static_cast<std::size_t>(settings.jobs);
  std::vector<std::optional<Prepared>> slots(jobs.size());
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
      Prepared prepared = refusals[i].empty() ? Prepare(jobs[i], settings.options) : Prepared{};
      lock.lock();
      slots[i] = std::move(prepared);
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
      changed.wait(lock, [&] { return slots[i].has_value(); });
      prepared = std::move(*slots[i]);
      slots[i].reset();
      written = i + 1;
      changed.notify_all();
    }
    done(jobs[i], refusals[i].empty() ? Commit(jobs[i], prepared, settings)
                                      : Refused(refusals[i]));
  }
  for (std::thread& worker : workers) worker.join();
  return true;
}

}  // namespace

ProfileReading ReadProfileReport(const std::filesystem::path& prf, const RunOptions& options,
                                 XbtReport& report) {
  ProfileReading reading;
  Mk21Reader reader(options, [&](const std::string& line) {
    reading.unmappedProbeLines.push_back(line);
  });
  if (!ReadProfileFile(prf, reader, &reading.failure)) return reading;
  reading.tooManySamples = reader.File().tooManySamples;
  reading.dataMarker = reader.File().inData;
  if (reading) FillReport(report, options, reader.File());
  return reading;
}

std::string DescribeReading(const ProfileReading& reading, const std::filesystem::path& prf) {
  if (reading.failure) return DescribeFailure(reading.failure, prf);
  if (reading.tooManySamples)
    return "File has too many samples (" + prf.string() + ": more than " +
           std::to_string(kMaxSamples) + " lines after the data marker)";
  return {};
}

void ConvertFiles(const std::vector<ConversionJob>& jobs, const ConversionSettings& settings,
                  const std::function<void(const ConversionJob&, const ConversionResult&)>& done) {
  const std::vector<std::string> refusals = Refusals(jobs);
  if (settings.jobs > 1 && jobs.size() > 1 && ConvertInParallel(jobs, refusals, settings, done))
    return;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    done(jobs[i], refusals[i].empty() ? Commit(jobs[i], Prepare(jobs[i], settings.options), settings)
                                      : Refused(refusals[i]));
}

}  // namespace xbt
