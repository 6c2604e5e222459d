// The background of quality control and sound speed for a run of many drops:
// the fields of each climatology folder a process reads, loaded at the first
// drop that needs them and kept (the files do not change while it runs), and
// the background at a drop's position, which a drop asks for more than once
// (its quality control, then its sound speed or sea floor).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "../formats/climatology/background_fields.h"
#include "../qc/background.h"
#include "../reports/xbt_report.h"

namespace xbt::exchange {

// One folder's fields; a folder that failed keeps its reason.
struct BackgroundFolder {
  climatology::BackgroundFields fields;
  bool loaded = false;
  std::string reason;  // why the fields could not be read
};

// The folders read so far, each loaded once; safe to call from several
// threads.
class BackgroundFolders {
 public:
  // The folder `directory` (climatology::DataDirectory's answer), loaded at
  // its first call, with `library` held while the netCDF library reads
  // when given; null for climatology::kNoBackground. It lives as long as
  // this object.
  const BackgroundFolder* Of(const std::string& directory, std::mutex* library = nullptr);

 private:
  std::mutex lock_;
  std::map<std::string, std::unique_ptr<BackgroundFolder>> folders_;
};

// The background at the report's position from `fields`; none without a
// position. Each thread keeps the last one it read, which the same fields
// give again for that place.
std::optional<qc::Background> BackgroundOfReport(const climatology::BackgroundFields& fields,
                                                 const XbtReport& report);

}  // namespace xbt::exchange
