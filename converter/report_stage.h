// The report stage: one input file's gathered values become its XBT report,
// tagged and packed as a full-resolution record, written beside the input.
#pragma once

#include <filesystem>
#include <ostream>

#include "converter/mk21_reader.h"
#include "converter/run_options.h"
#include "reports/xbt_report.h"

namespace xbt {

// Stores the ship's identity, the file's launch values (when the data marker
// was met) and its samples in a fresh report, then computes and stores the
// unique tag. Absent values and values out of range leave their elements
// missing; an absent temperature appends a missing sample.
void FillReport(XbtReport& report, const RunOptions& options, const Mk21File& file);

// Builds the file's report and writes exactly its packed record to OutFile,
// replacing any earlier file (an incomplete report leaves it empty). When the
// file cannot be created or written, "File could not be opened <errno>" goes
// to `err` and no partial file is left behind.
void WriteReportFile(const RunOptions& options, const Mk21File& file,
                     const std::filesystem::path& OutFile, std::ostream& err);

}  // namespace xbt
