// A drop's sound-speed profile for survey software: a record's or an
// export's profile, or a cast's own levels; quality control keeps the usable
// levels and the probe's entry transient reads the water of the first good
// level; the salinity of each level, the speeds by the equation asked for,
// thinned and extended below the deepest level as asked; the launch time
// and position its header needs.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "../cast/cast.h"
#include "../qc/background.h"
#include "../qc/quality_control.h"
#include "../reports/xbt_report.h"
#include "../seawater/profile_speed.h"
#include "../survey/sound_speed_profile.h"

namespace xbt::exchange {

// One drop as it is read.
struct SurveyDrop {
  const XbtReport& report;  // the drop's, or one made of its cast for the launch metadata
  // The report is the drop (a record, an export, a drop of our netCDF
  // layouts): its profile is taken; else the cast's own levels.
  bool ownReport = true;
  // The cast as read; null for a record or an export. A drop of our netCDF
  // layouts keeps the salinity its cast was written with, level for level.
  const Cast* cast = nullptr;
  std::optional<double> statedSalinity = std::nullopt;  // an EDF export's header salinity
  std::optional<int> launchSecond = std::nullopt;  // of a drop whose report is the drop
};

// How the profile is made.
struct SurveyRequest {
  seawater::SoundSpeedEquation equation = seawater::SoundSpeedEquation::kUnesco;
  std::optional<double> salinity;  // for the levels without their own; none: climatology
  bool checked = true;             // quality control keeps the usable levels
  std::optional<double> thin;      // Douglas-Peucker tolerance, m/s
  std::optional<std::size_t> maxPoints;
  std::optional<double> extendTo;  // m below the deepest level
  bool extendToFloor = false;      // to the sea floor of the background
  // The launch time and position of a drop that gives none.
  std::optional<survey::CastTime> time;
  std::optional<double> latitude, longitude;
};

// What became of a drop: the levels quality control left out, and the
// reason when no profile is made.
struct SurveyOutcome {
  survey::KeptLevels kept;
  std::string refusal;        // empty when the profile is made
  bool noSeaFloor = false;    // refused: extended to the floor where none is known
};

// A drop's name in file headers and output names: the input's file name
// without its extension, with "_N" for the N-th cast (from 1) of a file that
// may hold `several`; "stdin" for standard input ("-").
std::string DropFileName(const std::string& path, bool several, std::size_t number);

// Makes `drop`'s profile in `profile` (its storage reused), named `name` in
// file headers; `backgroundOf` gives the background at the report's
// position (none without one), for quality control and the salinity and
// extension below the deepest level.
SurveyOutcome BuildSurveyProfile(
    const SurveyDrop& drop, const SurveyRequest& request, const std::string& name,
    const qc::BackgroundSource& backgroundOf, survey::SoundSpeedProfile& profile);

}  // namespace xbt::exchange
