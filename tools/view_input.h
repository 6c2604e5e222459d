// What the picture commands (plot, section, report) share: every drop of
// the files named, as the pictures see it, and writing a picture whole.
#pragma once

#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/drop_input.h"
#include "tools/profile_options.h"
#include "views/drop.h"

namespace xbt::tools {

// The drop as the pictures see it: a record's or an export's (or a drop of
// our netCDF layouts) by its report, any other source's by its cast; checked
// by quality control when `runQc`.
views::Drop ViewOf(const Drop& drop, bool runQc);

// Every drop of `files` in turn (ForEachDrop), checked by quality control
// unless `noQc`; with `thin`, each is thinned for pictures as it comes, so
// that a cruise of thousands of drops stays small. The status is the worst
// of loading every file.
int ReadViewDrops(const std::vector<std::string>& files, const ProfileOptions& options,
                  bool noQc, bool thin, Console& console, std::vector<views::Drop>& drops);

// Writes `text` into `output` whole, never over one of `inputs`; the status.
int WriteWhole(const std::string& output, const std::string& text,
               const std::vector<std::string>& inputs, Console& console);

}  // namespace xbt::tools
