#include "corrections/corrections.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <span>

#include "corrections/fall_rate.h"

namespace xbt::corrections {

namespace {

using enum DepthEquation;

constexpr const char* kH95 = "h95";
constexpr const char* kH95Linear = "h95-linear";
constexpr const char* kCh14 = "ch14";

// The year from which both fall-rate equations were in use (TSK switched in
// early 1996, Sippican in August 1996), and the deepest level a probe on the
// original equation reaches (WOD's test for unknown probes).
constexpr int kBothEquationsFrom = 1996;
constexpr double kDeepestOriginalProbe = 840.0;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string CodeWords(int code) {
  if (const FallRateRow* row = FindFallRate(code)) return Format("%03d %s", code, row->name);
  return Format("%03d", code);
}

bool IsUnknownXbt(const CastMetadata& meta) { return meta.probeCode < 0 && meta.wodProbeType == 2; }

// Why a cast without a probe code is left alone: not an XBT, as far as it says.
std::string NotAnXbt(const CastMetadata& meta) {
  if (meta.wodProbeType >= 0)
    return Format("not an XBT (WOD probe type %d)", meta.wodProbeType);
  return "the probe is unknown and not known to be an XBT";
}

std::string ProbeWords(const CastMetadata& meta) {
  if (meta.probeCode >= 0) {
    if (FindFallRate(meta.probeCode) == nullptr && !meta.probeName.empty())
      return Format("%03d %s", meta.probeCode, meta.probeName.c_str());
    return CodeWords(meta.probeCode);
  }
  return IsUnknownXbt(meta) ? "XBT of unknown type" : "unknown probe";
}

std::string EquationWords(const FallRateEquation& equation) {
  return Format("%g, %g", equation.a, equation.b);
}

double Deepest(const std::vector<double>& depth) {
  double deepest = kNoValue;
  for (const double z : depth)
    if (std::isfinite(z) && !(z <= deepest)) deepest = z;
  return deepest;
}

CorrectionResult Unchanged(CorrectionResult result, Outcome outcome, std::string reason) {
  result.outcome = outcome;
  result.reason = std::move(reason);
  return result;
}

// The equation whose h95 target a probe moves onto: the table's newer
// equation of the code, or Hanawa et al. for a probe the table does not
// hold (an XBT of unknown type on the original equation).
const NewEquation* NewEquationOf(int probeCode) {
  static constexpr NewEquation kGeneric{-1, -1, kHanawa1995Equation, kHanawa1995, true,
                                        "Hanawa et al. (1995)"};
  if (const NewEquation* row = FindNewEquation(probeCode)) return row;
  return FindFallRate(probeCode) == nullptr ? &kGeneric : nullptr;
}

// The coefficients of the equation a state names for `probeCode`: the
// state's own, else the probe's row when it is of that kind (or any row
// for a manufacturer's equation), else the kind's standard ones. NaN
// coefficients when none is known.
FallRateEquation CoefficientsOf(const CorrectionState& state, int probeCode) {
  if (std::isfinite(state.fallRateA) && std::isfinite(state.fallRateB))
    return {state.fallRateA, state.fallRateB};
  const FallRateRow* row = FindFallRate(probeCode);
  if (state.equation == kManufacturer && row != nullptr) return row->Equation();
  return EquationOf(state.equation, probeCode);
}

// Each level's time since launch.
struct LevelTimes {
  std::span<const double> t;  // the cast's elapsed times, or `computed`
  std::vector<double> computed;
  std::string source;
  std::string failure;  // why there are none
};

// The times of the levels: the cast's elapsed times where it holds them,
// else its depths taken back through the corrections of `state` and the
// equation that produced them. With `unknownAsHanawa`, an unknown equation
// is taken to be Hanawa et al.'s.
LevelTimes TimesOf(const CastMetadata& meta, const CastLevels& levels,
                   const CorrectionState& state, bool unknownAsHanawa) {
  LevelTimes times;
  const std::size_t n = levels.depth.size();
  if (levels.elapsed.size() == n && n > 0) {
    if (std::any_of(levels.elapsed.begin(), levels.elapsed.end(),
                    [](double t) { return std::isfinite(t); })) {
      times.t = levels.elapsed;
      times.source = "each level's elapsed time";
      return times;
    }
  }
  if (state.equation == kNotFallRate) {
    times.failure = "the depths are not from a fall-rate equation (" + state.basis + ")";
    return times;
  }
  FallRateEquation equation = CoefficientsOf(state, meta.probeCode);
  std::string words;
  if (state.equation == kUnknown && unknownAsHanawa) {
    equation = kHanawa1995Equation;
    words = "the Hanawa et al. (1995) equation (the cast's equation is unknown)";
  } else if (!std::isfinite(equation.a)) {
    times.failure = "the equation that produced the depths is not known (" + state.basis + ")";
    return times;
  } else {
    words = Format("the %s equation (%s)", DepthEquationName(state.equation),
                   EquationWords(equation).c_str());
  }
  // Undo the corrections applied since, the last first: the linear form
  // divides back; h95 put the depths on its new equation, whose time is the
  // time wanted.
  double factor = 1.0;
  for (auto it = state.applied.rbegin(); it != state.applied.rend(); ++it) {
    if (it->scheme == kH95Linear) {
      factor *= kHanawa1995Factor;
      continue;
    }
    if (it->scheme == kH95) {
      const NewEquation* target = NewEquationOf(meta.probeCode);
      equation = target != nullptr ? target->equation : kHanawa1995Equation;
      words = Format("the %s equation (%s)", target != nullptr ? target->source : "Hanawa et al. (1995)",
                     EquationWords(equation).c_str());
      break;
    }
    times.failure = "the cast carries the correction " + it->scheme + " (" + it->detail +
                    "), which cannot be undone";
    return times;
  }
  times.computed.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    times.computed[i] = TimeAtDepth(equation, levels.depth[i] / factor);
  times.t = times.computed;
  times.source = "each depth taken back through " + words;
  if (factor != 1.0) times.source += ", after undoing depth x 1.0336";
  return times;
}

// The largest change of depth and temperature and the levels above the
// surface, gathered level by level as the corrected values are made.
struct Changes {
  double depth = 0.0;
  double temperature = 0.0;
  std::size_t above = 0;

