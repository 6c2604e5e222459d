// A drop as the pictures see it: its launch metadata, its levels from the
// surface down with the outcome of quality control for each (accepted,
// rejected, or holding no value), the inflection points of its usable
// profile, and the summary a cruise report lists. Built once per drop from
// a report or a cast; the pictures compute their scales from the accepted
// levels alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../cast/cast.h"
#include "../qc/quality_control.h"

namespace xbt {
class XbtReport;
}

namespace xbt::views {

enum class LevelStatus : std::uint8_t {
  kAccepted,  // a value that quality control kept (or no quality control ran)
  kRejected,  // rejected below the surface layer, or below the end of the usable profile
  kSurface,   // the probe's entry transient, flagged but not rejected: drawn with the
              // accepted levels, but widening no axis beyond the margin and left out of sections
  kMissing,   // no temperature, or no depth and no elapsed time
};

struct Level {
  double depth;        // metres, NaN where the fall rate is unknown
  double elapsed;      // seconds since launch, NaN where not given
  double temperature;  // degrees Celsius
  LevelStatus status;
};

struct Drop {
  std::string name;  // where it came from: the file, "FILE#N" for the N-th drop of a file
  CastMetadata meta;
  std::vector<Level> levels;
  // False when no level has a depth: the levels stand at their elapsed time.
  bool byDepth = true;
  // Quality control: whether it ran, the IODE flag of the whole profile and
  // every test that fired on the profile or a level.
  bool checked = false;
  std::uint8_t profileFlag = qc::kNoQc;
  qc::TestSet profileTests = 0;
  // The deepest accepted level above the end of the usable profile (metres,
  // or seconds without depths); NaN when there is none.
  double usableDepth = kNoValue;
  // The number of levels the source holds, before thinning for pictures.
  std::size_t sourceLevels = 0;
  // The inflection points of the usable profile (depth, temperature), drawn
  // as markers: only points that stand on accepted levels.
  struct Inflection {
    double depth;
    double temperature;
  };
  std::vector<Inflection> inflections;

  // The depth (or time) by which the level is drawn.
  double Vertical(const Level& level) const { return byDepth ? level.depth : level.elapsed; }
  std::size_t CountOf(LevelStatus status) const;
};

// The drop of a report as `xbt qc` checks it (every entry of the record's
// profile), with the inflection points of its usable samples for a record of
// samples, or its accepted points for a record of inflection points. With
// `runQc` false every level with a value is accepted; `backgroundOf` gives
// the background at the report's position. The report keeps only
// its usable samples afterwards (qc::KeepUsableSamples), as the inflection points
// are selected from them.
Drop DropOfReport(XbtReport& report, std::string name, bool runQc,
                  const qc::BackgroundSource& backgroundOf);

// The drop of a cast of any format, checked as every command checks a cast
// (qc::CheckLevels, now): its levels with the launch metadata of `report`
// (ReportOfCast's of it), against the background `backgroundOf` gives at
// its position, so that a picture's flags are those of the files and
// messages. A cast that holds inflection points (digitization 1) has its
// accepted levels as markers.
Drop DropOfCast(const Cast& cast, const XbtReport& report, std::string name, bool runQc,
                const qc::BackgroundSource& backgroundOf);

// Leaves in each run of levels of one status only those needed to draw it
// within `tolerance` degrees Celsius (Douglas-Peucker, linear in depth
// between the levels kept): the ends of every run are kept, so the runs stay
// where they were. A report of thousands of drops keeps its pictures small.
void ThinLevels(Drop& drop, double tolerance);

// Launch time in words: "2007-03-12 14:30 UTC", "??" for each field missing.
std::string LaunchText(const CastMetadata& meta);
// Seconds since 1970 of the launch; NaN without a full date and time.
double LaunchSeconds(const CastMetadata& meta);
// "33.51234°S 151.25000°E", "latitude missing" / "longitude missing".
std::string PositionText(const CastMetadata& meta);
// "Sippican Deep Blue (probe type 52)", "probe type missing".
std::string ProbeText(const CastMetadata& meta);
// The tests that fired, by name, comma separated; "none" when none did.
std::string TestsText(qc::TestSet tests);
// Whether the drop has a position that names a place on the Earth.
bool HasPosition(const CastMetadata& meta);

}  // namespace xbt::views
