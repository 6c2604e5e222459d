/*
 * Turns a drop into a cast, runs one correction scheme on it, and tells the outcome as a line, a
 * table of rows or JSON. The command-line options set the scheme behind a validator that turns
 * unknown names away before anything is stored. CorrectDrop pairs the corrected cast with its
 * result; the two text forms read the result alone, while the JSON also takes the levels and the
 * state from the cast. A correction that was not applied is still reported, with its reason in
 * place of the changes.
 */
#include "tools/drop_correction.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>

#include "corrections/correction_state.h"
#include "exchange/netcdf_drop.h"

namespace xbt::tools {

using corrections::CorrectionResult;
using corrections::Outcome;
using corrections::Scheme;

namespace {

// `format` must hold exactly one conversion, for a double; text past 63 characters is cut.
std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A value to `decimals` places, null when missing.
Json Rounded(double value, int decimals) {
  // JSON has no form for NaN or infinity, so both become null.
  if (!std::isfinite(value)) return nullptr;
  // Scales, rounds half away from zero and scales back: 12.34567 to 4 places goes through 123456.7
  // and 123457 to 12.3457.
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

Json Column(const std::vector<double>& values, int decimals) {
  Json column = Json::array();
  // A missing value keeps its place as null, so positions in the column still match those in
  // `values`.
  for (const double value : values) column.push_back(Rounded(value, decimals));
  return column;
}

std::string StateWords(const CorrectionState& state) {
  std::string words = DepthEquationName(state.equation);
  // A alone decides whether the pair is printed: 6.691 and -0.00225 add " (6.691, -0.00225)", a
  // NaN for A adds nothing.
  if (std::isfinite(state.fallRateA))
    words += Printed(" (%g, ", state.fallRateA) + Printed("%g)", state.fallRateB);
  words += ", " + state.basis;
  if (!state.applied.empty()) words += "; applied since: " + netcdf::CorrectionsText(state);
  return words;
}

CLI::Validator SchemeValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // CLI11 takes an empty string as acceptance and other text as the error to show.
        if (corrections::SchemeNamed(text)) return {};
        return "unknown scheme \"" + text + "\" (h95, h95-linear or ch14)";
      },
      "h95|h95-linear|ch14");
}

}  // namespace

Cast CastOfDrop(const Drop& drop) {
  return exchange::CastOfDrop(drop.report, drop.cast, drop.launchSecond);
}

CorrectedDrop CorrectDrop(const Drop& drop, Scheme scheme) {
  CorrectedDrop corrected{CastOfDrop(drop), {}};
  // The correction works on the cast already stored in `corrected`, so the cast and the result
  // returned belong to the same run.
  corrected.result = corrections::CorrectCast(corrected.cast, scheme);
  return corrected;
}

// `scheme` is captured by reference and written during parsing, so it must outlive the parse. The
// check runs before the callback, so an unknown name ends as a parse error and not as an empty
// scheme.
void AddCorrectOption(CLI::App& command, std::optional<Scheme>& scheme) {
  command
      .add_option_function<std::string>(
          "--correct", [&scheme](const std::string& name) { scheme = corrections::SchemeNamed(name); },
          "correct the XBT depths (and temperatures) first: h95, h95-linear or ch14 (see xbt "
          "correct)")
      ->check(SchemeValidator());
}

// The callback dereferences what SchemeNamed returns and counts on the validator having run first;
// without the check an unknown name would dereference an empty optional.
void AddSchemeOption(CLI::App& command, Scheme& scheme) {
  command
      .add_option_function<std::string>(
          "--scheme",
          [&scheme](const std::string& name) { scheme = *corrections::SchemeNamed(name); },
          "h95: Hanawa et al. (1995) through each level's time (Kizu et al. 2005 for the TSK "
          "T-5); h95-linear: depth x 1.0336; ch14: Cheng et al. (2014), 2023 tables")
      ->required()
      ->check(SchemeValidator());
}

std::string CorrectionLine(const std::string& name, const CorrectionResult& result) {
  std::string line = name + ": " + corrections::SchemeName(result.scheme) + " " +
                     corrections::OutcomeName(result.outcome) + ": ";
  if (result.outcome != Outcome::kApplied) return line + result.reason;
  line += result.probe;
  // An applied ch14 result must carry its terms, since `ch14` is dereferenced without a test. The
  // other schemes name a group only when there is one.
  if (result.scheme == Scheme::kCh14)
    line += ", " + result.group + ", year " + std::to_string(result.ch14->tableYear);
  else if (!result.group.empty())
    line += " onto " + result.group;
  // The plus flag keeps the direction visible: 3.456 prints as +3.46 m and -3.456 as -3.46 m.
  line += Printed(", largest depth change %+.2f m", result.largestDepthChange);
  if (result.scheme == Scheme::kCh14)
    line += Printed(", temperature %+.3f C", result.largestTemperatureChange);
  return line;
}

