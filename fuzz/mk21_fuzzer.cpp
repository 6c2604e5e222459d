// Any text read as an MK21 profile file, line by line, through the report
// stage's filling of the report, then every output form: the three packed
// records, the inflection-point selection and both BATHY forms. Checked:
// the whole text handed over at once (sample lines read where they stand)
// gathers what the lines handed over one at a time gather, and both
// records of the report stage are the same bytes;
// one temperature per line after the data marker; the same values read
// whether or not the values read in part are named; a record exactly as long
// as its samples need, which unpacks and packs to the same bytes; a
// successful selection of at most 30 points from the first depth with a
// temperature (2 m, or the first below unreadable samples) to the last
// usable depth; BATHY messages that decode with the ship's call sign. The
// first byte chooses the year format of the run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "converter/mk21_reader.h"
#include "converter/report_stage.h"
#include "fuzz/fuzz_check.h"
#include "reports/xbt_report.h"

namespace {

// Header and report elements of a type-1 record with n samples, in bits.
constexpr long long kRecordBits = 621;

xbt::RunOptions Options(std::uint8_t yearFormat) {
  xbt::RunOptions options;
  options.Ship = "FUZZ SHIP";
  options.WMO_ID = "FZZ9";
  options.lloyds = 9123456;
  options.ProbeType = 52;
  if (yearFormat % 3 != 2) options.FourDigits = yearFormat % 3 == 0;
  return options;
}

// The file's lines as the run loop hands them over: split at line feeds, a
// carriage return before the line feed removed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const bool endedByLineFeed = !in.eof();
    if (endedByLineFeed && line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The same value or both absent; the same bits for a number, NaN included.
bool Same(const std::optional<float>& a, const std::optional<float>& b) {
  return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(float)) == 0);
}

