/*
 * Turns one drop into a BUFR message and says in words what stops it or leaves it without levels.
 * EncodeBufrDrop takes one of two paths: a cast is encoded from its own levels, a report from the
 * profile read out of it. On both, quality control, when asked for, runs before encoding and its
 * flags travel to the encoder in the options. WhatBufrLacks stands apart and looks only at a cast.
 */
#include "exchange/bufr_drop.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cast/report_cast.h"
#include "qc/quality_control.h"

namespace xbt::exchange {

namespace {

// Why a record's message has no levels; empty when it has them.
std::string WhyNoLevels(const XbtReport& report, const RecordProfile& profile) {
  if (profile.depthsKnown) return {};
  if (profile.type == 1) {
    const int code = report.GetInstrumentType();
    if (code == -1) return "no usable fall rate (instrument type missing): message has no levels";
    return "no usable fall rate for instrument type " + std::to_string(code) + " (" +
           report.GetInstrumentEntry(code).text + "): message has no levels";
  }
  const int type = report.GetTypeOfData();
  return "no profile (type of data " +
         (type == -1 ? std::string("missing") : std::to_string(type)) + "): message has no levels";
}

// Appends, so `temperatureFlags` must be empty beforehand or the flags would no longer line up
// with the levels; EncodeBufrDrop clears it.
void AddFlags(const qc::Result& result, bufr::BufrOptions& options) {
  for (const std::uint8_t flag : result.flag)
    options.temperatureFlags.push_back(qc::GtsppFlag(flag));
  options.profileFlag = qc::GtsppFlag(result.profileFlag);
}

}  // namespace

std::string WhatBufrLacks(const Cast& cast) {
  const bool placed = !std::isnan(cast.meta.latitude) && !std::isnan(cast.meta.longitude);
  const bool timed = cast.meta.time.HasDate() && cast.meta.time.HasTime();
  // One finite depth is enough; a cast with no levels at all gives false here too.
  const bool deep = std::any_of(cast.levels.depth.begin(), cast.levels.depth.end(),
                                [](double depth) { return std::isfinite(depth); });
  std::string missing;
  for (const auto& [held, what] : {std::pair{placed, "no position"},
                                   std::pair{timed, "no launch date and time"},
                                   std::pair{deep, "no level with a depth"}})
    if (!held) missing += (missing.empty() ? "" : ", ") + std::string(what);
  return missing;
}

bool EncodeBufrDrop(bufr::BufrEncoder& encoder, const XbtReport& report, const Cast* cast,
                    bool checked, const qc::BackgroundSource& backgroundOf,
                    bufr::BufrOptions options, std::vector<std::uint8_t>& message,
                    std::string& reason, std::string& noLevels) {
  // `options` is a copy, so clearing it leaves the caller's own flags as they were.
  options.temperatureFlags.clear();
  options.profileFlag = 0;  // unqualified: no quality control
  noLevels.clear();
  std::optional<qc::Background> background;
  if (checked) background = qc::BackgroundFrom(backgroundOf, report);
  // Null without quality control or without a background; otherwise it points into `background`,
  // which must outlive the checks.
  const qc::Background* against = background ? &*background : nullptr;
  if (cast != nullptr) {
    if (checked)
      AddFlags(qc::CheckLevels(report, cast->levels.depth, cast->levels.temperature, against),
               options);
    return encoder.Encode(*cast, options, message, reason);
  }
  const RecordProfile profile = ReadRecordProfile(report);
  if (checked) AddFlags(qc::CheckRecordProfile(report, profile, against), options);
  // Set whether or not encoding succeeds: a profile without levels is still handed to the encoder.
  noLevels = WhyNoLevels(report, profile);
  return encoder.Encode(report, profile, options, message, reason);
}

}  // namespace xbt::exchange
