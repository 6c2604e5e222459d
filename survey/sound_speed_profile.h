// A drop's sound-speed profile as survey software takes it: depth against
// sound speed with the temperature and salinity behind each speed, the cast's
// time and position, and what prepares it for an echosounder (thinning,
// extension below the deepest measured level).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../qc/background.h"
#include "../qc/quality_control.h"
#include "../seawater/profile_speed.h"

namespace xbt::survey {

struct SoundSpeedLevel {
  double depth = 0.0;        // metres, positive down
  double speed = 0.0;        // m/s
  double temperature = 0.0;  // °C
  double salinity = 0.0;     // practical salinity
};

// The cast's date and time in UTC; month 1-12.
struct CastTime {
  int year = 0, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

struct SoundSpeedProfile {
  std::string name;   // names the drop in file headers ("T5_00004")
  std::string probe;  // the probe type as text ("Sippican T-5")
  // What a reader should know of how the profile was made ("surface layer
  // from the first good level"), written where a format has comment lines.
  std::vector<std::string> notes;
  CastTime time;
  double latitude = 0.0;   // degrees, north positive
  double longitude = 0.0;  // degrees, east positive
  // False when the drop gives no launch date and time, or no position: the
  // fields above then hold nothing. A format whose header needs what is
  // missing writes nothing (SurveyProfileLacks).
  bool hasTime = true;
  bool hasPosition = true;
  std::vector<SoundSpeedLevel> levels;
};

// The levels of a temperature profile with their speeds by `equation` at
// `salinity`. A level whose depth or temperature is not a number, or whose
// depth is negative, is left out.
std::vector<SoundSpeedLevel> SoundSpeedLevels(std::span<const double> depth,
                                              std::span<const double> temperature, double salinity,
                                              seawater::SoundSpeedEquation equation,
                                              double latitude);
// The same into `levels`, replacing what it held but keeping its storage, so
// that a batch of drops fills one buffer.
void SoundSpeedLevels(std::span<const double> depth, std::span<const double> temperature,
                      double salinity, seawater::SoundSpeedEquation equation, double latitude,
                      std::vector<SoundSpeedLevel>& levels);

// The same with a salinity per level (one per depth).
void SoundSpeedLevels(std::span<const double> depth, std::span<const double> temperature,
                      std::span<const double> salinity, seawater::SoundSpeedEquation equation,
                      double latitude, std::vector<SoundSpeedLevel>& levels);

// The climatology's salinity at each depth: between its standard depths as
// ClimatologicalSalinity gives it, its deepest value below them; empty when
// the background has no salinity.
std::vector<double> ClimatologicalSalinities(const qc::Background& background,
                                             std::span<const double> depth);

// What quality control leaves of a drop's levels for its sound speed
// (KeepUsableLevels).
struct KeptLevels {
  std::size_t surface = 0;  // levels of the probe's entry transient leading the kept ones
  std::size_t single = 0;   // single rejected levels left out above the end
  bool ended = false;       // the levels from `endDepth` on were left out
  double endDepth = 0.0;    // m; NaN when that level has no depth
};
// Keeps, by `result` (the check of the levels), the levels above the end of
// the usable profile, so that a wire-break or clamp tail never becomes an
// absurd sound speed, less the single rejected levels above it (a spike):
// each column is cut to them, in order (`salinity` may be empty).
KeptLevels KeepUsableLevels(const qc::Result& result, std::vector<double>& depth,
                            std::vector<double>& temperature, std::vector<double>& salinity);

// The salinity of the open ocean, which a drop's speeds take where nothing
// else gives one.
inline constexpr double kDefaultSalinity = 35.0;

// The salinity of each level of a drop: its own (`own`, one per level, NaN
// where a level has none; empty when it carries none) wherever it has one;
// at the other levels `given` when given, else `stated` (an export's header
// salinity), else the climatology's at each level's depth when `background`
// holds salinity, else kDefaultSalinity. `note` says which, for the formats
// with comment lines; it is empty when one number serves every level.
struct DropSalinity {
  std::vector<double> perLevel;  // one per depth; empty when `everyLevel` serves them all
  double everyLevel = kDefaultSalinity;
  std::string note;
};
DropSalinity SalinityOfDrop(std::span<const double> depth, std::span<const double> temperature,
                            std::span<const double> own, std::optional<double> given,
                            std::optional<double> stated, const qc::Background* background);

// SoundSpeedLevels at a drop's salinity, one value or one per level.
void SoundSpeedLevels(std::span<const double> depth, std::span<const double> temperature,
                      const DropSalinity& salinity, seawater::SoundSpeedEquation equation,
                      double latitude, std::vector<SoundSpeedLevel>& levels);

// The first `count` levels (the probe's entry transient, which quality
// control sets apart) take the temperature and salinity of the level below
// them, each keeping its depth, with its speed made again. Nothing changes
// when no level lies below them.
void SteadySurfaceLayer(std::vector<SoundSpeedLevel>& levels, std::size_t count,
                        seawater::SoundSpeedEquation equation, double latitude);

// Douglas-Peucker in the depth-speed plane: the indices (increasing) of the
// levels to keep so that linear interpolation in depth between kept levels
// stays within `tolerance` m/s of every level, the first and last kept
// always; with `maxPoints` (2 or more) the worst-fitting levels are taken
// first and no more than that many kept.
std::vector<std::size_t> ThinLevels(std::span<const SoundSpeedLevel> levels, double tolerance,
                                    std::size_t maxPoints);

// Leaves in `levels` only those ThinLevels keeps, in their order.
void ThinInPlace(std::vector<SoundSpeedLevel>& levels, double tolerance, std::size_t maxPoints);

// Below the deepest level the profile continues to the deep-ocean value of
// the Challenger Deep at 12000 m (Taira, Yanagimoto and Kitagawa 2005, J.
// Oceanogr. 61, 447-454): 1675.8 m/s, 2.46 °C, salinity 34.70.
inline constexpr SoundSpeedLevel kDeepOcean{12000.0, 1675.8, 2.46, 34.70};

// Adds a level at `depth` on the straight line from the deepest level to
// kDeepOcean. Nothing is added when `depth` is no deeper than the deepest
// level. False, nothing added, when there are no levels or `depth` is beyond
// 12000 m.
bool ExtendToDepth(std::vector<SoundSpeedLevel>& levels, double depth);

// Below the deepest level the profile follows the climatology of
// `background`: a level at each of its standard depths deeper than the
// deepest level and shallower than `depth`, and one at `depth`, with the
// climatology's temperature and salinity (its deepest values below the
// deepest standard depth it has), speeds by `equation`. Nothing is added
// when `depth` is no deeper than the deepest level. False, nothing added,
// when there are no levels, the background holds no climatology, or `depth`
// is beyond 12000 m.
bool ExtendWithClimatology(std::vector<SoundSpeedLevel>& levels, double depth,
                           const qc::Background& background,
                           seawater::SoundSpeedEquation equation, double latitude);

}  // namespace xbt::survey