  void Add(double z, double zBefore, double t, double tBefore) {
    const double dz = z - zBefore;
    const double dt = t - tBefore;
    if (std::fabs(dz) > std::fabs(depth)) depth = dz;  // false for NaN
    if (std::fabs(dt) > std::fabs(temperature)) temperature = dt;
    above += z < 0.0;
  }
};

void Finish(CorrectionResult& result, const Changes& changes) {
  result.largestDepthChange = changes.depth;
  result.largestTemperatureChange = changes.temperature;
  result.levelsAboveSurface = changes.above;
  result.outcome = Outcome::kApplied;
  result.reason.clear();
}

// A refusal when the state already carries a correction `scheme` must not
// be applied over: the same one, or for h95 any depth correction.
std::optional<std::string> AlreadyCarried(const CorrectionState& state, Scheme scheme) {
  const auto by = [](const Correction& done) {
    return done.version.empty() ? done.scheme : done.scheme + " (" + done.version + ")";
  };
  for (const Correction& done : state.applied)
    if (done.scheme == kCh14)
      return "already corrected by " + by(done) +
             (scheme == Scheme::kCh14 ? std::string() : ", which replaces the fall-rate equation");
  if (scheme == Scheme::kCh14 || state.applied.empty()) return std::nullopt;
  const Correction& last = state.applied.back();
  return "already corrected by " + by(last) + (last.detail.empty() ? "" : ": " + last.detail);
}

// The state of a cast whose file does not say it, as far as the probe code
// tells it; unchanged for a cast without a code of the fall-rate table.
CorrectionState FromProbeCode(const CorrectionState& state, int probeCode) {
  if (state.equation != kUnknown || !state.applied.empty() || FindFallRate(probeCode) == nullptr)
    return state;
  CorrectionState known = StateOfProbe(probeCode);
  known.basis += "; the file does not say";
  known.inferred = true;
  return known;
}

CorrectionResult CorrectFallRate(const CastMetadata& meta, const CastLevels& levels,
                                 Scheme scheme) {
  CorrectionResult result;
  result.scheme = scheme;
  result.state = FromProbeCode(meta.correction, meta.probeCode);
  result.probe = ProbeWords(meta);
  if (const auto carried = AlreadyCarried(result.state, scheme))
    return Unchanged(result, Outcome::kRefused, *carried);

  switch (result.state.equation) {
    case kNotFallRate:
      return Unchanged(result, Outcome::kPassed,
                       "the depths are not from a fall-rate equation (" + result.state.basis + ")");
    case kHanawa1995:
      return Unchanged(result, Outcome::kRefused,
                       "the depths are already on the new equation (" + result.probe + ": " +
                           result.state.basis + ")");
    case kKizu2005:
      return Unchanged(result, Outcome::kRefused,
                       "the depths are already on the Kizu et al. (2005) equation (" +
                           result.probe + ": " + result.state.basis + ")");
    case kUnknown: {
      if (const auto inferred = InferState(levels.depth)) {
        result.state = *inferred;
        return Unchanged(result, Outcome::kRefused,
                         "already corrected: " + inferred->applied.front().detail + ", " +
                             inferred->basis);
      }
      if (!IsUnknownXbt(meta))
        return Unchanged(result, Outcome::kPassed,
                         NotAnXbt(meta));
      const int year = meta.time.year;
      if (year < 0)
        return Unchanged(result, Outcome::kRefused,
                         "the equation is unknown (" + result.state.basis +
                             ") and so is the launch year");
      if (year >= kBothEquationsFrom)
        return Unchanged(result, Outcome::kRefused,
                         Format("the equation is unknown (%s) for a drop of %d, when both "
                                "equations were in use",
                                result.state.basis.c_str(), year));
      const double deepest = Deepest(levels.depth);
      if (deepest > kDeepestOriginalProbe)
        return Unchanged(result, Outcome::kPassed,
                         Format("the equation is unknown and the cast reaches %.1f m, deeper "
                                "than any probe on the original equation (840 m)",
                                deepest));
      CorrectionState assumed;
      assumed.equation = kOriginal;
      assumed.fallRateA = kOriginalEquation.a;
      assumed.fallRateB = kOriginalEquation.b;
      assumed.basis = "assumed the original equation: an XBT launched before 1996 whose file "
                      "does not say it (" + result.state.basis + ")";
      assumed.inferred = true;
      result.state = assumed;
      break;
    }
    case kOriginal:
    case kManufacturer: break;
  }

  const NewEquation* target = NewEquationOf(meta.probeCode);
  if (result.state.equation == kManufacturer && (target == nullptr || target->code < 0)) {
    const std::string why = meta.probeCode >= 0 ? "" : " (" + result.state.basis + ")";
    return Unchanged(result, Outcome::kPassed,
                     result.probe + " keeps its own equation" + why +
                         ": Hanawa et al. (1995) covers the T-4, T-6, T-7 and Deep Blue");
  }
  if (target == nullptr)
    return Unchanged(result, Outcome::kPassed,
                     "WMO table 1770 has no new equation for " + result.probe);
  const std::string onto =
      target->newCode >= 0 ? Format("%03d %s", target->newCode, target->source) : target->source;
  result.group = onto;
  if (scheme == Scheme::kH95Linear && !target->linear)
    return Unchanged(result, Outcome::kPassed,
                     "depth x 1.0336 stands for the 6.472 -> 6.691 equations only: " +
                         result.probe + " moves onto " + target->source + " with h95");

  const std::size_t n = levels.depth.size();
  result.depth.resize(n);
  result.temperature = levels.temperature;
  Changes changes;
  if (scheme == Scheme::kH95Linear) {
    for (std::size_t i = 0; i < n; ++i) {
      result.depth[i] = kHanawa1995Factor * levels.depth[i];
      changes.Add(result.depth[i], levels.depth[i], 0.0, 0.0);
    }
    result.correction = {kH95Linear, "", "depth x 1.0336 (Hanawa et al. 1995, linear form)"};
  } else {
    const LevelTimes times = TimesOf(meta, levels, result.state, false);
    if (!times.failure.empty()) return Unchanged(result, Outcome::kRefused, times.failure);
    result.timeSource = times.source;
    for (std::size_t i = 0; i < n; ++i) {
      result.depth[i] = std::isfinite(levels.depth[i]) ? DepthAtTime(target->equation, times.t[i])
                                                       : kNoValue;
      changes.Add(result.depth[i], levels.depth[i], 0.0, 0.0);
    }
    const FallRateEquation from = CoefficientsOf(result.state, meta.probeCode);
    result.correction = {kH95, "",
                         Format("%s equation (%s) -> %s (%s), through each level's time",
                                DepthEquationName(result.state.equation),
                                EquationWords(from).c_str(), onto.c_str(),
                                EquationWords(target->equation).c_str())};
  }
  Finish(result, changes);
  return result;
}

// Whether a flag of `scheme` marks a level bad.
bool Rejects(FlagScheme scheme, std::uint8_t flag) {
  if (flag == kNoFlag) return false;
  switch (scheme) {
    case FlagScheme::kWod: return flag != 0;
    case FlagScheme::kIode:
    case FlagScheme::kGtspp:
    case FlagScheme::kIquod:
    case FlagScheme::kMqnc: return flag == 3 || flag == 4;
    case FlagScheme::kOriginator: return false;  // an originator's own set: meanings unknown
  }
  return false;
}

struct Mean100 {
  std::size_t count = 0;
  double mean = kNoValue;
  bool reaches100 = false;  // some level is 100 m deep or deeper
};

// T100: the mean temperature of the levels shallower than 100 m that hold
// a temperature and that no temperature flag marks bad. A level's depth for
// it is the one the group's reference equation gives its time, so that the
// mean is the same whichever equation, or earlier correction, the depths
// are on.
Mean100 MeanTemperature100(const CastLevels& levels, std::span<const double> times,
                           const FallRateEquation& reference) {
  Mean100 result;
  double sum = 0.0;
  for (std::size_t i = 0; i < levels.depth.size(); ++i) {
    const double z = DepthAtTime(reference, times[i]);
    const double t = levels.temperature[i];
    if (z >= 100.0) result.reaches100 = true;
    if (!(z < 100.0) || !std::isfinite(t)) continue;
    bool bad = false;
    for (const FlagColumn& column : levels.flags)
      if (column.variable == "temperature" && i < column.values.size() &&
          Rejects(column.scheme, column.values[i]))
        bad = true;
    if (bad) continue;
    sum += t;
    ++result.count;
  }
  if (result.count > 0) result.mean = sum / static_cast<double>(result.count);
  return result;
}

CorrectionResult CorrectCh14(const CastMetadata& meta, const CastLevels& levels) {
  CorrectionResult result;
  result.scheme = Scheme::kCh14;
  result.state = FromProbeCode(meta.correction, meta.probeCode);
  result.probe = ProbeWords(meta);
  if (const auto carried = AlreadyCarried(result.state, Scheme::kCh14))
    return Unchanged(result, Outcome::kRefused, *carried);

  // The deepest level decides the group of an unknown probe; for the others
  // it is looked for only when the profile ends above 100 m.
  const double deepest = meta.probeCode >= 0 ? kNoValue : Deepest(levels.depth);
  int group = 0;
  if (meta.probeCode >= 0) {
    group = Ch14GroupOfProbe(meta.probeCode);
    if (group == 0)
      return Unchanged(result, Outcome::kPassed, "CH14 has no group for " + result.probe);
  } else if (IsUnknownXbt(meta)) {
    group = Ch14GroupOfUnknownProbe(std::isfinite(deepest) ? deepest : 0.0);
  } else {
    return Unchanged(result, Outcome::kPassed, NotAnXbt(meta));
  }
  const Ch14Group& constants = Ch14GroupOf(group);
  result.group = Format("G%d %s", group, constants.name);
  if (!constants.hasConstants) {
    const std::string what =
        meta.probeCode >= 0
            ? Format("%03d", meta.probeCode)
            : Format("an XBT of unknown type to %.1f m", std::isfinite(deepest) ? deepest : 0.0);
    return Unchanged(result, Outcome::kPassed,
                     Format("CH14 has no constants for %s (%s)",
                            group == 2 || group == 4 ? result.group.c_str() : constants.name,
                            what.c_str()));
  }
  if (meta.time.year < 0) return Unchanged(result, Outcome::kRefused, "no launch year");

  // The state the times come from: for an unknown one what the depths show;
  // for depths on the new equation that a file re-computed, the linear form
  // when the depths show it.
  CorrectionState timing = result.state;
  const bool timed = levels.elapsed.size() == levels.depth.size() && !levels.depth.empty();
  if (timing.applied.empty() && !timed &&
      (timing.equation == kUnknown || timing.equation == kHanawa1995)) {
    if (const auto inferred = InferState(levels.depth)) {
      if (timing.equation == kUnknown) result.state = *inferred;
      if (timing.equation == kUnknown || inferred->applied.front().scheme == kH95Linear)
        timing = *inferred;
    }
  }
  const LevelTimes times = TimesOf(meta, levels, timing, true);
  if (!times.failure.empty()) return Unchanged(result, Outcome::kRefused, times.failure);
  result.timeSource = times.source;

  const Mean100 mean = MeanTemperature100(levels, times.t, {constants.a0, constants.b0});
  if (mean.count == 0)
    return Unchanged(result, Outcome::kRefused,
                     "no level shallower than 100 m holds a good temperature for T100");
  const Ch14Terms terms = Ch14TermsFor(group, meta.time.year, mean.mean);
  result.ch14 = terms;

  const std::size_t n = levels.depth.size();
  result.depth.resize(n);
  result.temperature.resize(n);
  Changes changes;
  for (std::size_t i = 0; i < n; ++i) {
    const double z = levels.depth[i];
    const double t = levels.temperature[i];
    result.depth[i] = std::isfinite(z) ? Ch14Depth(terms, times.t[i]) : kNoValue;
    result.temperature[i] = Ch14Temperature(terms, t);
    changes.Add(result.depth[i], z, result.temperature[i], t);
  }
  std::string year = Format("%d", terms.tableYear);
  if (terms.tableYear != meta.time.year) year += Format(" (for %d)", meta.time.year);
  std::string over = Format("%zu levels", mean.count);
  if (!mean.reaches100)
    over += Format(", the profile ending at %.1f m",
                   std::isfinite(deepest) ? deepest : Deepest(levels.depth));
  result.correction = {kCh14, SchemeVersion(Scheme::kCh14),
                       Format("%s, year %s: A %.5f, B %.6f, Offset %.4f, T100 %.3f C over %s",
                              result.group.c_str(), year.c_str(), terms.a, terms.b, terms.offset,
                              terms.meanTemperature100, over.c_str())};
  Finish(result, changes);
  return result;
}

}  // namespace

const char* SchemeName(Scheme scheme) {
  switch (scheme) {
    case Scheme::kH95: return kH95;
    case Scheme::kH95Linear: return kH95Linear;
    case Scheme::kCh14: return kCh14;
  }
  return kH95;
}

std::optional<Scheme> SchemeNamed(std::string_view name) {
  for (const Scheme scheme : {Scheme::kH95, Scheme::kH95Linear, Scheme::kCh14})
    if (name == SchemeName(scheme)) return scheme;
  return std::nullopt;
}

const char* SchemeVersion(Scheme scheme) { return scheme == Scheme::kCh14 ? "2023" : ""; }

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kApplied: return "applied";
    case Outcome::kPassed: return "passed";
    case Outcome::kRefused: return "refused";
  }
  return "refused";
}

