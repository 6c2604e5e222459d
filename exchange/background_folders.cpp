/*
 * Loads each climatology folder on first request and keeps the result under its directory name.
 * BackgroundOfReport takes such fields and reads them at a report's position. A per-thread memory
 * of the last position spares a repeated reading.
 */
#include "exchange/background_folders.h"

namespace xbt::exchange {

const BackgroundFolder* BackgroundFolders::Of(const std::string& directory, std::mutex* library) {
  if (directory == climatology::kNoBackground) return nullptr;
  const std::lock_guard<std::mutex> hold(lock_);
  // A new directory gets an empty pointer here, which the next test takes as not yet loaded.
  std::unique_ptr<BackgroundFolder>& entry = folders_[directory];
  if (!entry) {
    entry = std::make_unique<BackgroundFolder>();
    // Declared outside the condition so that the library lock lasts through Load.
    std::unique_lock<std::mutex> reading;
    if (library != nullptr) reading = std::unique_lock<std::mutex>(*library);
    // A failed load is kept with its reason and not tried again.
    entry->loaded = entry->fields.Load(directory, entry->reason);
  }
  return entry.get();
}

std::optional<qc::Background> BackgroundOfReport(const climatology::BackgroundFields& fields,
                                                 const XbtReport& report) {
  const double latitude = report.GetLatitude(), longitude = report.GetLongitude();
  if (latitude == kMissingValue || longitude == kMissingValue) return std::nullopt;
  struct Last {
    const climatology::BackgroundFields* fields = nullptr;
    double latitude = 0.0;
    double longitude = 0.0;
    qc::Background background;
  };
  thread_local Last last;
  // The null fields of a fresh thread match no caller, so its first call reads.
  if (last.fields != &fields || last.latitude != latitude || last.longitude != longitude) {
    last.background = fields.At(latitude, longitude);
    last.fields = &fields;
    last.latitude = latitude;
    last.longitude = longitude;
  }
  return last.background;
}

}  // namespace xbt::exchange