std::string CorrectionReport(const std::string& name, const CorrectionResult& result) {
  std::string text = name + ": " + corrections::SchemeName(result.scheme) + " " +
                     corrections::OutcomeName(result.outcome) + "\n";
  const auto row = [&text](const char* label, const std::string& value) {
    char head[32];
    // Two spaces, the label padded to 28 and one space make 31 characters, which fill `head`
    // exactly with the terminator. A longer label would lose the trailing space first, then its
    // own end.
    std::snprintf(head, sizeof head, "  %-28s ", label);
    text += head + value + "\n";
  };
  row("probe", result.probe);
  row("group", result.group.empty() ? "none" : result.group);
  // The terms are shown whenever they are set, whatever the outcome, so they can stand beside a
  // reason for not applying.
  if (result.ch14) {
    const corrections::Ch14Terms& t = *result.ch14;
    row("year of the tables", std::to_string(t.tableYear));
    row("A", Printed("%.5f m/s", t.a));
    row("B", Printed("%.6f m/s2", t.b));
    row("Offset", Printed("%.4f m", t.offset));
    row("T100", Printed("%.3f C", t.meanTemperature100));
  }
  if (!result.timeSource.empty()) row("time", result.timeSource);
  row("state", StateWords(result.state) + (result.state.inferred ? " (inferred)" : ""));
  // The rows after this describe a change that was made, so any other outcome stops at its reason.
  if (result.outcome != Outcome::kApplied) {
    row("reason", result.reason);
    return text;
  }
  row("applied", result.correction.detail);
  row("largest depth change", Printed("%+.4f m", result.largestDepthChange));
  row("largest temperature change", Printed("%+.4f C", result.largestTemperatureChange));
  if (result.levelsAboveSurface > 0)
    row("levels above the surface",
        std::to_string(result.levelsAboveSurface) + " (kept as computed)");
  return text;
}

// An empty version and a non-finite fall rate are written as null; with no corrections `applied`
// is an empty array, not null.
Json CorrectionStateJson(const CorrectionState& state) {
  Json applied = Json::array();
  for (const Correction& c : state.applied)
    applied.push_back({{"scheme", c.scheme},
                       {"version", c.version.empty() ? Json(nullptr) : Json(c.version)},
                       {"detail", c.detail}});
  return Json{{"equation", DepthEquationName(state.equation)},
              {"fallRateA_m_s", Rounded(state.fallRateA, 6)},
              {"fallRateB_m_s2", Rounded(state.fallRateB, 9)},
              {"basis", state.basis},
              {"inferred", state.inferred},
              {"applied", applied}};
}

// The top-level keys are the same for every outcome, and what does not apply is null, so a
// consumer need not test for their presence.
Json CorrectionJson(const std::string& name, const CorrectedDrop& drop) {
  const CorrectionResult& r = drop.result;
  const bool applied = r.outcome == Outcome::kApplied;
  Json ch14 = nullptr;
  if (r.ch14)
    ch14 = Json{{"group", r.ch14->group},
                {"tableYear", r.ch14->tableYear},
                {"A_m_s", Rounded(r.ch14->a, 6)},
                {"B_m_s2", Rounded(r.ch14->b, 8)},
                {"offset_m", Rounded(r.ch14->offset, 5)},
                {"meanTemperature100_c", Rounded(r.ch14->meanTemperature100, 4)}};
  // These are the levels after CorrectCast; their raw columns are written only when the correction
  // was applied.
  const CastLevels& levels = drop.cast.levels;
  return Json{
      {"file", name},
      {"scheme", corrections::SchemeName(r.scheme)},
      {"outcome", corrections::OutcomeName(r.outcome)},
      {"reason", applied ? Json(nullptr) : Json(r.reason)},
      {"probe", r.probe},
      {"group", r.group.empty() ? Json(nullptr) : Json(r.group)},
      {"ch14", ch14},
      {"timeSource", r.timeSource.empty() ? Json(nullptr) : Json(r.timeSource)},
      {"largestDepthChange_m", applied ? Rounded(r.largestDepthChange, 4) : Json(nullptr)},
      {"largestTemperatureChange_c", applied ? Rounded(r.largestTemperatureChange, 4) : Json(nullptr)},
      {"levelsAboveSurface", r.levelsAboveSurface},
      {"state", CorrectionStateJson(drop.cast.meta.correction)},
      {"levels",
       {{"depth_m", Column(levels.depth, 4)},
        {"depth_raw_m", applied ? Column(levels.depthRaw, 4) : Json(nullptr)},
        {"temperature_c", Column(levels.temperature, 4)},
        {"temperature_raw_c", applied ? Column(levels.temperatureRaw, 4) : Json(nullptr)}}}};
}

}  // namespace xbt::tools
