/*
 * Checks a drop's levels and condenses the outcome into figures for a reader. CheckDropLevels
 * returns the flags together with the depths they were worked out for; the other functions pair
 * the two by index, so they must be given that same depth vector. FileVerdicts reduces the flags a
 * file carries to accepted, rejected or none, and CompareWithFile counts our flags against those
 * verdicts.
 */
#include "qc/result_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "cast/report_cast.h"

namespace xbt::qc {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsReject(int flag) { return flag == kProbablyBad || flag == kBad; }

// The scale decides: a flag of 2 rejects on the WOD scale but not on the others.
bool Rejects(FlagScheme scheme, std::uint8_t flag) {
  if (scheme == FlagScheme::kWod) return flag != 0;
  return IsReject(flag);
}

}  // namespace

CheckedLevels CheckDropLevels(const XbtReport& report, const Cast* cast,
                              const Background* background) {
  CheckedLevels checked;
  if (cast != nullptr) {
    checked.depth = cast->levels.depth;
    checked.temperature = cast->levels.temperature;
    checked.result = CheckLevels(report, checked.depth, checked.temperature, background);
    return checked;
  }
  RecordProfile profile = ReadRecordProfile(report);
  // The check runs before the two moves below, which take the vectors it reads out of `profile`.
  checked.result = CheckRecordProfile(report, profile, background);
  checked.depth = std::move(profile.depth);
  checked.temperature = std::move(profile.temperature);
  return checked;
}

std::vector<FiredTest> FiredTests(const Result& result, const std::vector<double>& depth) {
  std::vector<FiredTest> fired;
  for (int k = 0; k < kTestCount; ++k) {
    const auto test = static_cast<QcTest>(k);
    if ((result.profileTests & Bit(test)) == 0) continue;
    // A test that fired on the profile but on no level keeps 0 levels and NaN depths.
    FiredTest entry{test, 0, 0, kNaN, kNaN};
    for (const Threshold& row : DefaultThresholds())
      if (row.test == test) entry.flag = row.flag;
    // The missing value test has no row in the threshold table, so its flag is set by hand.
    if (test == QcTest::kMissingValue) entry.flag = kMissing;
    for (std::size_t i = 0; i < result.tests.size(); ++i) {
      if ((result.tests[i] & Bit(test)) == 0) continue;
      ++entry.levels;
      // A level without a depth is counted but leaves the range alone: flagged depths of 12, NaN
      // and 8 m give 3 levels from 8 to 12 m.
      if (std::isnan(depth[i])) continue;
      if (std::isnan(entry.from) || depth[i] < entry.from) entry.from = depth[i];
      if (std::isnan(entry.to) || depth[i] > entry.to) entry.to = depth[i];
    }
    fired.push_back(entry);
  }
  return fired;
}

std::size_t FirstRejected(const Result& result) {
  for (std::size_t i = 0; i < result.flag.size(); ++i)
    if (IsRejected(result, i)) return i;
  return result.flag.size();
}

Verdicts FileVerdicts(const Cast& cast) {
  Verdicts verdicts;
  const FlagColumn* chosen = nullptr;
  // The outer loop runs over the sources in order of preference and the first match is kept, so an
  // expert's column wins even when it is listed after the file's own.
  for (const FlagSource source : {FlagSource::kExpert, FlagSource::kFile, FlagSource::kAutomatic})
    for (const FlagColumn& column : cast.levels.flags)
      if (chosen == nullptr && column.variable == "temperature" && column.source == source &&
          column.scheme != FlagScheme::kOriginator)
        chosen = &column;
  if (chosen != nullptr)
    for (const std::uint8_t flag : chosen->values)
      verdicts.push_back(flag == kNoFlag ? -1 : Rejects(chosen->scheme, flag) ? 1 : 0);
  // Also true of an empty list, so no usable column and a column without flags give the same
  // answer.
  if (std::none_of(verdicts.begin(), verdicts.end(), [](int v) { return v >= 0; })) return {};
  return verdicts;
}

Confusion CompareWithFile(const Result& result, const std::vector<double>& depth,
                          const Verdicts& file) {
  Confusion x;
  x.oursFirst = kNaN;
  x.fileFirst = kNaN;
  for (std::size_t i = 0; i < result.flag.size(); ++i) {
    // Levels past the end of the file's verdicts count as unflagged.
    const int verdict = i < file.size() ? file[i] : -1;
    if (verdict < 0) {
      ++x.unflagged;
      continue;
    }
    const bool ours = IsReject(result.flag[i]);
    const bool theirs = verdict == 1;
    // The booleans serve as indices: counts[1][0] holds levels we reject and the file accepts.
    // Rejections by the surface layer test count here, though `oursFirst` leaves them out.
    ++x.counts[ours][theirs];
    ++x.compared;
    if (theirs && std::isnan(x.fileFirst)) x.fileFirst = depth[i];
  }
  const std::size_t rejected = FirstRejected(result);
  if (rejected < depth.size()) x.oursFirst = depth[rejected];
  return x;
}

}  // namespace xbt::qc
