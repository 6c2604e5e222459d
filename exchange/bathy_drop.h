// A drop's BATHY (JJVV) message as it is sent: quality control first keeps
// the samples above the end of the usable profile, so that a wire-break
// tail never becomes an inflection point, less the single rejected samples
// above it (a spike), which the derived series step over. A message that
// cannot be encoded, or carries no profile level (it tells a receiver
// nothing of the sea), is refused with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../qc/quality_control.h"
#include "../reports/xbt_report.h"

namespace xbt::exchange {

// What quality control left out of a profile before it was sent.
struct SamplesLeftOut {
  bool ended = false;      // the samples from `endDepth` on
  double endDepth = 0.0;   // m, the depth of the first sample left out
  std::size_t single = 0;  // single rejected samples above the end
};

// The message of one drop: its lines, or why there is none.
struct BathyMessage {
  // Each line without its line end and trailing blanks, empty lines dropped.
  std::vector<std::string> lines;
  // "no BATHY message: ..." or "no BATHY message without levels: ..."; empty
  // when there is a message.
  std::string refusal;
  SamplesLeftOut leftOut;
};

// Why `report` gives no BATHY message: each missing part that holds ("no
// position, no call sign (HINT)"), `callSignHint` saying what gives a call
// sign.
std::string WhyNoBathyMessage(const XbtReport& report, const std::string& callSignHint);

// Encodes `report` at every second metre (`everySecondMetre`) or at its
// inflection points; `checked` runs quality control first (on a profile of
// type 1, at `checkedAt`, seconds since 1970, against the background
// `backgroundOf` gives at its position), cutting `report` to the samples it
// keeps. `callSignHint` says, after "no call sign", what gives one.
BathyMessage BathyOfDrop(XbtReport& report, bool everySecondMetre, bool checked,
                         std::int64_t checkedAt, const qc::BackgroundSource& backgroundOf,
                         const std::string& callSignHint);

}  // namespace xbt::exchange
