/*
 * Turns what a file says about an XBT cast's depths, in header numbers, words or codes, into one
 * record of the equation that produced them, its coefficients, the corrections applied since and
 * the basis for saying so. The functions test their evidence in a fixed order, where the first
 * match decides, and several fall back on the probe code's row in the fall-rate table. InferState
 * needs no such evidence and looks for a known re-computation in the depths alone. Equation and
 * applied list must be read together: an inferred re-computation keeps the original equation and
 * carries the correction as an entry.
 */
#include "corrections/correction_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "corrections/corrections.h"
#include "corrections/fall_rate.h"

namespace xbt::corrections {

namespace {

using enum DepthEquation;

std::string ProbeWords(int probeCode) {
  char text[96];
  if (const FallRateRow* row = FindFallRate(probeCode))
    std::snprintf(text, sizeof text, "%03d %s", probeCode, row->name);
  else
    std::snprintf(text, sizeof text, "%03d", probeCode);
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Infinities count as missing too, not only NaN.
bool IsMissing(double value) { return !std::isfinite(value); }

// The state of a given kind of equation for `probeCode`: the probe's own
// coefficients when its row is of that kind, else the kind's standard ones.
CorrectionState StateOfEquation(DepthEquation equation, int probeCode, std::string basis) {
  CorrectionState state;
  state.equation = equation;
  state.basis = std::move(basis);
  const FallRateEquation coefficients = EquationOf(equation, probeCode);
  state.fallRateA = coefficients.a;
  state.fallRateB = coefficients.b;
  return state;
}

// A state that says the depths need no correction: the probe's own when its
// equation is no first equation, else a manufacturer's equation of unknown
// coefficients.
CorrectionState StateNeedingNone(int probeCode, std::string basis) {
  const FallRateRow* row = FindFallRate(probeCode);
  if (row != nullptr && row->equation != kOriginal)
    return StateOfEquation(row->equation, probeCode, std::move(basis));
  // A row of the original equation contradicts a file that says no correction is needed, so its
  // coefficients are not copied into the state.
  CorrectionState state;
  state.equation = kManufacturer;
  state.basis = std::move(basis);
  return state;
}

// Folds only the letters A to Z, so the result does not depend on the locale.
bool Contains(std::string_view text, std::string_view part) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// Whether every depth below the surface is form(g) for some g on the
// original grid, within `tolerance`; `inverse` takes a depth back to g.
bool EveryLevelOnForm(std::span<const double> depth, const std::function<double(double)>& form,
                      const std::function<double(double)>& inverse, double tolerance) {
  for (const double z : depth) {
    // Written as a negation so that NaN levels are skipped along with those at the surface. With
    // no level left the answer is true, which is why InferState counts levels first.
    if (!(z > 0.5)) continue;
    // Rounding to the grid recovers the presumed original depth: 10.34 / 1.0336 = 10.004 gives
    // 10.0, whose linear form 10.336 lies 0.004 m from 10.34 and passes the 0.0051 m tolerance.
    const double original = std::round(inverse(z) / kOriginalGrid) * kOriginalGrid;
    if (!(std::fabs(form(original) - z) <= tolerance)) return false;
  }
  return true;
}

CorrectionState Inferred(const char* scheme, const std::string& detail, const std::string& basis) {
  CorrectionState state = StateOfEquation(kOriginal, -1, "inferred from the depths: " + basis);
  // The correction code reads the front entry of an inferred state, so there must be one here.
  state.applied.push_back({scheme, "", detail});
  state.inferred = true;
  return state;
}

}  // namespace

CorrectionState StateOfProbe(int probeCode, double a, double b) {
  CorrectionState state;
  // The table is asked before the 780 limit below, so a code from 780 up that has a row keeps its
  // fall-rate equation.
  if (const FallRateRow* row = FindFallRate(probeCode)) {
    state.equation = row->equation;
    const FallRateEquation table = row->Equation();
    // Each coefficient falls back by itself: a file that gives only one has the other filled from
    // the table.
    state.fallRateA = IsMissing(a) ? table.a : a;
    state.fallRateB = IsMissing(b) ? table.b : b;
    state.basis = "the probe code's equation";
    return state;
  }
  if (probeCode >= 780) {
    state.equation = kNotFallRate;
    state.basis = "probe code " + ProbeWords(probeCode) + " measures depth";
  } else if (probeCode >= 0) {
    state.basis = "probe code " + ProbeWords(probeCode) + " has no fall-rate equation in WMO table 1770";
  } else {
    state.basis = "no probe code";
  }
  return state;
}

CorrectionState StateOfWodHeaders(double header33, double header54, int probeCode,
                                  bool standardLevels) {
  const std::string said54 = "WOD secondary header 54 = " + Number(header54);
  // On standard levels header 54 says whether WOD interpolated them with a
  // corrected equation: it speaks over header 33, which tells the observed
  // depths as their originator computed them.
  const double fix = header54;
  // With header 33 = 1 and header 54 = 1, standard levels become the original equation plus an
  // applied fix, while observed levels go on to header 33 and become Hanawa et al.'s with nothing
  // applied.
  if (standardLevels && (fix == 1.0 || fix == 2.0 || fix == 103.0 || fix == 104.0)) {
    CorrectionState state = StateOfEquation(kOriginal, probeCode, said54 + " (fix applied)");
    state.applied.push_back({"wod-depth-fix-" + Number(fix), "",
                             "WOD's depth fix " + Number(fix) + " on its standard levels"});
    return state;
  }
  if (header33 == 1.0)
    return StateOfEquation(kHanawa1995, probeCode,
                           "WOD secondary header 33 = 1 (a corrected depth-time equation)");
  if (header33 == 0.0)
    return StateOfEquation(kOriginal, probeCode,
                           "WOD secondary header 33 = 0 (the original depth-time equation)");
  if (!IsMissing(header54)) {
    // Observed levels are the depths their originator sent: a fix > 0 is
    // the one they still need.
    if (fix == 0.0) return StateNeedingNone(probeCode, said54 + " (no depth correction needed)");
    if (fix > 0.0)
      return StateOfEquation(kOriginal, probeCode, said54 + " (the depths need a corrected equation)");
    CorrectionState state;
    state.basis = said54 + (fix == -1.0 ? " (not enough information)" : "");
    return state;
  }
  // Tested here so that a cast without a code gets a basis naming its headers instead of
  // StateOfProbe's "no probe code".
  if (probeCode >= 0) return StateOfProbe(probeCode);
  CorrectionState state;
  state.basis = IsMissing(header33) ? "WOD cast without secondary headers 33 and 54"
                                    : "WOD secondary header 33 = " + Number(header33) +
                                          " (no code of the manual)";
  return state;
}

CorrectionState StateOfWodTexts(std::string_view needsZFix, std::string_view depthEquation,
                                int probeCode) {
  const std::string said = "WOD depth_eq \"" + std::string(depthEquation) + "\", needs_z_fix \"" +
                           std::string(needsZFix) + "\"";
  // The equation's own text is decisive when it is recognised; needs_z_fix is consulted only after
  // it.
  if (Contains(depthEquation, "original")) return StateOfEquation(kOriginal, probeCode, said);
  if (Contains(depthEquation, "hanawa") || Contains(depthEquation, "corrected"))
    return StateOfEquation(kHanawa1995, probeCode, said);
  if (Contains(needsZFix, "not enough")) {
    CorrectionState state;
    state.basis = said;
    return state;
  }
  if (Contains(needsZFix, "no correction") || Contains(needsZFix, "not needed"))
    return StateNeedingNone(probeCode, said);
  // The broadest wording comes last, so a text that also holds one of the negative phrases above
  // has already been taken by them.
  if (Contains(needsZFix, "needs")) return StateOfEquation(kOriginal, probeCode, said);
  if (needsZFix.empty() && depthEquation.empty()) return StateOfProbe(probeCode);
  // A text no rule recognises leaves the equation to the probe code, but the basis quotes the text
  // so that a reader can see what the file said.
  CorrectionState state = probeCode >= 0 ? StateOfProbe(probeCode) : CorrectionState{};
  state.basis = said;
  return state;
}

CorrectionState StateOfGtsppDepthCode(std::string_view code, int probeCode) {
  const std::string said = "GTSPP DPC$ " + std::string(code);
  if (code == "01" || code == "1")
    return StateOfEquation(kOriginal, probeCode, said + " (known type, needs correction)");
  if (code == "02" || code == "2")
    return StateNeedingNone(probeCode, said + " (known type, no correction needed)");
  if (code == "03" || code == "3") {
    CorrectionState state;
    state.basis = said + " (unknown, leave alone)";
    return state;
  }
  if (code == "04" || code == "4")
    return StateOfEquation(kHanawa1995, probeCode, said + " (known type, corrected)");
  if (code == "05" || code == "5")
    return StateOfEquation(kHanawa1995, probeCode, said + " (unknown type, corrected)");
  return StateOfProbe(probeCode);
}

CorrectionState StateOfRawDepths(std::span<const double> depth, std::span<const double> depthRaw,
                                 int probeCode) {
  CorrectionState state = StateOfProbe(probeCode);
  if (depth.size() != depthRaw.size()) {
    state.basis = "DEPTH and DEPTH_RAW of different lengths";
    return state;
  }
  bool equal = true;
  bool linear = true;
  for (std::size_t i = 0; i < depth.size(); ++i) {
    // A level missing on either side says nothing about the rule between the columns.
    if (IsMissing(depth[i]) || IsMissing(depthRaw[i])) continue;
    if (depth[i] != depthRaw[i]) equal = false;
    if (!(std::fabs(depth[i] - kHanawa1995Factor * depthRaw[i]) <= kLinearTolerance)) linear = false;
  }
  // Equality goes first because very shallow levels can pass both tests: at 0.1 m the linear form
  // is only 0.0034 m away, inside the tolerance.
  if (equal) {
    state.basis = "DEPTH equal to DEPTH_RAW";
  } else if (linear) {
    state.basis = "DEPTH = 1.0336 x DEPTH_RAW";
    state.applied.push_back({SchemeName(Scheme::kH95Linear), "", "DEPTH = 1.0336 x DEPTH_RAW"});
  } else {
    state.basis = "DEPTH differs from DEPTH_RAW";
    // The name "file" matches no scheme the correction code can undo, so times cannot be computed
    // back from these depths.
    state.applied.push_back({"file", "", "DEPTH differs from DEPTH_RAW by a rule the file does not name"});
  }
  return state;
}

std::optional<CorrectionState> InferState(std::span<const double> depth) {
  std::size_t below = 0;
  bool offGrid = false;
  for (const double z : depth) {
    if (!(z > 0.5)) continue;
    ++below;
    const double onGrid = std::round(z / kOriginalGrid) * kOriginalGrid;
    // The 1e-6 m absorbs binary rounding of tenths. A single level off the grid is enough to go
    // on; a cast wholly on it looks like untouched original depths.
    if (std::fabs(onGrid - z) > 1e-6) offGrid = true;
  }
  if (below < kFewestLevelsToInfer || !offGrid) return std::nullopt;

  const auto linear = [](double z) { return kHanawa1995Factor * z; };
  const auto unlinear = [](double z) { return z / kHanawa1995Factor; };
  // Back from a re-computed depth to the original equation's, through time.
  const auto undo = [](double z) {
    return DepthAtTime(kOriginalEquation, TimeAtDepth(kHanawa1995Equation, z));
  };
  // The order decides the name for a shallow cast that fits two forms: an original 10 m becomes
  // 10.336 by the linear form and about 10.338 through time, within the linear tolerance of each
  // other.
  if (EveryLevelOnForm(depth, linear, unlinear, kLinearTolerance))
    return Inferred(SchemeName(Scheme::kH95Linear), "depth x 1.0336 (inferred)",
                    "every level within 0.0051 m of 1.0336 x a 0.1 m grid");
  if (EveryLevelOnForm(depth, Hanawa1995Exact, undo, kTimeFormTolerance))
    return Inferred(SchemeName(Scheme::kH95), "Hanawa et al. (1995) through time (inferred)",
                    "every level within 0.0006 m of Hanawa et al. (1995) of a 0.1 m grid");
  if (EveryLevelOnForm(depth, Hanawa1995ClosedForm, undo, kTimeFormTolerance))
    return Inferred(SchemeName(Scheme::kH95),
                    "Hanawa et al. (1995), published closed form (inferred)",
                    "every level within 0.0006 m of Hanawa et al.'s (1995) closed form of a 0.1 m "
                    "grid");
  return std::nullopt;
}

}  // namespace xbt::corrections
