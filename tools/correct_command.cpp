// xbt correct --scheme h95|h95-linear|ch14 FILE...: the fall-rate and
// temperature bias corrections of every drop. Per drop one line saying what
// was applied, or why the drop passed unchanged or was refused; --report the
// scheme, group, A, B, Offset, T100 and largest changes; --json one object
// per drop with the corrected levels beside the raw ones; -o writes the
// corrected drops: a CF netCDF cruise file with depth_raw and
// temperature_raw, or a record when the record can hold them. Exit 1 when a
// drop was refused.
#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cast/report_cast.h"
#include "corrections/fall_rate.h"
#include "exchange/netcdf_drop.h"
#include "formats/netcdf/netcdf_layout.h"
#include "tools/background_source.h"
#include "tools/command.h"
#include "tools/drop_correction.h"
#include "tools/drop_input.h"
#include "tools/output_file.h"
#include "tools/record_input.h"

namespace xbt::tools {

namespace {

using corrections::Outcome;
using corrections::Scheme;

struct CorrectOptions {
  Scheme scheme = Scheme::kH95;
  bool report = false;
  bool json = false;
  bool force = false;
  std::string output;
  std::vector<std::string> files;
  ProfileOptions conversion;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The record of a corrected drop, when a record holds it as corrected: its
// depths must be the fall-rate depths of a probe code, which they are after
// h95 onto a probe's new-equation twin (041 -> 042). Empty, with the reason,
// otherwise.
std::vector<std::uint8_t> RecordOf(const CorrectedDrop& drop, std::string& reason) {
  const corrections::CorrectionResult& r = drop.result;
  const corrections::NewEquation* twin = corrections::FindNewEquation(drop.cast.meta.probeCode);
  if (r.outcome != Outcome::kApplied || r.scheme != Scheme::kH95 || twin == nullptr ||
      twin->newCode < 0 || drop.cast.levels.elapsed.size() != drop.cast.levels.size()) {
    reason = "a record holds depths only as a probe code's fall-rate equation: these are not "
             "(write -o FILE.nc or --json)";
    return {};
  }
  Cast onTwin = drop.cast;
  onTwin.meta.probeCode = twin->newCode;
  onTwin.meta.uniqueTag.reset();
  auto report = std::make_unique<XbtReport>();
  std::vector<std::string> notes;
  if (!ReportOfCast(onTwin, *report, notes) || report->GetTypeOfData() != 1) {
    reason = notes.empty() ? "the corrected drop is no record" : notes.front();
    return {};
  }
  const PackedReport packed = report->TagAndPack();
  if (packed.length <= 0) {
    reason = "the drop has no complete header (call sign, position, date), so no record";
    return {};
  }
  return {packed.bytes, packed.bytes + packed.length};
}

int WriteRecord(const CorrectOptions& options, const std::vector<CorrectedDrop>& drops,
                Console& console) {
  if (drops.size() != 1) {
    console.Complain(options.output, "a record holds one drop; " + std::to_string(drops.size()) +
                                         " were read");
    return kExitTrouble;
  }
  std::string reason;
  const std::vector<std::uint8_t> bytes = RecordOf(drops.front(), reason);
  if (bytes.empty()) {
    console.Complain(options.output, "not written: " + reason);
    return kExitFailed;
  }
  AtomicOutput out(options.output);
  if (!out.Open(reason) || !out.Write(bytes.data(), bytes.size(), reason) || !out.Commit(reason)) {
    console.Complain(options.output, reason);
    return kExitTrouble;
  }
  return kExitOk;
}

// The cruise file -o FILE.nc writes, one corrected drop at a time.
class CruiseOutput {
 public:
  CruiseOutput(const CorrectOptions& options, Console& console)
      : options_(options), console_(console), temporary_(TemporaryBeside(options.output)) {}
  ~CruiseOutput() {
    if (!done_) std::remove(temporary_.c_str());
  }

  bool Open() {
    // The output is a regular file or absent, as for every writer: never a
    // link, a FIFO or a device, and a file replaced keeps its mode.
    struct stat existing {};
    replaces_ = lstat(options_.output.c_str(), &existing) == 0;
    if (replaces_ && !S_ISREG(existing.st_mode)) {
      console_.Complain(options_.output,
                        S_ISDIR(existing.st_mode) ? std::strerror(EISDIR) : "not a regular file");
      return false;
    }
    mode_ = existing.st_mode & 07777;
    std::remove(temporary_.c_str());
    std::string line = std::string("xbt correct --scheme ") + corrections::SchemeName(options_.scheme) +
                       " -o " + options_.output;
    for (const std::string& file : options_.files) line += " " + file;
    netcdf::Provenance provenance{line, ""};
    exchange::NameCorrection(provenance, options_.scheme);
    std::string reason;
    if (writer_.Open(temporary_, provenance, reason)) return true;
    console_.Complain(options_.output, reason);
    return false;
  }
  // Writes the corrected cast with our automatic flags of its levels; the
  // cast is the writer's to take.
  bool Add(const Drop& drop, Cast& cast) {
    cast.levels.flags.push_back(exchange::AutomaticFlags(cast, drop.report, true, RunBackgroundOf));
    std::string reason;
    if (writer_.Add(cast, drop.cast == nullptr ? &drop.report : nullptr, reason)) return true;
    console_.Complain(options_.output, reason);
    failed_ = true;
    return false;
  }
  // The exit status of writing the file.
  int Finish() {
    std::string reason;
    const std::size_t drops = writer_.ProfileCount();
    if (!writer_.Finish(reason) || failed_) {
      if (!failed_) console_.Complain(options_.output, reason);
      return kExitTrouble;
    }
    if (drops == 0) {
      console_.Complain(options_.output, "not written: no drop could be read");
      return kExitFailed;
    }
    if ((replaces_ && chmod(temporary_.c_str(), mode_) != 0) ||
        std::rename(temporary_.c_str(), options_.output.c_str()) != 0) {
      console_.Complain(options_.output, std::strerror(errno));
      return kExitTrouble;
    }
    done_ = true;
    return kExitOk;
  }
  bool failed() const { return failed_; }