bool SameTemperatures(const std::vector<std::optional<float>>& a,
                      const std::vector<std::optional<float>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

// The text handed to a reader at once, as the converter hands over its
// read buffer: whole lines read in place, the last one without a line feed
// on its own.
void CheckWholeText(const std::string& text, const xbt::RunOptions& options,
                    const xbt::Mk21File& byLines, int logged) {
  int loggedAtOnce = 0;
  xbt::Mk21Reader reader(options, [&loggedAtOnce](const std::string&) { ++loggedAtOnce; });
  reader.BeginFile();
  std::string buffer = text;
  buffer.append(xbt::Mk21Reader::kLinePadding, '\0');
  char* const end = buffer.data() + text.size();
  char* const rest = reader.HandleLines(buffer.data(), end);
  if (rest != end) reader.HandleLine(std::string(rest, end));
  const xbt::Mk21File& file = reader.File();
  XBT_FUZZ_CHECK(loggedAtOnce == logged, "probe-type lines logged at once");
  XBT_FUZZ_CHECK(SameTemperatures(file.fileTemperatures, byLines.fileTemperatures),
                 "temperatures read at once");
  XBT_FUZZ_CHECK(file.inData == byLines.inData && file.tooManySamples == byLines.tooManySamples &&
                     file.year == byLines.year && file.mon == byLines.mon &&
                     file.day == byLines.day && file.hr == byLines.hr &&
                     file.min == byLines.min && file.sec == byLines.sec &&
                     file.ProbeType == byLines.ProbeType && file.bannerSeen == byLines.bannerSeen &&
                     Same(file.lat, byLines.lat) && Same(file.lon, byLines.lon),
                 "header read at once");
}

// The record unpacked into a fresh report and packed again.
std::vector<std::uint8_t> Repacked(const std::vector<std::uint8_t>& record) {
  auto report = std::make_unique<xbt::XbtReport>();
  XBT_FUZZ_CHECK(report->Unpack({static_cast<std::int32_t>(record.size()), record.data()}),
                 "the record did not unpack");
  const xbt::PackedReport packed = report->Pack(1);
  return std::vector<std::uint8_t>(packed.bytes, packed.bytes + packed.length);
}

void CheckBathy(xbt::XbtReport& report, int selection) {
  const std::string message = report.EncodeBathy(selection);
  if (message.empty()) return;
  auto decoded = std::make_unique<xbt::XbtReport>();
  XBT_FUZZ_CHECK(decoded->DecodeBathy(message, 2024), "a written message did not decode");
  XBT_FUZZ_CHECK(decoded->GetCallSign() == "FZZ9", "call sign lost");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const xbt::RunOptions options = Options(data[0]);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string> lines = Lines(text);

  int logged = 0;
  xbt::Mk21Reader reader(options, [&logged](const std::string&) { ++logged; });
  reader.BeginFile();
  std::size_t afterMarker = 0;
  bool inData = false;
  for (const std::string& line : lines) {
    reader.HandleLine(line);
    if (inData) ++afterMarker;
    if (line.starts_with("// Data")) inData = true;
  }
  const xbt::Mk21File& file = reader.File();
  XBT_FUZZ_CHECK(file.inData == inData, "data marker");
  XBT_FUZZ_CHECK(file.fileTemperatures.size() == afterMarker, "one temperature a sample line");
  CheckWholeText(text, options, file, logged);
  {
    auto whole = std::make_unique<xbt::XbtReport>();
    auto recordOnly = std::make_unique<xbt::XbtReport>();
    xbt::FillReport(*whole, options, file);
    xbt::FillReport(*recordOnly, options, file, xbt::ReportUse::kRecordOnly);
    XBT_FUZZ_CHECK(whole->packedBuffer == recordOnly->packedBuffer, "the record alone differs");
  }
  XBT_FUZZ_CHECK(file.warnings.empty(), "values read in part named without being asked");

  // Naming the values read in part changes none of them.
  xbt::RunOptions naming = options;
  naming.warnPartialValues = true;
  xbt::Mk21Reader named(naming, [](const std::string&) {});
  named.BeginFile();
  for (const std::string& line : lines) named.HandleLine(line);
  const xbt::Mk21File& same = named.File();
  XBT_FUZZ_CHECK(same.year == file.year && same.mon == file.mon && same.day == file.day &&
                     same.hr == file.hr && same.min == file.min && same.sec == file.sec,
                 "naming values read in part changed the date or time");
  XBT_FUZZ_CHECK(same.lat == file.lat && same.lon == file.lon,
                 "naming values read in part changed the position");
  // Each warning echoes at most two cut texts of 40 bytes, each byte at
  // most "\xNN", whatever the line's length.
  for (const std::string& warning : same.warnings)
    XBT_FUZZ_CHECK(warning.size() < 500, "a value echoed at length");

  auto report = std::make_unique<xbt::XbtReport>();
  xbt::FillReport(*report, options, file);
  const std::vector<std::uint8_t> record = [&] {
    const xbt::PackedReport packed = report->Pack(1);
    return std::vector<std::uint8_t>(packed.bytes, packed.bytes + packed.length);
  }();
  XBT_FUZZ_CHECK(record.empty() == !report->IsHeaderComplete(), "record and header");
  if (!record.empty()) {
    const long long bits = kRecordBits + 12LL * static_cast<long long>(afterMarker);
    XBT_FUZZ_CHECK(static_cast<long long>(record.size()) == (bits + 7) / 8, "record length");
    // Unpacking takes a year above 3900 for one counted from 1900 and
    // corrects it; any other record packs again to the same bytes.
    const bool yearCorrected = report->GetDateTime().tm_year > 2000;
    const std::vector<std::uint8_t> again = Repacked(record);
    XBT_FUZZ_CHECK(again == record || yearCorrected, "the record did not pack to the same bytes");
    XBT_FUZZ_CHECK(Repacked(again) == again, "the record changed after one pass");
  }
  report->Pack(2);
  report->Pack(3);

  if (report->ComputeInflectionPoints()) {
    // A selection that succeeds: at most 30 points from 2 m to the last usable
    // depth, deeper at every step when that depth is 2 m or more.
    const std::vector<xbt::DepTemp>& points = report->inflections;
    XBT_FUZZ_CHECK(!points.empty() && points.size() <= 30, "point count");
    // Depths of unreadable samples have no temperature: the first point is
    // the first depth from 2 m on that has one, or, when none has above the
    // last usable depth, the end point alone (which may lie at 1 m).
    const float missing = static_cast<float>(xbt::kMissingValue);
    XBT_FUZZ_CHECK(points.front().depth >= 2 ||
                       (points.size() == 1 && points.front().depth == report->GetProfileEnd()),
                   "first point above 2 m");
    for (int d = 2; d < points.front().depth; ++d)
      XBT_FUZZ_CHECK(report->GetTemperatureAtDepth(d) == missing,
                     "first point below a depth with a temperature");
    XBT_FUZZ_CHECK(report->GetTemperatureAtDepth(points.front().depth) != missing,
                   "first point without a temperature");
    XBT_FUZZ_CHECK(points.back().depth == report->GetProfileEnd() || points.size() == 1,
                   "last point not at the last usable depth");
    // Above 2 m (a profile whose usable part ends there or is empty) the end
    // point follows the first one as it comes.
    for (std::size_t k = 1; k < points.size() && report->GetProfileEnd() >= 2; ++k)
      XBT_FUZZ_CHECK(points[k].depth > points[k - 1].depth, "depths do not increase");
  }
  CheckBathy(*report, 1);
  CheckBathy(*report, 2);
  return 0;
}
