#include "tools/background_source.h"

#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "formats/climatology/background_fields.h"
#include "qc/quality_control.h"

namespace xbt::tools {

namespace {

// The fields of each directory a process has read, loaded once: the files
// do not change while it runs. A directory that failed keeps its reason.
struct LoadedFields {
  climatology::BackgroundFields fields;
  bool loaded = false;
  std::string reason;
};

struct RunState {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<LoadedFields>> directories;
  std::string directory;  // the run's; empty until a command names one
  const Console* console = nullptr;
  bool told = false;
};

RunState& State() {
  static RunState state;
  return state;
}

// The run's fields, loaded at the first call; null, told once, without them.
const climatology::BackgroundFields* RunFields() {
  RunState& state = State();
  const std::lock_guard<std::mutex> hold(state.lock);
  if (state.directory.empty() || state.directory == climatology::kNoBackground) return nullptr;
  std::unique_ptr<LoadedFields>& entry = state.directories[state.directory];
  if (!entry) {
    entry = std::make_unique<LoadedFields>();
    entry->loaded = entry->fields.Load(state.directory, entry->reason);
  }
  if (entry->loaded) return &entry->fields;
  if (!state.told && state.console != nullptr) {
    state.console->Tell("no climatology (" + entry->reason +
                        "): the climatology and sea-floor tests were skipped (--climatology DIR "
                        "names the folder of Debian's ferret-datasets)");
    state.told = true;
  }
  return nullptr;
}

}  // namespace

void BeginBackgroundRun() {
  RunState& state = State();
  const std::lock_guard<std::mutex> hold(state.lock);
  state.directory.clear();
  state.console = nullptr;
  state.told = false;
}

void UseBackground(const ProfileOptions& options, const Console& console) {
  RunState& state = State();
  {
    const std::lock_guard<std::mutex> hold(state.lock);
    state.directory = climatology::DataDirectory(options.climatology);
    state.console = &console;
  }
  qc::SetBackgroundSource(RunBackgroundOf);
}

double RunSeaFloorAt(double latitude, double longitude) {
  const climatology::BackgroundFields* fields = RunFields();
  if (fields == nullptr) return std::numeric_limits<double>::quiet_NaN();
  return fields->At(latitude, longitude).seaFloorDeepest;
}

std::optional<qc::Background> RunBackgroundOf(const XbtReport& report) {
  const double latitude = report.GetLatitude(), longitude = report.GetLongitude();
  if (latitude == kMissingValue || longitude == kMissingValue) return std::nullopt;
  const climatology::BackgroundFields* fields = RunFields();
  if (fields == nullptr) return std::nullopt;
  // A drop asks for the background of its position more than once (its
  // quality control, then its sound speed or sea floor): each thread keeps
  // the last one it read, which the same fields give again for that place.
  struct Last {
    const climatology::BackgroundFields* fields = nullptr;
    double latitude = 0.0;
    double longitude = 0.0;
    qc::Background background;
  };
  thread_local Last last;
  if (last.fields != fields || last.latitude != latitude || last.longitude != longitude) {
    last.background = fields->At(latitude, longitude);
    last.fields = fields;
    last.latitude = latitude;
    last.longitude = longitude;
  }
  return last.background;
}

}  // namespace xbt::tools
