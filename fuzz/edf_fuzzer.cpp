// Any bytes read as an MK21 EDF export, and an XBT drop among them turned
// into its report as xbt convert turns it. Checked: one sample place, one
// line and one cell per column for every row, the places increasing; a
// diagnostic on a line of the file; a layout named by the first line as the
// detection names it; a report holding exactly the samples up to the last
// row's place, whose record is packed exactly when its header is complete,
// and the same record when a conversion packs it for the record alone.
// The first byte chooses the date order of the run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "converter/edf_reader.h"
#include "converter/probe_names.h"
#include "converter/report_stage.h"
#include "fuzz/fuzz_check.h"
#include "reports/xbt_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const xbt::DateOrder orders[] = {xbt::DateOrder::kAuto, xbt::DateOrder::kMonthFirst,
                                   xbt::DateOrder::kDayFirst};
  const xbt::DateOrder order = orders[data[0] % 3];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const xbt::EdfExport file = xbt::ReadEdf(bytes, order);
  const std::size_t lines = xbt::SplitLines(bytes).size();
  const std::size_t rows = file.rowLines.size();
  XBT_FUZZ_CHECK(file.rowSamples.size() == rows, "one sample place a row");
  XBT_FUZZ_CHECK(file.columns.size() == (file.dataBlock ? file.columnNames.size() : 0),
                 "one column a name");
  for (const auto& column : file.columns) XBT_FUZZ_CHECK(column.size() == rows, "one cell a row");
  XBT_FUZZ_CHECK(file.dataBlock || rows == 0, "rows without a data block");
  for (std::size_t i = 1; i < rows; ++i) {
    XBT_FUZZ_CHECK(file.rowSamples[i] > file.rowSamples[i - 1], "sample places do not increase");
    XBT_FUZZ_CHECK(file.rowLines[i] > file.rowLines[i - 1], "row lines do not increase");
  }
  for (const xbt::EdfDiagnostic& diagnostic : file.diagnostics) {
    XBT_FUZZ_CHECK(diagnostic.line >= 0 && static_cast<std::size_t>(diagnostic.line) <= lines,
                   "diagnostic past the last line");
    XBT_FUZZ_CHECK(!diagnostic.message.empty(), "diagnostic without words");
  }
  const xbt::EdfLayout detected = xbt::DetectEdfLayout(bytes);
  if (detected == xbt::EdfLayout::kOlder || detected == xbt::EdfLayout::kNewer)
    XBT_FUZZ_CHECK(file.layout == detected, "layout and detection differ");
  if (file.month) XBT_FUZZ_CHECK(*file.month >= 1 && *file.month <= 12, "month out of range");
  if (file.latitude) XBT_FUZZ_CHECK(*file.latitude >= -90 && *file.latitude <= 90, "latitude");
  if (file.longitude) XBT_FUZZ_CHECK(*file.longitude >= -180 && *file.longitude <= 180, "longitude");

  if (!xbt::NotAnXbtDrop(file).empty()) return 0;
  xbt::RunOptions options;
  options.WMO_ID = "FZZ9";
  options.latitude = -12.5;
  options.longitude = 130.25;
  const int code = xbt::ChooseInstrument(file.probe, file.coefficients).code.value_or(0);
  auto report = std::make_unique<xbt::XbtReport>();
  if (!xbt::FillReport(*report, options, file, code)) {
    XBT_FUZZ_CHECK(rows > 0 && static_cast<std::size_t>(file.rowSamples.back()) >= xbt::kMaxSamples,
                   "a report refused without too many samples");
    return 0;
  }
  const std::size_t samples =
      rows == 0 || file.Column("Temperature") < 0 ? 0 : static_cast<std::size_t>(file.rowSamples.back()) + 1;
  XBT_FUZZ_CHECK(static_cast<std::size_t>(report->GetSampleCount()) == samples, "sample count");
  XBT_FUZZ_CHECK(report->packedBuffer.empty() == !report->IsHeaderComplete(), "record and header");
  auto recordOnly = std::make_unique<xbt::XbtReport>();
  xbt::FillReport(*recordOnly, options, file, code, xbt::ReportUse::kRecordOnly);
  XBT_FUZZ_CHECK(recordOnly->packedBuffer == report->packedBuffer, "record alone differs");
  return 0;
}
