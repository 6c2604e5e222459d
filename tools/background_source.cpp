/*
 * Answers queries for the sea-floor depth and the background at a position from one process-wide
 * state behind a mutex. BeginBackgroundRun resets that state, UseBackground then sets the
 * directory and console, and both queries reach the fields through RunFields. A query made between
 * the two finds no directory and gets no fields, without a notice.
 */
#include "tools/background_source.h"

#include <limits>
#include <mutex>

#include "exchange/background_folders.h"
#include "formats/climatology/background_fields.h"
#include "qc/quality_control.h"

namespace xbt::tools {

namespace {

struct RunState {
  std::mutex lock;
  exchange::BackgroundFolders folders;
  std::string directory;  // the run's; empty until a command names one
  // Borrowed, not owned: the console passed to UseBackground must outlive every query that may
  // still tell through it.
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
  // Returns ahead of the notice below, so a run with no directory, or with kNoBackground, stays
  // silent.
  if (state.directory.empty() || state.directory == climatology::kNoBackground) return nullptr;
  const exchange::BackgroundFolder* entry = state.folders.Of(state.directory);
  // The pointer is used after the lock is released, so the entry must stay in place and unchanged
  // while callers read it.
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
  // The folders are not reset, so what they hold carries over into the next run.
  state.directory.clear();
  state.console = nullptr;
  state.told = false;
}

void UseBackground(const ProfileOptions& options, const Console& console) {
  RunState& state = State();
  const std::lock_guard<std::mutex> hold(state.lock);
  state.directory = climatology::DataDirectory(options.climatology);
  state.console = &console;
}

double RunSeaFloorAt(double latitude, double longitude) {
  const climatology::BackgroundFields* fields = RunFields();
  if (fields == nullptr) return std::numeric_limits<double>::quiet_NaN();
  return fields->At(latitude, longitude).seaFloorDeepest;
}

std::optional<qc::Background> RunBackgroundOf(const XbtReport& report) {
  // A drop without a position asks for no fields (nor tells of their lack).
  if (report.GetLatitude() == kMissingValue || report.GetLongitude() == kMissingValue)
    return std::nullopt;
  const climatology::BackgroundFields* fields = RunFields();
  if (fields == nullptr) return std::nullopt;
  return exchange::BackgroundOfReport(*fields, report);
}

}  // namespace xbt::tools
