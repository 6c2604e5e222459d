// Automatic quality control of a temperature profile: every level gets a
// flag on the IODE scale and the set of tests that set it. Two kinds of
// fault are told apart:
//   - faults that end the usable profile (a wire break, a clamp or zero
//     tail, lost signal, a bottom hit, a stuck or isothermal tail, levels
//     below the sea floor): from the first level of the earliest of them
//     every level is bad (4), or missing (9) where it holds no value;
//   - faults of single levels (spikes, gradients, single off-range values,
//     levels far from the climatology): those levels alone are flagged.
// The profile gets the worst flag of its usable levels below the surface
// layer and of its launch metadata, so a drop whose wire broke at 1,600 m
// is good to 1,600 m. The tests are pure functions of the profile, of its
// climatological background when there is one, and of one table of
// thresholds (thresholds.cpp), which a caller may replace by its own.
//
// Flags (IODE, as IMOS and CoTeDe use them) and their BUFR 0 33 050 (GTSPP)
// equivalents:
//   0 no QC performed      -> 0 unqualified
//   1 good                 -> 1 correct value
//   2 probably good        -> 2 probably good
//   3 probably bad         -> 3 probably bad
//   4 bad                  -> 4 bad value
//   9 missing              -> 15 missing value
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "background.h"

namespace xbt {
class XbtReport;
struct RecordProfile;
}

