// The report stage: one input file's gathered values become its XBT report,
// tagged, ready to be packed as a full-resolution record (written by
// ConvertFiles, converter/conversion.h).
#pragma once

#include "edf_reader.h"
#include "mk21_reader.h"
#include "run_options.h"
#include "../reports/xbt_report.h"

namespace xbt {

// The type of data of the records the converter writes: every sample.
inline constexpr int kFullResolution = 1;

// The data quality code (0 0 33 003) a profile flag of the automatic quality
// control stands for: IODE 1 good -> 0, 2 -> 1, 3 -> 2, 4 bad -> 3, and 9
// (every sample missing) -> 3, a record with no usable sample. -1 for 0 (no
// level checked) and any other value: the element is left missing.
int DataQualityOfFlag(int profileFlag);

// What a caller keeps of the report it has filled: the whole report, with
// the derived series and inflection points that the tag computation leaves
// behind, or only its record (a conversion, which writes the record and
// drops the report).
enum class ReportUse { kWholeReport, kRecordOnly };

// Stores the ship's identity, the file's launch values (when the data marker
// was met) and its samples in a fresh report, then computes and stores the
// unique tag. Absent values and values out of range leave their elements
// missing; an absent temperature appends a missing sample. The report's
// full-resolution record is left packed in report.packedBuffer (empty when
// the report cannot be packed). For kRecordOnly the tag's record is packed
// without the inflection selection, whose points it does not carry: the
// same record and tag.
void FillReport(XbtReport& report, const RunOptions& options, const Mk21File& file,
                ReportUse use = ReportUse::kWholeReport);

// The same for an EDF export read by ReadEdf, with the instrument code chosen
// for it (0: none). The temperature column gives the samples, each at its
// 10 Hz place: rows that start late leave missing samples before them, and
// -99 or an unreadable cell is a missing sample. The ship's name is the
// export's "Ship::" field when the run gives none, and the run's position
// stands in for a position the export does not give. False, with nothing
// packed, when a sample would lie beyond kMaxSamples.
bool FillReport(XbtReport& report, const RunOptions& options, const EdfExport& file,
                int instrument, ReportUse use = ReportUse::kWholeReport);

}  // namespace xbt
