/*
 * Builds the sound-speed profile of one drop in a fixed order: pick the levels, leave out the
 * unusable ones, fill the header, settle the salinities, compute the speeds, then steady the
 * surface layer, thin and extend. Depth, temperature and salinity travel as separate vectors until
 * SoundSpeedLevels turns them into `profile.levels`, which the later steps change in place. A
 * refusal returns early with the profile untouched or only partly made, so callers must look at
 * `refusal` before using it.
 */
#include "exchange/survey_drop.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "cast/report_cast.h"
#include "qc/quality_control.h"

namespace xbt::exchange {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An unknown code, or a table row without text, gives the plain name "XBT".
std::string ProbeText(const XbtReport& report) {
  const InstrumentType row = report.instrumentType.FindInstrument(report.instrumentType.GetRaw());
  return row.code == -1 || row.text == nullptr ? "XBT" : row.text;
}

// The launch time, to the second where the drop gives it, else the one
// asked for; the position, else the one asked for. What is still missing is
// named by the formats that need it.
void SetTimeAndPlace(const XbtReport& report, std::optional<int> launchSecond,
                     const SurveyRequest& request, survey::SoundSpeedProfile& profile) {
  const CalendarTime time = report.GetDateTime();
  // The launch counts as timed only when all five fields are present; if just the minute is
  // missing, the whole time comes from the request.
  profile.hasTime = time.tm_year != -1 && time.tm_mon != -1 && time.tm_mday != -1 &&
                    time.tm_hour != -1 && time.tm_min != -1;
  // Calendar years count from 1900 and months from 0: a year of 124 and a month of 0 become 2024
  // and 1.
  if (profile.hasTime)
    profile.time = {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                    time.tm_hour,        time.tm_min,    launchSecond.value_or(0)};
  else if (request.time)
    profile.time = *request.time;
  // Widened only after the branch above, which must still see whether the report itself had a
  // time.
  profile.hasTime = profile.hasTime || request.time.has_value();
  profile.latitude = report.GetLatitude();
  profile.longitude = report.GetLongitude();
  profile.hasPosition = profile.latitude != kMissingValue && profile.longitude != kMissingValue;
  // Both coordinates are replaced together, even if the report lacks just one, so a position never
  // mixes two sources.
  if (!profile.hasPosition && request.latitude && request.longitude) {
    profile.latitude = *request.latitude;
    profile.longitude = *request.longitude;
    profile.hasPosition = true;
  }
  // Keeps the missing-value marker out of the coordinates; `hasPosition` stays false and is what
  // tells this 0, 0 from a real position.
  if (!profile.hasPosition) {
    profile.latitude = 0.0;
    profile.longitude = 0.0;
  }
}

}  // namespace

std::string DropFileName(const std::string& path, bool several, std::size_t number) {
  if (path == "-") return "stdin";
  // Only the last extension goes: cast 3 of `a/b.nc` becomes `b_3`, and `x.tar.gz` gives `x.tar`.
  const std::string stem = std::filesystem::path(path).stem().string();
  return several ? stem + "_" + std::to_string(number) : stem;
}

