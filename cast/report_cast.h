// A drop of our own recorder and the cast: the one place where an XbtReport
// becomes a cast and a cast becomes a report.
//
// A report's profile becomes the cast's levels in the form its type of data
// names (samples at their fall-rate depths, every second metre, inflection
// points), to the record's resolution: depths to the centimetre, temperatures
// to the hundredth. Every element the report holds becomes a field of the
// cast's metadata in SI units, so nothing is lost on the way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cast.h"
#include "../reports/xbt_report.h"

namespace xbt {

// The profile a report holds, by its type of data: samples with the depth
// from the fall rate at i / 10 s (1), every second metre (2) or the
// inflection points (3). Absent values (no fall rate, a missing sample) are
// empty. Depths and temperatures are in hundredths.
struct ProfileView {
  int type = -1;
  const char* form = "";  // "samples", "levels", "points"
  // Samples of a probe without a usable fall rate: no depth can be known, and
  // sample i is placed by its elapsed time since launch, i / 10 s.
  bool byElapsedTime = false;
  std::vector<std::optional<long long>> depthCm;
  std::vector<std::optional<long long>> temperatureCentidegrees;
};
ProfileView ProfileOf(const XbtReport& report);

// The same profile in physical units, as plain numbers.
struct RecordProfile {
  // The record's type of data: 1 full-resolution samples, 2 two-metre levels,
  // 3 inflection points; any other carries no profile.
  int type = 0;
  // Depths follow from the record: always for levels and points, for
  // samples only when the instrument type has a usable fall rate.
  bool depthsKnown = false;
  // One entry per sample, level or point, in record order; NaN where the
  // record holds a missing value or the depth cannot be known.
  std::vector<double> depth;        // metres, to the centimetre
  std::vector<double> temperature;  // degrees Celsius, to hundredths
  // Samples only: the elapsed time since launch, i / 10 seconds.
  std::vector<double> elapsed;
};
RecordProfile ReadRecordProfile(const XbtReport& report);

// The probe code into a cast's metadata, with the instrument table's name
// and fall-rate coefficients (b in m/s²) where the table has them.
void SetProbe(CastMetadata& meta, int probeCode);

// The cast of a report: format "record", every element in the metadata, the
// levels of its profile form with no flags, and the correction state of its
// probe code (corrections::StateOfProbe) with nothing applied.
Cast CastOfReport(const XbtReport& report);

// Fills `report` (freshly constructed) from `cast`. The levels become
// full-resolution samples when they are the fall-rate depths of the cast's
// probe at i / 10 s, else inflection points (depths rounded to whole metres).
// Every value the report cannot hold as the cast has it (a value out of an
// element's range, a rounded depth, text cut to its field) is named in
// `notes`, one line each. False, with the reason in `notes`, when the cast
// has more levels than a record carries.
bool ReportOfCast(const Cast& cast, XbtReport& report, std::vector<std::string>& notes);

}  // namespace xbt
