// Corrections of the two known biases of XBT profiles: the fall-rate
// equation that puts levels a few per cent too shallow, and the thermistor
// that reads slightly warm or cold depending on probe type and year.
//
//   h95         Hanawa et al. (1995): depths of the original equation put on
//               the new equation through each level's time; for every probe
//               of the fall-rate table with an original and a new equation,
//               and Kizu et al. (2005) for the TSK T-5
//   h95-linear  the same change as many archives applied it, depth x 1.0336
//               (the Sippican and TSK T-4, T-6, T-7 and Deep Blue only)
//   ch14        Cheng et al. (2014) with the 2023 tables: a corrected fall
//               rate and a temperature bias by probe group and year
//               (corrections/ch14.h)
//
// A correction is a pure function of a cast's metadata and levels: it
// returns the corrected depths and temperatures and what it applied, or why
// it left the cast unchanged. A probe or group a scheme does not cover is
// passed with the reason; a cast that already carries the correction, or
// lacks what the correction needs, is refused with the reason. A cast whose
// file says nothing of its state has it inferred from its depths first.
//
// Decided where the published methods leave it open:
//   - Levels whose CH14 depth comes out above the surface (-Offset at t = 0)
//     keep that depth: the corrected column stays in step with the raw one
//     and the result counts them.
//   - T100 is the mean over the levels shallower than 100 m that hold a
//     temperature and are not flagged bad; a profile shorter than 100 m
//     takes the mean of what it has; a profile without such a level is
//     refused.
//   - A cast whose equation is unknown and whose depths show no corrected
//     form is taken to be on the original equation for h95 when it is an
//     XBT launched before 1996 no deeper than 840 m (IOC 1994, GTSPP, WOD
//     do so); later ones are refused, as both equations were then in use.
//     CH14 takes the time of such a cast from the Hanawa et al. equation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../cast/cast.h"
#include "ch14.h"
#include "correction_state.h"

namespace xbt::corrections {

enum class Scheme : std::uint8_t { kH95, kH95Linear, kCh14 };

// "h95", "h95-linear", "ch14".
const char* SchemeName(Scheme scheme);
// The scheme of a name; empty for any other text.
std::optional<Scheme> SchemeNamed(std::string_view name);
// The version of the scheme's tables: "2023" for ch14, empty for the others.
const char* SchemeVersion(Scheme scheme);

enum class Outcome : std::uint8_t {
  kApplied,  // the levels are corrected
  kPassed,   // the scheme does not cover the probe or its group: unchanged
  kRefused,  // already carries the correction, or lacks what it needs: unchanged
};
// "applied", "passed", "refused".
const char* OutcomeName(Outcome outcome);

// What correcting one cast came to.
struct CorrectionResult {
  Scheme scheme = Scheme::kH95;
  Outcome outcome = Outcome::kRefused;
  std::string reason;  // why the cast is unchanged; empty when applied
  // The state the correction read: the cast's own, or what its depths or
  // the rules above made of it (`inferred`, with the basis saying how).
  CorrectionState state;
  // The probe in words ("041 Sippican T-7", "XBT of unknown type").
  std::string probe;
  // What covers the probe: the equations ("042 Hanawa et al. (1995)") for
  // h95, the group ("G1 Sippican T-7/Deep Blue") for ch14; empty when none.
  std::string group;
  // The terms of the corrected equation (ch14 only).
  std::optional<Ch14Terms> ch14;
  // Where each level's time since launch came from (h95 and ch14).
  std::string timeSource;
  // When applied: one corrected value per level (NaN where the level has
  // none), and the entry the state gains.
  std::vector<double> depth;
  std::vector<double> temperature;
  Correction correction;
  // The corrected minus the raw value where its size is largest (m, C).
  double largestDepthChange = 0.0;
  double largestTemperatureChange = 0.0;
  // Levels whose corrected depth is above the surface.
  std::size_t levelsAboveSurface = 0;
};

// Corrects the levels of a cast with `scheme`; the cast is not changed.
CorrectionResult Correct(const CastMetadata& meta, const CastLevels& levels, Scheme scheme);

// Writes a result into the cast it was computed for. Applied: the depths
// and temperatures before any correction go to depthRaw and temperatureRaw
// (kept when they already hold them), the corrected ones replace the
// columns, the state becomes the result's with the correction appended,
// and a sound-speed column, worked out from the uncorrected levels, is
// dropped. Not applied: only an inferred state is recorded.
void Apply(const CorrectionResult& result, Cast& cast);

// Correct() then Apply() on `cast`; the corrected columns move into the
// cast, and the result's are left empty.
CorrectionResult CorrectCast(Cast& cast, Scheme scheme);

}  // namespace xbt::corrections