SurveyOutcome BuildSurveyProfile(
    const SurveyDrop& drop, const SurveyRequest& request, const std::string& name,
    const qc::BackgroundSource& backgroundOf, survey::SoundSpeedProfile& profile) {
  SurveyOutcome outcome;
  const XbtReport& report = drop.report;
  std::vector<double> depth, temperature, salinity;
  qc::Result result;
  std::optional<int> launchSecond = drop.launchSecond;
  if (drop.ownReport) {
    RecordProfile record = ReadRecordProfile(report);
    if (record.type < 1 || record.type > 3) {
      outcome.refusal = "no profile: the type of data is not 1, 2 or 3";
      return outcome;
    }
    if (!record.depthsKnown) {
      outcome.refusal = "no depths: the probe type has no fall rate";
      return outcome;
    }
    // Must run before the moves below, which take the vectors out of `record`.
    if (request.checked) {
      const std::optional<qc::Background> background = qc::BackgroundFrom(backgroundOf, report);
      result = qc::CheckRecordProfile(report, record, background ? &*background : nullptr);
    }
    depth = std::move(record.depth);
    temperature = std::move(record.temperature);
    // Taken only when its length matches the depths, since the two are paired level for level;
    // otherwise `salinity` stays empty and SalinityOfDrop works from the other sources.
    if (drop.cast != nullptr && drop.cast->levels.salinity.size() == depth.size())
      salinity = drop.cast->levels.salinity;
  } else {
    depth = drop.cast->levels.depth;
    temperature = drop.cast->levels.temperature;
    salinity = drop.cast->levels.salinity;
    if (request.checked) {
      const std::optional<qc::Background> background = qc::BackgroundFrom(backgroundOf, report);
      result = qc::CheckLevels(report, depth, temperature, background ? &*background : nullptr);
    }
    // NaN fails both comparisons, so a cast without a second keeps `drop.launchSecond`; 59.9 gives
    // 59.
    const double second = drop.cast->meta.time.second;
    if (second >= 0.0 && second < 60.0) launchSecond = static_cast<int>(std::floor(second));
  }
  // Runs before the salinities and speeds are worked out, so the levels it leaves out enter
  // neither.
  if (request.checked)
    outcome.kept = survey::KeepUsableLevels(result, depth, temperature, salinity);
  const std::size_t surface = outcome.kept.surface;
  profile.name = name;
  profile.probe = ProbeText(report);
  SetTimeAndPlace(report, launchSecond, request, profile);
  // Pressure from depth at the drop's latitude; without one, at 45 degrees.
  const double latitude = profile.hasPosition ? profile.latitude : seawater::kDefaultLatitude;
  profile.notes.clear();
  // Salinity: the cast's own at each level that has one; at the others the
  // one asked for, else the export's own, else the climatology's at each
  // level, else 35.
  const std::optional<qc::Background> background = qc::BackgroundFrom(backgroundOf, report);
  // The background is looked up outside the checks because salinity and extension use it even when
  // quality control is off.
  const survey::DropSalinity salinities =
      survey::SalinityOfDrop(depth, temperature, salinity, request.salinity, drop.statedSalinity,
                             background ? &*background : nullptr);
  survey::SoundSpeedLevels(depth, temperature, salinities, request.equation, latitude,
                           profile.levels);
  if (!salinities.note.empty()) profile.notes.push_back(salinities.note);
  if (profile.levels.empty()) {
    outcome.refusal = "no level with both a depth and a temperature";
    return outcome;
  }
  // The probe's entry transient, flagged by quality control, reads the water
  // of the first good level.
  if (surface > 0 && surface < profile.levels.size()) {
    survey::SteadySurfaceLayer(profile.levels, surface, request.equation, latitude);
    char note[96];
    std::snprintf(note, sizeof note,
                  "surface layer (%zu levels above %.2f m) from the first good level", surface,
                  profile.levels[surface].depth);
    profile.notes.push_back(note);
  }
  // An absent tolerance becomes 0 and an absent limit the largest size_t, so either one alone can
  // ask for thinning. Done before extending, so the added levels are not thinned.
  if (request.thin || request.maxPoints)
    survey::ThinInPlace(profile.levels, request.thin.value_or(0.0),
                        request.maxPoints.value_or(std::numeric_limits<std::size_t>::max()));
  if (request.extendTo || request.extendToFloor) {
    // NaN stands for an unknown floor; only a request for the floor is refused over it, not one
    // for a given depth.
    const double floor = background ? background->seaFloorDeepest : kNaN;
    if (request.extendToFloor && std::isnan(floor)) {
      outcome.refusal = "no sea floor known here (no background)";
      outcome.noSeaFloor = true;
      return outcome;
    }
    // The floor wins when both are asked for; otherwise the enclosing condition guarantees that
    // `extendTo` holds a value.
    const double target = request.extendToFloor ? floor : *request.extendTo;
    if (background &&
        survey::ExtendWithClimatology(profile.levels, target, *background, request.equation,
                                      latitude)) {
      profile.notes.push_back("below the deepest level: the Levitus (1982) annual climatology");
    } else {
      // Reached without a background, or when ExtendWithClimatology returns false.
      survey::ExtendToDepth(profile.levels, target);
      profile.notes.push_back("below the deepest level: a straight line to 1675.8 m/s at 12000 m");
    }
  }
  return outcome;
}

}  // namespace xbt::exchange
