/*
 * Turns a report or a cast into a Drop and writes the short texts shown beside it. The two
 * builders follow one path: optional quality control on the levels, then FillLevels for statuses
 * and usable depth, then the inflection markers, which rely on what FillLevels has set. ThinLevels
 * is a later, separate step that rewrites the levels in place. The text functions read launch
 * metadata or a test set and share no state with the builders.
 */
#include "views/drop.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cast/report_cast.h"
#include "reports/xbt_report.h"
#include "survey/sound_speed_profile.h"
#include "views/scale.h"

namespace xbt::views {

namespace {

// The levels of `depth`, `elapsed` and `temperature` with their status by
// `result` (none: every level with a value accepted).
void FillLevels(Drop& drop, const CastLevels& cast, const qc::Result* result) {
  const std::size_t n = cast.size();
  drop.sourceLevels = n;
  drop.levels.resize(n);
  // Two passes are needed: a level's status depends on Vertical, which depends on byDepth, and
  // that is known only once the depths of the whole cast have been seen.
  bool anyDepth = false;
  for (std::size_t i = 0; i < n; ++i) {
    Level& level = drop.levels[i];
    level.depth = cast.depth[i];
    level.elapsed = i < cast.elapsed.size() ? cast.elapsed[i] : kNoValue;
    level.temperature = cast.temperature[i];
    anyDepth = anyDepth || std::isfinite(level.depth);
  }
  // One finite depth is enough to draw by depth. With neither depths nor elapsed times byDepth
  // stays true, and the levels then count as missing.
  drop.byDepth = anyDepth || cast.elapsed.empty();
  const std::size_t usable = result != nullptr ? qc::UsableLevelCount(*result) : n;
  for (std::size_t i = 0; i < n; ++i) {
    Level& level = drop.levels[i];
    // The order of the tests matters: a level without a value is missing even beyond the usable
    // end, and a suspect flag makes a level kSurface only after rejection has been ruled out.
    if (!Drawable(level.temperature) || !Drawable(drop.Vertical(level)))
      level.status = LevelStatus::kMissing;
    else if (result != nullptr && (i >= usable || qc::IsRejected(*result, i)))
      level.status = LevelStatus::kRejected;
    else if (result != nullptr && result->flag[i] >= qc::kProbablyBad &&
             result->flag[i] != qc::kMissing)
      level.status = LevelStatus::kSurface;
    else
      level.status = LevelStatus::kAccepted;
  }
  for (std::size_t i = 0; i < n && i < usable; ++i)
    if (drop.levels[i].status == LevelStatus::kAccepted) {
      const double vertical = drop.Vertical(drop.levels[i]);
      // The negated comparison also accepts the first level, while usableDepth is still NaN.
      // Levels at 12, 15 and 14 give 12, then 15, and the 14 changes nothing.
      if (!(vertical <= drop.usableDepth)) drop.usableDepth = vertical;
    }
  if (result != nullptr) {
    drop.checked = true;
    drop.profileFlag = result->profileFlag;
    drop.profileTests = result->profileTests;
  }
}

// Reads the statuses and byDepth, so FillLevels must have run. A drop drawn by elapsed time gets
// no markers, since a marker needs a depth.
void AcceptedLevelsAsMarkers(Drop& drop) {
  for (const Level& level : drop.levels)
    if ((level.status == LevelStatus::kAccepted || level.status == LevelStatus::kSurface) &&
        drop.byDepth)
      drop.inflections.push_back({level.depth, level.temperature});
}

}  // namespace

std::size_t Drop::CountOf(LevelStatus status) const {
  std::size_t count = 0;
  for (const Level& level : levels) count += level.status == status;
  return count;
}

Drop DropOfReport(XbtReport& report, std::string name, bool runQc,
                  const qc::BackgroundSource& backgroundOf) {
  Drop drop;
  drop.name = std::move(name);
  Cast cast = CastOfReport(report);
  // The metadata is moved out here, so only cast.levels may be read from the cast below.
  drop.meta = std::move(cast.meta);
  std::optional<qc::Result> result;
  if (runQc) {
    const std::optional<qc::Background> background = qc::BackgroundFrom(backgroundOf, report);
    result = qc::CheckLevels(report, cast.levels.depth, cast.levels.temperature,
                             background ? &*background : nullptr);
  }
  // Must come before the inflection points: they are filtered by the byDepth and usableDepth set
  // here, and the levels have to be taken while the report still holds its rejected samples.
  FillLevels(drop, cast.levels, result ? &*result : nullptr);
  const int type = report.GetTypeOfData();
  if (type == 1 && drop.byDepth) {
    // The inflection points of the samples down to the end of the usable
    // profile, single rejected samples among them missing: points of a
    // rejected tail or a spike would mark what is not sent on.
    if (result) qc::KeepUsableSamples(report, *result);
    if (report.ComputeInflectionPoints())
      for (int k = 0; k < report.GetInflectionCount(); ++k) {
        // With a usable depth of 449.3 the limit is 450.3, so a point at 450 stays and one at 451
        // is dropped.
        const DepTemp point = report.GetInflectionPoint(k);
        // Points stand at whole metres, the last one at most a metre below
        // the deepest usable sample.
        if (point.depth >= 0 && !(point.depth > drop.usableDepth + 1.0))
          drop.inflections.push_back({static_cast<double>(point.depth), point.temperature});
      }
  } else if (type == 3) {
    AcceptedLevelsAsMarkers(drop);
  }
  return drop;
}

// Unlike DropOfReport this leaves the report unchanged: it serves only the checks and the
// background lookup, while levels, metadata and markers come from the cast.
Drop DropOfCast(const Cast& cast, const XbtReport& report, std::string name, bool runQc,
                const qc::BackgroundSource& backgroundOf) {
  Drop drop;
  drop.name = std::move(name);
  drop.meta = cast.meta;
  std::optional<qc::Result> result;
  if (runQc) {
    const std::optional<qc::Background> background = qc::BackgroundFrom(backgroundOf, report);
    result = qc::CheckLevels(report, cast.levels.depth, cast.levels.temperature,
                             background ? &*background : nullptr);
  }
  FillLevels(drop, cast.levels, result ? &*result : nullptr);
  if (cast.meta.digitization == 1) AcceptedLevelsAsMarkers(drop);
  return drop;
}

void ThinLevels(Drop& drop, double tolerance) {
  std::vector<Level> kept;
  kept.reserve(drop.levels.size() / 4 + 2);
  std::vector<survey::SoundSpeedLevel> run;
  // Handles the half-open run from begin to end, whose levels share one status; it reads
  // drop.levels, so that vector must stay intact until the last run is done.
  const auto flush = [&](std::size_t begin, std::size_t end) {
    if (drop.levels[begin].status == LevelStatus::kMissing) {
      // A gap is drawn as a gap: its first level is enough to break the line.
      kept.push_back(drop.levels[begin]);
      return;
    }
    // The sound-speed thinning works on any value against depth; here the
    // value is the temperature.
    run.clear();
    // The run is copied from its own start, so the indices that come back count from begin and
    // need it added again.
    for (std::size_t i = begin; i < end; ++i)
      run.push_back({drop.Vertical(drop.levels[i]), drop.levels[i].temperature, 0.0, 0.0});
    for (const std::size_t i :
         survey::ThinLevels(run, tolerance, std::numeric_limits<std::size_t>::max()))
      kept.push_back(drop.levels[begin + i]);
  };
  std::size_t begin = 0;
  // The loop goes one past the last level to flush the final run, and the size test comes first so
  // that nothing is read there. Statuses A A R A give the runs 0-2, 2-3 and 3-4, ends excluded.
  // Without levels the body never runs.
  for (std::size_t i = 1; i <= drop.levels.size(); ++i)
    if (i == drop.levels.size() || drop.levels[i].status != drop.levels[begin].status) {
      flush(begin, i);
      begin = i;
    }
  // Only the levels shrink: sourceLevels, usableDepth and the inflections keep their values, but
  // CountOf counts just the kept levels from now on.
  drop.levels = std::move(kept);
}

std::string LaunchText(const CastMetadata& meta) {
  const auto field = [](int value, const char* format) -> std::string {
    // A negative number marks a missing field, so a partly known date still shows its known parts.
    if (value < 0) return "??";
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
  };
  const CastTime& t = meta.time;
  return field(t.year, "%04d") + "-" + field(t.month, "%02d") + "-" + field(t.day, "%02d") + " " +
         field(t.hour, "%02d") + ":" + field(t.minute, "%02d") + " UTC";
}

double LaunchSeconds(const CastMetadata& meta) {
  const std::optional<double> seconds = EpochSeconds(meta.time);
  return seconds ? *seconds : kNoValue;
}

std::string PositionText(const CastMetadata& meta) {
  const auto part = [](double value, const char* positive, const char* negative,
                       const char* missing) -> std::string {
    if (!std::isfinite(value)) return missing;
    char text[32];
    // The sign is carried by the letter alone: -33.51234 becomes 33.51234°S, and zero takes the
    // positive letter. Longitudes are not wrapped, so 200 reads 200.00000°E.
    std::snprintf(text, sizeof text, "%.5f%s", std::fabs(value), value < 0 ? negative : positive);
    return text;
  };
  return part(meta.latitude, "°N", "°S", "latitude missing") + " " +
         part(meta.longitude, "°E", "°W", "longitude missing");
}

std::string ProbeText(const CastMetadata& meta) {
  if (meta.probeCode < 0)
    return meta.probeName.empty() ? "probe type missing" : meta.probeName;
  return (meta.probeName.empty() ? std::string("unknown probe") : meta.probeName) +
         " (probe type " + std::to_string(meta.probeCode) + ")";
}

std::string TestsText(qc::TestSet tests) {
  std::string text;
  // Walks the tests by number, so the names come out in a fixed order whichever level raised them.
  for (int k = 0; k < qc::kTestCount; ++k)
    if (tests & qc::Bit(static_cast<qc::QcTest>(k))) {
      if (!text.empty()) text += ", ";
      text += qc::TestName(static_cast<qc::QcTest>(k));
    }
  return text.empty() ? "none" : text;
}

bool HasPosition(const CastMetadata& meta) {
  // Longitudes up to 360 either way are accepted, so both the -180 to 180 and the 0 to 360
  // conventions pass.
  return std::isfinite(meta.latitude) && std::isfinite(meta.longitude) &&
         std::fabs(meta.latitude) <= 90.0 && std::fabs(meta.longitude) <= 360.0;
}

}  // namespace xbt::views