CorrectionResult Correct(const CastMetadata& meta, const CastLevels& levels, Scheme scheme) {
  if (!CheckColumns(levels).empty()) {
    CorrectionResult result;
    result.scheme = scheme;
    result.state = meta.correction;
    result.probe = ProbeWords(meta);
    return Unchanged(result, Outcome::kRefused, "the levels do not fit: " + CheckColumns(levels));
  }
  return scheme == Scheme::kCh14 ? CorrectCh14(meta, levels) : CorrectFallRate(meta, levels, scheme);
}

namespace {

// Apply, taking the corrected columns from `depth` and `temperature`.
void Store(const CorrectionResult& result, std::vector<double>&& depth,
           std::vector<double>&& temperature, Cast& cast) {
  if (result.outcome != Outcome::kApplied) {
    if (result.state.inferred) cast.meta.correction = result.state;
    return;
  }
  CastLevels& levels = cast.levels;
  if (levels.depthRaw.empty()) levels.depthRaw.swap(levels.depth);
  if (levels.temperatureRaw.empty()) levels.temperatureRaw.swap(levels.temperature);
  levels.depth = std::move(depth);
  levels.temperature = std::move(temperature);
  levels.soundSpeed.clear();
  cast.meta.correction = result.state;
  cast.meta.correction.applied.push_back(result.correction);
}

}  // namespace

void Apply(const CorrectionResult& result, Cast& cast) {
  Store(result, std::vector<double>(result.depth), std::vector<double>(result.temperature), cast);
}

CorrectionResult CorrectCast(Cast& cast, Scheme scheme) {
  CorrectionResult result = Correct(cast.meta, cast.levels, scheme);
  Store(result, std::move(result.depth), std::move(result.temperature), cast);
  result.depth.clear();
  result.temperature.clear();
  return result;
}

}  // namespace xbt::corrections
