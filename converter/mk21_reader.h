// Reader of MK21 profile export files (*.prf), one line at a time.
//
// A file is a header of labelled lines, a data marker, then one line per
// temperature sample, ten samples a second. Labels are compared character for
// character at the start of the line; each is 24 characters with its colon in
// the 24th column, and its value is what follows the first ":" of the line:
//
//   Launch Date            : 20070312   year, month, day      "%4d%2d%2d"
//   Launch Time            : 143005     hour, minute, second  "%2d%2d%2d"
//   Launch Latitude        : -33.51234  degrees, north positive  "%f"
//   Launch Longitude       : 151.2093   degrees, east positive   "%f"
//   // OVRA MK21 Data File              the banner: an MK-21 recorder
//   ...Probe Type             : T-7   anywhere in the line: Deep Blue gives
//                                     code 52, T-7 42; any other is logged
//   // Data                             the data marker
//   12.5 18.25                          depth (not used), temperature  "%f%f"
//
// Values are read with sscanf: digits run together or spaced alike, and a
// conversion that finds no number ends the reading of that line. Any other
// header line is ignored. Every line after the marker is a sample line, so
// launch and probe lines count only before it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "number_scan.h"
#include "run_options.h"

namespace xbt {

// The most samples a record can carry: its sample count has 16 bits, and all
// ones means missing.
inline constexpr std::size_t kMaxSamples = 65534;

// What the reader gathered from one file. A launch value that the file does
// not give is absent, so that its report element stays missing.
struct Mk21File {
  std::optional<int> year{};  // years since 1900
  std::optional<int> mon{};   // 1..12 as read
  std::optional<int> day{};
  std::optional<int> hr{};
  std::optional<int> min{};
  std::optional<int> sec{};  // read; the report has no element for it
  std::optional<float> lat{};
  std::optional<float> lon{};
  int ProbeType = 0;  // the instrument code; the run's default unless mapped
  bool inData = false;
  bool bannerSeen = false;
  // One entry per line after the data marker; absent where the file has no
  // temperature to give (an unreadable line before any readable sample).
  std::vector<std::optional<float>> fileTemperatures{};
  // More than kMaxSamples lines after the data marker: no record can carry
  // the profile. Lines past the limit are not stored.
  bool tooManySamples = false;
  // With mapProbeNames: the text after the last probe-type label and the
  // "Depth Coeff. 1..4" values of the header.
  std::string probeName{};
  std::optional<double> coefficients[4]{};
  // With warnPartialValues: each launch value read only in part or not at
  // all, "line 5: launch date "2024 03 2\xB1" read only in part: ...".
  std::vector<std::string> warnings{};
};

class Mk21Reader {
 public:
  // Receives each probe-type line whose probe has no instrument code.
  using ProbeTypeLog = std::function<void(const std::string& line)>;

  Mk21Reader(const RunOptions& options, ProbeTypeLog log);

  // Starts a file: header mode, no launch values, the run's default probe.
  void BeginFile();
  // One line of the current file, without its line end. The byte after the
  // line's `length` bytes must be a NUL, as after a std::string's text: sample
  // lines are scanned where they stand, without a copy.
  void HandleLine(const char* line, std::size_t length);
  void HandleLine(const std::string& line) { HandleLine(line.c_str(), line.size()); }
  // Every whole line of the text from `begin` to `end`, each as HandleLine
  // takes it: ended at its line feed, a carriage return just before that
  // dropped. Returns where the text after the last line feed begins (`end`
  // when the text ends with one), which is left unread. The text is
  // written to (line ends become NULs) and must be followed by
  // kLinePadding readable bytes from `end`, the first a NUL; sample lines
  // are read where they stand, without one call per line.
  char* HandleLines(char* begin, char* end);
  static constexpr std::size_t kLinePadding = SampleLineShape::kMostBytes;

  const Mk21File& File() const { return file_; }

  // With mapProbeNames, once the file is read: the instrument code that the
  // probe name and the depth coefficients give replaces the file's code
  // (ChooseInstrument, converter/probe_names.h). Returns the warning for
  // coefficients of no code of that name, empty otherwise.
  std::string ChooseInstrumentFromCoefficients();

 private:
  void HandleSample(const char* line);
  // Stores a sample line's temperature, or the previous one for a line
  // without a readable temperature.
  void StoreSample(const std::optional<float>& temperature);
  // The sample lines from `next` that are read where they stand; returns
  // where the first other line begins, or `end`.
  char* HandleSampleLines(char* next, char* end);
  void HandleDate(const std::string& value);
  void HandleTime(const std::string& value);
  void HandleProbeType(std::string_view line);
  void HandleCoefficient(std::string_view line);
  // Years since 1900 for a year as written on a date line.
  int YearsSince1900(int year) const;
  // Names a launch value whose scan stopped at `consumed` bytes with more
  // than white space after it, or read nothing (`read` 0).
  void WarnPartial(const char* what, const std::string& value, int read, int consumed);

  const RunOptions options_;
  ProbeTypeLog log_;
  Mk21File file_;
  // The last temperature read from a sample line of this file.
  std::optional<float> temp_;
  // The number of the line being handled, from 1.
  int lineNumber_ = 0;
  // The layout of the last sample line read the long way, from any file.
  SampleLineShape shape_;
};

}  // namespace xbt
