// The background of a run's quality control and sound speed: the fields of
// the climatology directory (--climatology DIR, else $XBT_CLIMATOLOGY, else
// where Debian installs them), loaded at the first drop that needs them and
// kept for the run. Without the files every command works as before and
// says once that the background tests were skipped.
#pragma once

#include <optional>
#include <string>

#include "qc/background.h"
#include "reports/xbt_report.h"
#include "tools/command.h"
#include "tools/profile_options.h"

namespace xbt::tools {

// Starts a run: forgets the directory and what was told in a run before.
void BeginBackgroundRun();

// Makes the directory `options` names the run's, where RunBackgroundOf finds
// each drop's background; `console` is where a directory without the files
// is told, once.
void UseBackground(const ProfileOptions& options, const Console& console);

// The run's background at the report's position; none without a position
// or without the files. The commands pass it as the qc::BackgroundSource of
// whatever checks their drops.
std::optional<qc::Background> RunBackgroundOf(const XbtReport& report);

// The depth of the sea floor at a position (metres, positive down) from the
// run's fields: the deepest within the sea-floor search radius, so that a
// shading of the sea floor never covers water a drop may have measured near
// a slope; NaN without the files or off the grid.
double RunSeaFloorAt(double latitude, double longitude);

}  // namespace xbt::tools
