// The correction state of a cast: which fall-rate equation produced its
// depths and what was applied since, as each kind of file says it, and, for
// a cast whose file says nothing, as its depths show it.
//
// How the files say it:
//   our records, MK21 exports   the probe code's equation, nothing applied
//   WOD secondary header 33     0 the original equation, 1 a corrected one
//   WOD secondary header 54     -1 not enough information, 0 no correction
//                               needed, > 0 the fix the observed depths need
//                               (on standard levels 1, 2, 103 and 104 mean
//                               the fix was applied; WOD's manual, section
//                               on XBT depths and appendix 2.20)
//   WOD netCDF                  needs_z_fix, depth_eq: the same facts in words
//   GTSPP DPC$ (MQNC surface    01 known type, needs correction; 02 known, no
//   codes)                      correction needed; 03 unknown, leave alone;
//                               04 known, corrected; 05 unknown, corrected
//   IMOS DEPTH beside DEPTH_RAW DEPTH = 1.0336 x DEPTH_RAW: the linear form
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "../cast/cast.h"

namespace xbt::corrections {

// Depths a recorder computed with the probe's own equation: the kind of
// equation the fall-rate table gives `probeCode`, its coefficients `a`
// (m/s) and `b` (m/s², negative) as the file gives them (NaN: the table's),
// nothing applied. Codes of instruments that measure depth (CTDs, floats,
// thermosalinographs, 780 and up but the LMP-5 XBT) say kNotFallRate; any
// other code the table has no equation for, kUnknown.
CorrectionState StateOfProbe(int probeCode, double a = kNoValue, double b = kNoValue);

// A WOD cast's state from its secondary headers 33 and 54 (NaN where the
// cast has none). Observed levels hold the depths their originator sent,
// for which header 54 > 0 names the fix they still need; on WOD's standard
// levels (`standardLevels`) 1, 2, 103 and 104 say the fix was applied, and
// speak over header 33. Without either header, the probe code's state.
CorrectionState StateOfWodHeaders(double header33, double header54, int probeCode,
                                  bool standardLevels = false);

// A WOD netCDF cast's state from its `needs_z_fix` and `depth_eq` texts
// (empty where the cast has none).
CorrectionState StateOfWodTexts(std::string_view needsZFix, std::string_view depthEquation,
                                int probeCode);

// A GTSPP profile's state from its DPC$ surface code ("01" ... "05");
// without one or with another value, the probe code's state.
CorrectionState StateOfGtsppDepthCode(std::string_view code, int probeCode);

// The state of depths kept beside the raw depths the probe's equation gave
// (IMOS DEPTH and DEPTH_RAW): nothing applied when they are equal, the
// linear form when every depth is 1.0336 times its raw depth within
// kLinearTolerance, and a correction of the file's own otherwise.
CorrectionState StateOfRawDepths(std::span<const double> depth, std::span<const double> depthRaw,
                                 int probeCode);

// How close depths must come to a corrected form for it to be recognised:
// the linear form 1.0336 z, rounded to the centimetre or finer; the time
// form (exact, or the published closed form) to the tenth of a millimetre
// they are published with, and a little more.
inline constexpr double kLinearTolerance = 0.0051;
inline constexpr double kTimeFormTolerance = 0.0006;
// The grid the original depths of archived casts lie on (m), and the fewest
// levels below the surface that may show a form.
inline constexpr double kOriginalGrid = 0.1;
inline constexpr std::size_t kFewestLevelsToInfer = 3;

// What the depths of a cast show when its file says nothing: the state of
// depths of the original equation that were re-computed, when every level
// below the surface is, within the tolerances above, 1.0336 x a depth on
// the 0.1 m grid (the linear form), or Hanawa et al. (1995) of one (the
// exact form, or the closed form archives published). The state says it
// was inferred and how. Empty when the depths show no form: fewer than 3
// levels below the surface, depths on the grid themselves, or any level
// off every form.
std::optional<CorrectionState> InferState(std::span<const double> depth);

}  // namespace xbt::corrections
