// The values one converter run takes from its command line and shares with
// the reader and the report stage of every file.
#pragma once

#include <optional>
#include <string>

#include "../qc/quality_control.h"
#include "edf_reader.h"

namespace xbt {

struct RunOptions {
  std::string Ship;       // "-s": the reports' ship name
  std::string WMO_ID;     // "-w": the reports' call sign
  std::string Directory;  // "-d": searched for *.prf files; holds Logfile.txt
  std::string probe;      // "-p" as given
  int ProbeType = 0;      // "-p" read as a number: every file's default instrument code
  std::string Lloyds;     // "-l" as given
  int lloyds = 0;         // "-l" read as a number: the reports' IMO number
  // "-y": true for exactly "yyyy", false for any other value. Without the
  // pair each date line decides: a year of 100 or more has four digits.
  std::optional<bool> FourDigits;
  // A probe-type line that names neither Deep Blue nor T-7 is looked up among
  // the probe names of real exports before it is logged (xbt convert).
  bool mapProbeNames = false;
  // MK21 EDF exports are read as well, told from the .prf layout by their
  // content (xbt convert); their launch dates in this order.
  bool readExports = false;
  DateOrder dateOrder = DateOrder::kAuto;
  // The position of an export that gives none, degrees north and east.
  std::optional<double> latitude;
  std::optional<double> longitude;
  // Each record's data quality element is set from the automatic quality
  // control of its samples (xbt convert --qc); the samples stay as read.
  bool qualityControl = false;
  // The background of that quality control at a drop's position; empty, the
  // tests that need one are skipped.
  qc::BackgroundSource background;
  // A launch value of the .prf layout read only in part, or not at all, is
  // named in the reading's warnings (the xbt program); OVRAConverter reads
  // such values as the formatted scan does, without a word.
  bool warnPartialValues = false;
  // A drop whose launch date does not exist or lies in the future
  // (reports/launch_date.h) makes no record: it is refused by name (xbt
  // convert without --force). OVRAConverter stores the date as it reads it.
  bool refuseImpossibleDates = false;
};

}  // namespace xbt
