// Correcting the drops named on the command line: a drop's cast with the
// correction state its file gives, the --correct option of the commands
// that correct before they run, and the words and JSON that tell what a
// correction did.
#pragma once

#include <optional>
#include <string>

#include "cast/cast.h"
#include "corrections/corrections.h"
#include "tools/drop_input.h"
#include "tools/report_view.h"

namespace CLI {
class App;
}

namespace xbt::tools {

// The cast of a drop (exchange::CastOfDrop): as its file gives it, or for a
// record or an export its report's.
Cast CastOfDrop(const Drop& drop);

// A drop's cast after `scheme`, and what the correction came to.
struct CorrectedDrop {
  Cast cast;
  corrections::CorrectionResult result;
};
CorrectedDrop CorrectDrop(const Drop& drop, corrections::Scheme scheme);

// Adds --correct SCHEME (h95, h95-linear, ch14) to `command`; `scheme` is
// empty unless it is given.
void AddCorrectOption(CLI::App& command, std::optional<corrections::Scheme>& scheme);

// Adds the required --scheme SCHEME to `command`.
void AddSchemeOption(CLI::App& command, corrections::Scheme& scheme);

// One line for a person: "NAME: h95 applied: ..." or "NAME: ch14 passed: reason".
std::string CorrectionLine(const std::string& name, const corrections::CorrectionResult& result);

// The lines of --report: the scheme, the probe and its group, A, B, Offset
// and T100, where the times came from, the state, and the largest depth and
// temperature change.
std::string CorrectionReport(const std::string& name, const corrections::CorrectionResult& result);

// A cast's correction state as JSON.
Json CorrectionStateJson(const CorrectionState& state);

// One JSON object for a corrected drop: the outcome, the terms, the state
// after, and the levels with the raw values beside the corrected ones.
Json CorrectionJson(const std::string& name, const CorrectedDrop& drop);

}  // namespace xbt::tools
