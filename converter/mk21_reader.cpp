/*
 * Gathers the launch values, probe code and temperatures of one profile file into a Mk21File.
 * BeginFile clears what the previous file left; HandleLines then cuts a block of text at its line
 * feeds and passes header lines to HandleLine, which picks a handler by label. Once the data
 * marker sets inData, HandleSampleLines takes runs of plain sample lines in bulk, and a line it
 * stops at goes through HandleLine to HandleSample instead. Both routes share the sample list,
 * temp_ and lineNumber_, so they can alternate. ChooseInstrumentFromCoefficients needs the
 * finished header and so comes last.
 */
#include "converter/mk21_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "converter/echoed_text.h"
#include "converter/probe_names.h"
#include "converter/number_scan.h"

namespace xbt {

namespace {

constexpr std::string_view kDateLabel = "Launch Date            :";
constexpr std::string_view kTimeLabel = "Launch Time            :";
constexpr std::string_view kLatitudeLabel = "Launch Latitude        :";
constexpr std::string_view kLongitudeLabel = "Launch Longitude       :";
constexpr std::string_view kBanner = "// OVRA MK21 Data File";
constexpr std::string_view kDataMarker = "// Data";
constexpr std::string_view kProbeTypeLabel = "Probe Type             :";
constexpr std::string_view kCoefficientLabel = "Depth Coeff. ";

constexpr int kDeepBlue = 52;  // Sippican Deep Blue
constexpr int kT7 = 42;        // Sippican T-7

std::string LeftTrimmed(std::string_view text) {
  std::size_t first = 0;
  // isspace is undefined for negative values, which a byte above 0x7F gives where char is signed;
  // hence the cast.
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
    ++first;
  return std::string(text.substr(first));
}

// The text after the first ":" of a labelled line, leading white space removed.
std::string ValueText(std::string_view line) {
  // Without a colon, find gives npos, and npos + 1 wraps to 0, so the whole line would be the
  // value.
  return LeftTrimmed(line.substr(line.find(':') + 1));
}

// The probe names count only after the first character of the line.
bool NamesProbe(std::string_view line, std::string_view name) {
  // Looks at the first occurrence alone: a line that begins with the name is refused even when the
  // name comes again further on.
  const std::size_t at = line.find(name);
  return at != std::string_view::npos && at > 0;
}

// One number "%f"; `consumed` takes how many bytes the scan read.
std::optional<float> ReadFloat(const std::string& value, int& consumed) {
  float number = 0.0f;
  consumed = 0;
  // "%n" is not counted in sscanf's result, so 1 means the number was read; on failure `consumed`
  // stays 0.
  if (std::sscanf(value.c_str(), "%f%n", &number, &consumed) == 1) return number;
  return std::nullopt;
}

}  // namespace

Mk21Reader::Mk21Reader(const RunOptions& options, ProbeTypeLog log)
    : options_(options), log_(std::move(log)) {
  BeginFile();
}

void Mk21Reader::BeginFile() {
  // The list of temperatures keeps its room from file to file.
  std::vector<std::optional<float>> temperatures = std::move(file_.fileTemperatures);
  // clear() keeps the capacity, which assigning a fresh Mk21File below would otherwise throw away.
  temperatures.clear();
  file_ = Mk21File{};
  file_.fileTemperatures = std::move(temperatures);
  file_.ProbeType = options_.ProbeType;
  // Otherwise an unreadable first sample line would repeat the last temperature of the file
  // before. shape_ may stay, as a layout is checked against every line before it is used.
  temp_.reset();
  lineNumber_ = 0;
}

void Mk21Reader::HandleLine(const char* text, std::size_t length) {
  ++lineNumber_;
  const std::string_view line(text, length);
  if (file_.inData) {
    HandleSample(text);
  } else if (line.starts_with(kDateLabel)) {
    HandleDate(ValueText(line));
  } else if (line.starts_with(kTimeLabel)) {
    HandleTime(ValueText(line));
  } else if (line.starts_with(kLatitudeLabel)) {
    const std::string value = ValueText(line);
    int consumed = 0;
    const std::optional<float> lat = ReadFloat(value, consumed);
    // A repeated label whose value cannot be read leaves the earlier latitude in place.
    if (lat) file_.lat = lat;
    WarnPartial("launch latitude", value, lat ? 1 : 0, consumed);
  } else if (line.starts_with(kLongitudeLabel)) {
    const std::string value = ValueText(line);
    int consumed = 0;
    const std::optional<float> lon = ReadFloat(value, consumed);
    if (lon) file_.lon = lon;
    WarnPartial("launch longitude", value, lon ? 1 : 0, consumed);
  } else if (line.starts_with(kBanner)) {
    file_.bannerSeen = true;
  } else if (line.starts_with(kDataMarker)) {
    file_.inData = true;
  } else if (line.find(kProbeTypeLabel) != std::string_view::npos) {
    HandleProbeType(line);
  } else if (options_.mapProbeNames && line.starts_with(kCoefficientLabel)) {
    HandleCoefficient(line);
  }
}

char* Mk21Reader::HandleLines(char* begin, char* const end) {
  char* next = begin;
  while (next < end) {
    // Most sample lines are read in place, their line end left as it is.
    if (file_.inData) next = HandleSampleLines(next, end);
    if (next == end) break;
    char* const lineFeed = static_cast<char*>(std::memchr(next, '\n', end - next));
    // The unfinished last line stays untouched, and the caller learns from the result where it
    // begins.
    if (lineFeed == nullptr) break;
    char* lineEnd = lineFeed;
    // The first test keeps an empty line from looking at the byte before it, which may lie before
    // `begin`.
    if (lineEnd > next && lineEnd[-1] == '\r') --lineEnd;
    *lineEnd = '\0';
    HandleLine(next, static_cast<std::size_t>(lineEnd - next));
    next = lineFeed + 1;
  }
  return next;
}

char* Mk21Reader::HandleSampleLines(char* next, char* const end) {
  // A batch of lines at a time, stored together.
  constexpr std::size_t kBatch = 256;
  float batch[kBatch];
  for (;;) {
    std::size_t count = 0;
    // The scanner returns a const pointer; adding the distance moves the writable one without a
    // cast.
    next += ScanSampleLinesInPlace(next, end, batch, kBatch, count, shape_) - next;
    if (count == 0) return next;
    lineNumber_ += static_cast<int>(count);
    std::vector<std::optional<float>>& stored = file_.fileTemperatures;
    // Cannot wrap below zero, since both places that store samples stop at kMaxSamples. With 65500
    // stored and a batch of 256, room is 34: 34 are stored and the file is marked as too long.
    const std::size_t room = kMaxSamples - stored.size();
    if (count > room) file_.tooManySamples = true;
    stored.insert(stored.end(), batch, batch + std::min(count, room));
    temp_ = batch[count - 1];
    // A short batch means the scanner met the end or a line it does not read; a full one may have
    // more lines behind it.
    if (count < kBatch) return next;
  }
}

// A line without a readable temperature repeats the file's previous one, so
// that every sample keeps its place in time.
void Mk21Reader::HandleSample(const char* line) {
  // The depth is read and not used; the scan skips leading white space itself.
  float temp = 0.0f;
  if (ScanSecondOfTwoFloats(line, temp) != 2) {
    // Blank lines come here too and count as samples. The lines "abc", "0.6 18.25", "1.2" store
    // absent, 18.25, 18.25.
    StoreSample(temp_);
    return;
  }
  StoreSample(temp);
}

inline void Mk21Reader::StoreSample(const std::optional<float>& temperature) {
  if (file_.fileTemperatures.size() == kMaxSamples) {
    file_.tooManySamples = true;
    return;
  }
  if (temperature) temp_ = temperature;
  file_.fileTemperatures.push_back(temperature);
}

// Where the scan stood after each of its three conversions ("%n" after
// each): the bytes read by the `read` conversions that succeeded.
int Consumed(const int (&after)[3], int read) { return read >= 1 ? after[read - 1] : 0; }

void Mk21Reader::HandleDate(const std::string& value) {
  int year = 0;
  int mon = 0;
  int day = 0;
  int after[3] = {0, 0, 0};
  // The widths split digits run together, so "20070312" gives 2007, 3 and 12. A "%n" follows each
  // conversion because a single one at the end would not be reached when an earlier conversion
  // fails.
  const int read = std::sscanf(value.c_str(), "%4d%n%2d%n%2d%n", &year, &after[0], &mon,
                               &after[1], &day, &after[2]);
  if (read >= 1) file_.year = YearsSince1900(year);
  if (read >= 2) file_.mon = mon;
  if (read >= 3) file_.day = day;
  // sscanf returns EOF, a negative number, for an empty value; WarnPartial expects 0 for nothing
  // read.
  WarnPartial("launch date", value, std::max(read, 0), Consumed(after, read));
}

void Mk21Reader::HandleTime(const std::string& value) {
  int hr = 0;
  int min = 0;
  int sec = 0;
  int after[3] = {0, 0, 0};
  const int read = std::sscanf(value.c_str(), "%2d%n%2d%n%2d%n", &hr, &after[0], &min,
                               &after[1], &sec, &after[2]);
  if (read >= 1) file_.hr = hr;
  if (read >= 2) file_.min = min;
  if (read >= 3) file_.sec = sec;
  WarnPartial("launch time", value, std::max(read, 0), Consumed(after, read));
}

void Mk21Reader::WarnPartial(const char* what, const std::string& value, int read,
                             int consumed) {
  if (!options_.warnPartialValues) return;
  const std::string_view rest = std::string_view(value).substr(static_cast<std::size_t>(consumed));
  const bool blank = rest.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
  // A value that merely ends early is not warned about: the date "2007 03" leaves the day absent
  // silently. For the latitude "33.5S" the scan consumes 4 bytes and the "S" left over brings a
  // warning.
  if (read > 0 && blank) return;
  if (read == 0 && value.empty()) return;
  std::string warning = "line " + std::to_string(lineNumber_) + ": " + what + " \"" +
                        EchoedText(value) + "\"";
  if (read == 0)
    warning += " not read: no number";
  else
    warning += " read only in part: \"" + EchoedText(rest) + "\" left unread";
  file_.warnings.push_back(std::move(warning));
}

void Mk21Reader::HandleProbeType(std::string_view line) {
  // Cut at the label first, because it may stand anywhere in the line and an earlier colon would
  // start the value too soon.
  if (options_.mapProbeNames)
    file_.probeName = ValueText(line.substr(line.find(kProbeTypeLabel)));
  if (NamesProbe(line, "Deep Blue")) {
    file_.ProbeType = kDeepBlue;
  } else if (NamesProbe(line, "T-7")) {
    file_.ProbeType = kT7;
  } else if (const auto code = options_.mapProbeNames ? ProbeCodeForLine(line) : std::nullopt) {
    // A line that names no known probe leaves the code as it was: the run's default or that of an
    // earlier probe line.
    file_.ProbeType = *code;
  } else if (log_) {
    log_(std::string(line));
  }
}

// "Depth Coeff. N   : value", N from 1 to 4, the label padded to any width.
void Mk21Reader::HandleCoefficient(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string label = LeftTrimmed(line.substr(0, colon));
  std::string_view number = label;
  // The caller has matched the prefix, which holds no colon, so the label is at least this long.
  // "Depth Coeff. 3   " leaves "3   ", then "3", which fills coefficients[2].
  number.remove_prefix(kCoefficientLabel.size());
  while (!number.empty() && std::isspace(static_cast<unsigned char>(number.back())))
    number.remove_suffix(1);
  if (number.size() != 1 || number[0] < '1' || number[0] > '4') return;
  double value = 0.0;
  const std::string text = ValueText(line);
  const char* end = text.data() + text.size();
  while (end > text.data() && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  std::optional<double>& coefficient = file_.coefficients[number[0] - '1'];
  // Unlike a launch value, a coefficient must be a number to its last character: "6.4x" clears it,
  // even if an earlier line had set it.
  if (error == std::errc() && stop == end && stop != text.data())
    coefficient = value;
  else
    coefficient.reset();
}

std::string Mk21Reader::ChooseInstrumentFromCoefficients() {
  if (!options_.mapProbeNames || file_.probeName.empty()) return {};
  const InstrumentChoice choice = ChooseInstrument(file_.probeName, file_.coefficients);
  // Without a matching code, the one from the probe-type lines or the default stands.
  if (choice.code) file_.ProbeType = *choice.code;
  return choice.warning;
}

// A two-digit year yy stands for 20yy.
int Mk21Reader::YearsSince1900(int year) const {
  // Unless the option decides, the size of the year does: 2007 gives 107, and so does 7.
  const bool fourDigits = options_.FourDigits.value_or(year >= 100);
  return fourDigits ? year - 1900 : year + 100;
}

}  // namespace xbt
