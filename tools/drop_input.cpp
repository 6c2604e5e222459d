#include "tools/drop_input.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>

#include "converter/conversion.h"
#include "converter/edf_reader.h"
#include "reports/launch_date.h"
#include "tools/background_source.h"
#include "tools/input_file.h"

namespace xbt::tools {

using netcdf::NetcdfProfile;
using netcdf::ReadNetcdfProfiles;
using netcdf::IsNetcdfFile;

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

// Bytes that read as an EDF export, whatever the file's name. Our own
// .prf layout is taken by its name alone: bytes of it under another name are
// refused as no record, as they always were.
bool IsEdfExport(const std::vector<std::uint8_t>& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return DetectEdfLayout(text) != EdfLayout::kNone;
}

int LoadExport(const std::string& path, const ProfileOptions& options, const Console& console,
               XbtReport& report, RecordFile& file, DropExtras* extras) {
  const ProfileReading reading = ReadProfileReport(path, ToRunOptions(options), report);
  if (extras != nullptr) {
    extras->salinity = reading.salinity;
    extras->launchSecond = reading.launchSecond;
  }
  for (const std::string& line : reading.unmappedProbeLines)
    console.Complain(path, "warning: probe type maps to no instrument code: " + line);
  if (!reading) {
    console.Complain(path, DescribeReading(reading, path));
    return reading.failure ? kExitTrouble : kExitFailed;
  }
  for (const std::string& warning : reading.warnings) console.Complain(path, "warning: " + warning);
  file.bytes = report.packedBuffer;
  file.check = CheckRecord(file.bytes.data(), file.bytes.size());
  return kExitOk;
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

LoadedRecord LoadDrop(const std::string& path, const ProfileOptions& options,
                      const Console& console, XbtReport& report, RecordFile& file,
                      DamagedRecord damaged, DropExtras* extras) {
  UseBackground(options, console);
  if (extras != nullptr) *extras = {};
  const auto exported = [&] {
    const int status = LoadExport(path, options, console, report, file, extras);
    return CheckLaunchDate(path, console, report, damaged, LoadedRecord{status, status == kExitOk});
  };
  if (IsProfileExport(path)) return exported();
  // Standard input is read once, as a record; a file is read once and
  // looked at: an export read as one, anything else as a record.
  if (path == "-")
    return CheckLaunchDate(path, console, report, damaged,
                           LoadRecord(path, console, report, file, damaged));
  if (const int read = ReadRecordFile(path, console, file); read != kExitOk) return {read, false};
  if (!file.check.sound && IsEdfExport(file.bytes)) return exported();
  return CheckLaunchDate(path, console, report, damaged,
                         LoadReadRecord(path, console, report, file, damaged));
}

int ForEachDrop(const std::string& path, const ProfileOptions& options, const Console& console,
                DamagedRecord damaged, const std::function<int(const Drop&)>& take) {
  UseBackground(options, console);
  if (path != "-" && IsNetcdfFile(path)) {
    int status = kExitOk;
    std::size_t count = 0;
    std::string reason;
    const bool read = ReadNetcdfProfiles(
        path,
        [&](NetcdfProfile& profile) {
          ++count;
          const Drop drop{path + "#" + std::to_string(count), *profile.report, &profile};
          const LoadedRecord dated =
              CheckLaunchDate(drop.name, console, drop.report, damaged, {kExitOk, true});
          status = Worse(status, dated.status);
          if (dated.loaded) status = Worse(status, take(drop));
          return true;
        },
        reason, [&](const std::string& note) { console.Complain(path, note); });
    if (!read) {
      console.Complain(path, reason);
      return Worse(status, kExitTrouble);
    }
    if (count == 0) {
      console.Complain(path, "no drops in the file");
      return Worse(status, kExitFailed);
    }
    return status;
  }
  auto report = std::make_unique<XbtReport>();
  RecordFile file;
  const LoadedRecord loaded = LoadDrop(path, options, console, *report, file, damaged);
  if (!loaded.loaded) return loaded.status;
  return Worse(loaded.status, take(Drop{path, *report}));
}

}  // namespace xbt::tools