namespace xbt::qc {

inline constexpr std::uint8_t kNoQc = 0;
inline constexpr std::uint8_t kGood = 1;
inline constexpr std::uint8_t kProbablyGood = 2;
inline constexpr std::uint8_t kProbablyBad = 3;
inline constexpr std::uint8_t kBad = 4;
inline constexpr std::uint8_t kMissing = 9;

// The BUFR 0 33 050 code of an IODE flag; 15 (missing) for 9 and for any
// value that is no IODE flag.
int GtsppFlag(std::uint8_t iodeFlag);

// The tests, each a bit of a level's (or the profile's) TestSet.
enum class QcTest : std::uint8_t {
  kSurfaceLayer,    // the probe's entry transient
  kMissingValue,    // no temperature or no depth
  kOffScale,        // the recorder's clamp values
  kWireBreak,       // CSIRO wire break
  kStuckValue,      // a long run of one value (a zero or stuck tail)
  kGlobalRange,     // Argo global range
  kEnvelope,        // GTSPP profile envelope
  kSpike,           // GTSPP spike
  kGradient,        // GTSPP gradient
  kTopBottomSpike,  // GTSPP top and bottom spike
  kRatedDepth,      // deeper than the probe is rated for
  kWaterDepth,      // deeper than the water
  kBottomHit,       // the probe hit the sea floor
  kLaunchTime,      // impossible date or time of launch
  kPosition,        // impossible position
  kMultiLevelSpike, // a spike of a run of levels
  kWarmRamp,        // the warm rise just above a wire break or a clamp
  kClimatology,     // too far from the climatological temperature
  kSeaFloor,        // deeper than the sea floor around the position
  kSeaFloorHit,     // a kick near the sea floor, then a trace of another kind
  kOnSeaFloor,      // one temperature from a depth near the sea floor on
  kIsothermal,      // a tail of one temperature where the ocean changes
  kCount
};
inline constexpr int kTestCount = static_cast<int>(QcTest::kCount);
using TestSet = std::uint32_t;
constexpr TestSet Bit(QcTest test) { return TestSet{1} << static_cast<int>(test); }

// Short name of a test ("wire_break"), used in text and JSON output.
const char* TestName(QcTest test);

// One row of the threshold table: the test, the flag it gives, the meaning
// of its values, the values, and where the rule and the values come from.
struct Threshold {
  QcTest test;
  std::uint8_t flag;
  const char* meaning;
  double values[4];
  const char* source;
};

// The thresholds the tests use unless told otherwise. The envelope and the
// climatology tests have one row per depth layer; every other test has one.
std::span<const Threshold> DefaultThresholds();

// The profile to check. Depths in metres and temperatures in degrees Celsius,
// one entry per level from the surface down; NaN marks a missing value.
inline constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
struct Profile {
  std::span<const double> depth;
  std::span<const double> temperature;
  int probeCode = -1;  // code of the instrument table (0 22 067); -1 unknown
  double latitude = kUnknown;
  double longitude = kUnknown;
  // Launch date and time in UTC; -1 where unknown.
  int year = -1, month = -1, day = -1, hour = -1, minute = -1;
  int waterDepth = -1;  // metres; -1 unknown
  // When the check runs, seconds since 1970-01-01 UTC; 0 skips the check for
  // a launch time in the future.
  std::int64_t checkedAt = 0;
  // The climatology and sea floor at the drop's position, when known; the
  // tests that need them are skipped without.
  const Background* background = nullptr;
};

struct Result {
  std::vector<std::uint8_t> flag;  // per level, IODE
  std::vector<TestSet> tests;      // per level: the tests that flagged it
  std::uint8_t profileFlag = kNoQc;
  TestSet profileTests = 0;  // every test that fired on the profile or a level
  // The usable profile is the levels before `usableEnd`; every level from it
  // on is bad or missing. `endTests` holds the faults of the first of them,
  // which ended the profile there (none when usableEnd is the level count);
  // a level below that no ending test flagged carries them too.
  std::size_t usableEnd = 0;
  TestSet endTests = 0;
};

// The tests whose fault ends the usable profile.
TestSet EndingTests();

// Runs every test over `profile` with the thresholds `table`. A level's flag
// is the worst of the flags its tests give (1 when none fires); missing is
// 9; below the end of the usable profile, 4 (9 where missing). The profile
// flag is the worst flag of its usable levels below the surface layer and
// of its launch metadata: 4 when no level below the surface layer is
// usable, 9 when every level is missing.
Result Check(const Profile& profile, std::span<const Threshold> table = DefaultThresholds());

// Whether a level's flag rejects it below the surface layer: 3 or 4, set by
// a test other than the surface layer test.
bool IsRejected(const Result& result, std::size_t level);

// The number of levels above the end of the usable profile (all levels when
// nothing ends it). Single rejected levels above the end do not end it.
std::size_t UsableLevelCount(const Result& result);

// Whether a level belongs in a profile sent on (BATHY, survey formats): above
// the end of the usable profile and not rejected itself.
bool IsKept(const Result& result, std::size_t level);

// The profile of a report's full-resolution samples, with depths from the
// fall rate of its instrument type (missing without one), its position,
// launch time and water depth. The vectors hold the values the spans of
// `profile` point to.
struct ReportProfile {
  std::vector<double> depth;
  std::vector<double> temperature;
  Profile profile;
};
// `checkedAt` as in Profile.
void ReadReportProfile(const XbtReport& report, std::int64_t checkedAt, ReportProfile& out);

// A profile without levels that holds the report's probe code, position,
// launch time and water depth; `checkedAt` as in Profile.
Profile LaunchOf(const XbtReport& report, std::int64_t checkedAt);

// Where a drop's background comes from when several drops are checked: a
// function of the report (its position), which a program that holds the
// fields passes to whatever checks its drops. An empty one, or one that gives
// nothing, skips the tests that need a background.
using BackgroundSource = std::function<std::optional<Background>(const XbtReport& report)>;
// The background `source` gives for `report`; none from an empty source.
std::optional<Background> BackgroundFrom(const BackgroundSource& source, const XbtReport& report);

// Check() over the report's samples against `background` (null: the tests
// that need one are skipped).
Result CheckReport(const XbtReport& report, std::int64_t checkedAt, const Background* background,
                   std::span<const Threshold> table = DefaultThresholds());

// The flags of levels at `depth` with `temperature` (NaN where missing),
// with the report's launch metadata, against `background` (null: the tests
// that need one are skipped), checked now. Every output that carries flags
// or sends a profile on takes them from here (or from CheckReport for a
// report's samples), so that they never disagree.
Result CheckLevels(const XbtReport& report, std::span<const double> depth,
                   std::span<const double> temperature, const Background* background);
// The flags of every entry of the profile a record carries (ReadRecordProfile
// of `report`), against `background` as in CheckLevels, checked now.
Result CheckRecordProfile(const XbtReport& report, const RecordProfile& profile,
                          const Background* background);

// Keeps the first `count` samples of a full-resolution report and forgets the
// series derived from the others (running median, one-metre levels, end of
// profile, inflection points), so that they are derived again from the kept
// samples. A report with `count` or fewer samples is left as it is.
void KeepSamples(XbtReport& report, std::size_t count);

// The samples a message is built from, by `result` (the check of the
// report's samples): those above the end of the usable profile are kept
// (KeepSamples), and each single rejected one among them becomes a missing
// sample, which the derived series step over. The number of samples made
// missing.
std::size_t KeepUsableSamples(XbtReport& report, const Result& result);

}  // namespace xbt::qc
