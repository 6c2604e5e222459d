/*
 * Turns one drop's report into the lines of a BATHY message, or into a reason for refusing it.
 * Full-resolution samples can first pass quality control, which cuts the report down before it is
 * encoded. The encoded message is then decoded again, and it is split into lines if a profile
 * level survived.
 */
#include "exchange/bathy_drop.h"

#include <initializer_list>

#include "qc/quality_control.h"

namespace xbt::exchange {

namespace {

constexpr int kEverySecondMetre = 1;
constexpr int kInflectionPoints = 2;

}  // namespace

std::string WhyNoBathyMessage(const XbtReport& report, const std::string& callSignHint) {
  std::string why;
  const auto add = [&](const std::string& part) { why += (why.empty() ? "" : ", ") + part; };
  // The reasons are gathered instead of stopping at the first, so a user sees them together, as in
  // "no position, no complete date and time".
  if (report.GetQuadrant() == -1) add("no position");
  for (const Descriptor* element : std::initializer_list<const Descriptor*>{
           &report.obsYear, &report.obsMonth, &report.obsDay, &report.obsHour,
           &report.obsMinute})
    if (element->GetRaw() == -1) {
      add("no complete date and time");
      // One missing part is enough; going on would add the same phrase again for each further
      // part.
      break;
    }
  // A call sign of blanks counts as none, and so does an empty one.
  if (report.GetCallSign().find_first_not_of(' ') == std::string::npos)
    add("no call sign (" + callSignHint + ")");
  return why.empty() ? "the report cannot be encoded" : why;
}

namespace {

// True when the message carries at least one profile group with a
// temperature: read back as any receiver reads it.
bool HasProfileLevel(const std::string& message) {
  // Decoding goes into a separate report, so the one being encoded is not touched.
  XbtReport received;
  return received.DecodeBathy(message) && received.GetInflectionCount() > 0;
}

// Why a report's message would carry no profile level.
std::string WhyNoLevels(const XbtReport& report) {
  const int type = report.GetTypeOfData();
  // This case must come before the test for less than 5 m, which a depth of -1 would also meet.
  if (type == 1 && report.GetProfileMaxDepth() == -1) {
    const int code = report.GetInstrumentType();
    if (code == -1) return "no usable fall rate (instrument type missing)";
    return "no usable fall rate for instrument type " + std::to_string(code) + " (" +
           report.GetInstrumentEntry(code).text + ")";
  }
  if (type == 1 && report.GetProfileMaxDepth() < 5)
    return "the profile reaches only " + std::to_string(report.GetProfileMaxDepth()) + " m";
  if (type == 1) return "no level with a temperature";
  return "no level in the record";
}

std::vector<std::string> MessageLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // On a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased and then skipped. "AB \r\n\nCD" gives "AB" and "CD".
    line.erase(line.find_last_not_of(" \r") + 1);
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

SamplesLeftOut KeepUsableSamples(XbtReport& report, std::int64_t checkedAt,
                                 const qc::BackgroundSource& backgroundOf) {
  const std::optional<qc::Background> background = qc::BackgroundFrom(backgroundOf, report);
  const qc::Result result =
      qc::CheckReport(report, checkedAt, background ? &*background : nullptr);
  const std::size_t usable = qc::UsableLevelCount(result);
  SamplesLeftOut leftOut;
  leftOut.ended = usable < result.flag.size();
  // The count of usable levels serves as the index of the first level beyond them. It is read
  // before the samples are removed below.
  leftOut.endDepth = report.GetSampleDepth(static_cast<int>(usable));
  leftOut.single = qc::KeepUsableSamples(report, result);
  return leftOut;
}

}  // namespace

// The report is changed in place when checked, so the caller's copy holds the reduced profile
// afterwards. Either refusal or lines is filled, and leftOut may accompany both.
BathyMessage BathyOfDrop(XbtReport& report, bool everySecondMetre, bool checked,
                         std::int64_t checkedAt, const qc::BackgroundSource& backgroundOf,
                         const std::string& callSignHint) {
  BathyMessage out;
  if (checked && report.GetTypeOfData() == 1)
    out.leftOut = KeepUsableSamples(report, checkedAt, backgroundOf);
  const std::string message =
      report.EncodeBathy(everySecondMetre ? kEverySecondMetre : kInflectionPoints);
  if (message.empty())
    out.refusal = "no BATHY message: " + WhyNoBathyMessage(report, callSignHint);
  else if (!HasProfileLevel(message))
    out.refusal = "no BATHY message without levels: " + WhyNoLevels(report);
  else
    out.lines = MessageLines(message);
  return out;
}

}  // namespace xbt::exchange
