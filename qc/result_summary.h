// What quality control said of a profile, summed up as a data centre reads
// it: each test that fired with its flag and the depths it flagged, the first
// rejected level, and our flags held against the flags a file gives the same
// levels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../cast/cast.h"
#include "../reports/xbt_report.h"
#include "quality_control.h"

namespace xbt::qc {

// A drop's levels as quality control checked them.
struct CheckedLevels {
  Result result;
  std::vector<double> depth;
  std::vector<double> temperature;
};
// Checks a drop: `report`'s profile in whichever form it holds, at the
// depths it gives, when `cast` is null (the report is the drop); else the
// cast's own levels (another source's, or a drop's corrected), `report`
// giving the launch metadata; against `background` (null: the tests that
// need one are skipped).
CheckedLevels CheckDropLevels(const XbtReport& report, const Cast* cast,
                              const Background* background);

// What one test did to the profile: its flag and the levels it flagged,
// from the shallowest to the deepest of them (NaN when none has a depth).
struct FiredTest {
  QcTest test;
  std::uint8_t flag = 0;
  std::size_t levels = 0;
  double from = 0.0;
  double to = 0.0;
};
// Every test that fired, in the order of the tests.
std::vector<FiredTest> FiredTests(const Result& result, const std::vector<double>& depth);

// The first level rejected below the surface layer, by any test; the level
// count when none is.
std::size_t FirstRejected(const Result& result);

// A file's verdict on each level: -1 no flag, 0 accepted, 1 rejected.
using Verdicts = std::vector<int>;

// The flags a file gives a cast's temperatures: its column of temperature
// flags on a scale whose rejections are known (3 or 4 on the IODE-like
// scales, anything but 0 on WOD's; an originator's own scale is not), an
// expert's before the file's own before its automatic quality control's.
// Empty when no level is flagged.
Verdicts FileVerdicts(const Cast& cast);

// Our flags against the file's on the levels the file flags: counts[ours][file],
// 1 for rejected (flag 3 or 4), with the depth of each side's first rejected
// level (ours below the surface layer; NaN for none).
struct Confusion {
  std::array<std::array<std::size_t, 2>, 2> counts{};
  std::size_t compared = 0;
  std::size_t unflagged = 0;  // levels the file gives no flag
  double oursFirst = 0.0;
  double fileFirst = 0.0;
};
Confusion CompareWithFile(const Result& result, const std::vector<double>& depth,
                          const Verdicts& file);

}  // namespace xbt::qc
