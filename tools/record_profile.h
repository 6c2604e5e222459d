// The profile a record carries, in physical units, whichever of its three
// forms the record's type of data names.
#pragma once

#include <vector>

#include "reports/xbt_report.h"

namespace xbt::tools {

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

// Reads the profile of a report unpacked from a record: the samples with
// their depths from the fall rate, the levels at 2, 4, 6, ... metres, or the
// inflection points with their own depths.
RecordProfile ReadRecordProfile(const XbtReport& report);

}  // namespace xbt::tools
