#include "tools/drop_input.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <ctime>
#include <string_view>

#include "cast/report_cast.h"
#include "converter/conversion.h"
#include "reports/launch_date.h"
#include "tools/background_source.h"

namespace xbt::tools {

using formats::FileKind;
using formats::FileOutcome;
using formats::ReadStatus;
using formats::SourceCast;

namespace {

bool EndsWithIgnoringCase(const std::string& path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = path[path.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

int StatusOf(ReadStatus status) {
  switch (status) {
    case ReadStatus::kRead: return kExitOk;
    case ReadStatus::kRefused: return kExitFailed;
    case ReadStatus::kUnreadable:
    case ReadStatus::kNoDrop: break;
  }
  return kExitTrouble;
}

// What becomes of a damaged record (its tag alone wrong) by `damaged`: the
// status it gives, and whether its data go on; told on the console.
struct DamagedOutcome {
  int status = kExitOk;
  bool passed = true;
};
DamagedOutcome HandleDamaged(const std::string& path, const RecordCheck& check,
                             DamagedRecord damaged, const Console& console) {
  if (check.sound || !check.tagChecked) return {};
  switch (damaged) {
    case DamagedRecord::kRefuse:
      console.Complain(path, "damaged record, not passed on (--force passes it on): " +
                                 check.reason);
      return {kExitFailed, false};
    case DamagedRecord::kPassOn:
      console.Complain(path, "warning: damaged record passed on (--force): " + check.reason);
      return {kExitOk, true};
    case DamagedRecord::kShow:
      break;
  }
  console.Complain(path, "warning: damaged record: " + check.reason);
  return {kExitFailed, true};
}

formats::ReadOptions ReadOptionsOf(const ProfileOptions& options) {
  // A drop that comes with its report is taken by the report alone.
  return formats::ReadOptions{ToRunOptions(options), false};
}

}  // namespace

void AddForceFlag(CLI::App& command, bool& force) {
  command.add_flag("--force", force,
                   "pass damaged records on too (unique tag not matching the bytes), with a "
                   "warning");
}

bool IsProfileExport(const std::string& path) {
  return EndsWithIgnoringCase(path, ".prf") || EndsWithIgnoringCase(path, ".edf");
}

bool ReadProfileExport(const std::string& path, const ProfileOptions& options,
                       XbtReport& report, std::vector<std::string>& unmappedProbeLines,
                       std::string& reason) {
  const ProfileReading reading = ReadProfileReport(path, ToRunOptions(options), report);
  unmappedProbeLines = reading.unmappedProbeLines;
  if (!reading) reason = DescribeReading(reading, path);
  return static_cast<bool>(reading);
}

LoadedRecord CheckLaunchDate(const std::string& name, const Console& console,
                             const XbtReport& report, DamagedRecord damaged, LoadedRecord loaded) {
  if (!loaded.loaded) return loaded;
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  const std::string why = ImpossibleLaunchDate(report, now);
  if (why.empty()) return loaded;
  switch (damaged) {
    case DamagedRecord::kRefuse:
      console.Complain(name, why + ", not passed on (--force passes it on)");
      return {kExitFailed, false};
    case DamagedRecord::kPassOn:
      console.Complain(name, "warning: " + why + ", passed on (--force)");
      return loaded;
    case DamagedRecord::kShow:
      break;
  }
  console.Complain(name, "warning: " + why);
  return {Worse(loaded.status, kExitFailed), true};
}

int ForEachDrop(const std::string& path, const ProfileOptions& options, const Console& console,
                DamagedRecord damaged, const std::function<int(const Drop&)>& take) {
  UseBackground(options, console);
  int status = kExitOk;
  const FileOutcome outcome = formats::ReadFile(
      path, ReadOptionsOf(options),
      [&](SourceCast& source) {
        const bool several = formats::HoldsSeveralCasts(source.kind);
        const std::string name = several ? path + "#" + std::to_string(source.number) : path;
        const bool record = source.kind == FileKind::kRecord;
        if (record) {
          const DamagedOutcome handled = HandleDamaged(path, source.check, damaged, console);
          status = Worse(status, handled.status);
          if (!handled.passed) return true;
        }
        const bool checked = record || source.kind == FileKind::kEdfExport ||
                             source.kind == FileKind::kPrfExport;
        // The drop's report: its own, the netCDF reader's, or one made of
        // the cast for what needs one.
        std::vector<std::string> notes = std::move(source.reportNotes);
        if (source.report == nullptr) {
          source.report = std::make_unique<XbtReport>();
          ReportOfCast(source.cast, *source.report, notes);
        }
        const LoadedRecord dated =
            CheckLaunchDate(name, console, *source.report, damaged, {kExitOk, true});
        status = Worse(status, dated.status);
        if (!dated.loaded) return true;
        // A record's or an export's cast is made of its report where it is
        // wanted; every other source's is the cast as read.
        const bool castRead = !checked;
        status = Worse(status, take(Drop{.name = name,
                                         .report = *source.report,
                                         .cast = castRead ? &source.cast : nullptr,
                                         .kind = source.kind,
                                         .ownReport = source.ownReport,
                                         .reportNotes = std::move(notes),
                                         .check = checked ? &source.check : nullptr,
                                         .salinity = source.salinity,
                                         .launchSecond = source.launchSecond,
                                         .netcdf = source.netcdf}));
        return true;
      },
      [&](const std::string& note) { console.Complain(path, note); });
  if (!outcome) {
    console.Complain(path, outcome.reason);
    status = Worse(status, StatusOf(outcome.status));
  }
  return status;
}

LoadedRecord LoadDrop(const std::string& path, const ProfileOptions& options,
                      const Console& console, std::unique_ptr<XbtReport>& report,
                      RecordFile& file, DamagedRecord damaged) {
  UseBackground(options, console);
  LoadedRecord loaded{kExitOk, false};
  const FileOutcome outcome = formats::ReadFile(
      path, ReadOptionsOf(options),
      [&](SourceCast& source) {
        const bool ours = source.kind == FileKind::kRecord ||
                          source.kind == FileKind::kEdfExport ||
                          source.kind == FileKind::kPrfExport;
        if (!ours || source.report == nullptr) {
          const char* what = source.kind == FileKind::kNetcdf ? "a netCDF file"
                             : source.kind == FileKind::kBufr   ? "BUFR messages"
                                                                : "WOD casts";
          console.Complain(path, std::string(what) +
                                     ", not a record or an MK21 export, which this command takes");
          loaded.status = kExitTrouble;
          return false;
        }
        if (source.kind == FileKind::kRecord) {
          const DamagedOutcome handled = HandleDamaged(path, source.check, damaged, console);
          loaded.status = handled.status;
          if (!handled.passed) return false;
        }
        const LoadedRecord dated =
            CheckLaunchDate(path, console, *source.report, damaged, {loaded.status, true});
        loaded.status = dated.status;
        if (!dated.loaded) return false;
        report = std::move(source.report);
        file.bytes = std::move(source.packed);
        file.check = source.check;
        loaded.loaded = true;
        return false;
      },
      [&](const std::string& note) { console.Complain(path, note); });
  if (!outcome) {
    console.Complain(path, outcome.reason);
    loaded.status = Worse(loaded.status, StatusOf(outcome.status));
  }
  return loaded;
}

}  // namespace xbt::tools