 private:
  const CorrectOptions& options_;
  Console& console_;
  std::string temporary_;
  netcdf::CruiseWriter writer_;
  bool replaces_ = false;
  mode_t mode_ = 0;
  bool failed_ = false;
  bool done_ = false;
};

int RunCorrect(const CorrectOptions& options, Console& console) {
  const bool toRecord = EndsWith(options.output, ".bin");
  const bool toCruise = EndsWith(options.output, ".nc");
  std::optional<CruiseOutput> cruise;
  if (!options.output.empty()) {
    if (const std::string input = InputAt(options.output, options.files); !input.empty()) {
      console.Complain(options.output, "is the input " + input + ", not written over");
      return kExitTrouble;
    }
    if (!toRecord && !toCruise) {
      console.Complain(options.output, "unknown output format (.nc, .bin)");
      return kExitTrouble;
    }
    if (toCruise && !cruise.emplace(options, console).Open()) return kExitTrouble;
  }
  int status = kExitOk;
  std::vector<CorrectedDrop> records;
  for (const std::string& path : options.files) {
    bool any = false;
    const int fileStatus = ForEachDrop(
        path, options.conversion, console, PassOnIf(options.force), [&](const Drop& drop) {
          any = true;
          CorrectedDrop corrected = CorrectDrop(drop, options.scheme);
          const corrections::CorrectionResult& r = corrected.result;
          if (options.json)
            console.out << JsonLine(CorrectionJson(drop.name, corrected)) << '\n';
          else if (options.report)
            console.out << CorrectionReport(drop.name, r);
          else
            console.out << CorrectionLine(drop.name, r) << '\n';
          int dropStatus = kExitOk;
          if (r.outcome == Outcome::kRefused) {
            console.Complain(drop.name, std::string("not corrected: ") + r.reason);
            dropStatus = kExitFailed;
          }
          if (cruise && !cruise->failed() && !cruise->Add(drop, corrected.cast))
            dropStatus = kExitTrouble;
          if (toRecord) records.push_back(std::move(corrected));
          return dropStatus;
        });
    status = Worse(status, any ? fileStatus : Worse(fileStatus, kExitTrouble));
  }
  if (cruise) status = Worse(status, cruise->Finish());
  if (toRecord && !records.empty()) status = Worse(status, WriteRecord(options, records, console));
  return status;
}

void AddCorrectCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<CorrectOptions>();
  CLI::App* command = app.add_subcommand(
      "correct",
      "Correct XBT drops for the fall-rate and temperature biases (Hanawa et al. 1995, Cheng et "
      "al. 2014), keeping the raw values and the state of every drop.");
  AddSchemeOption(*command, options->scheme);
  command->add_flag("--report", options->report,
                    "per drop the scheme, probe group, A, B, Offset, T100, the state and the "
                    "largest depth and temperature change");
  command->add_flag("--json", options->json,
                    "one JSON object per drop (JSON Lines): outcome, terms, state, and the "
                    "corrected levels beside the raw ones");
  command->add_option("-o,--output", options->output,
                      "write the corrected drops: a CF netCDF cruise file (.nc) with depth_raw, "
                      "temperature_raw and each drop's correction state, or a record (.bin) of "
                      "one drop when a record holds it (h95 onto a probe's new-equation code)");
  AddForceFlag(*command, options->force);
  command->add_option("FILE", options->files,
                      "records (.bin, - reads standard input), exports (.edf, .prf), netCDF, "
                      "BUFR or WOD files (FILE#N names the N-th cast)")
      ->required();
  AddProfileOptions(*command, options->conversion);
  command->footer(
      "A drop a scheme does not cover (a probe without a new equation, a CH14 group without\n"
      "constants) passes unchanged with the reason; a drop that already carries the correction,\n"
      "or lacks what it needs (a launch year, a level above 100 m), is refused by name (exit 1).\n"
      "A drop whose file does not say which equation made its depths has it inferred from the\n"
      "depths (1.0336 x a 0.1 m grid, or Hanawa et al. of one), and says so.");
  command->callback([options, &chosen] {
    chosen = [options](Console& console) { return RunCorrect(*options, console); };
  });
}

const CommandRegistration kRegistration{50, AddCorrectCommand};

}  // namespace

}  // namespace xbt::tools
