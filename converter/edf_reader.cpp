#include "converter/edf_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "converter/echoed_text.h"
#include "converter/number_scan.h"
#include "converter/probe_names.h"
#include "descriptors/code_tables.h"

namespace xbt {

namespace {

constexpr std::string_view kOlderBanner = "// This is a MK21 EXPORT DATA FILE  (EDF)";
constexpr std::string_view kNewerBanner = "// MK21 EXPORT DATA FILE  (EDF)";
constexpr std::string_view kDataMarker = "// Data";
constexpr std::string_view kColumnLineStart = "Depth (";
constexpr std::string_view kDateLabel = "Date of Launch";
constexpr std::string_view kMemoSentence = "Here are the contents of the memo fields.";
constexpr std::string_view kSalinitySentence = "Sound velocity derived ";
constexpr std::string_view kAssumedSalinity = "with assumed salinity:";
constexpr std::string_view kProcessingSentence = "export file has";

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSamplesPerSecond = 10.0;
// Beyond this a time or a start cannot be a sample of a record.
constexpr double kLatestSample = 1e6;
// Rows a column makes room for at once, as many as a record's samples.
constexpr std::size_t kRowsReserved = 65536;
// A two-digit year below this is in the 2000s, otherwise in the 1900s.
constexpr int kCenturyPivot = 69;

// Space, tab, carriage return, form feed and vertical tab, as bits by their
// codes; a line feed as well for the ends of a cell.
constexpr std::uint64_t kBlanks = std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' |
                                  std::uint64_t{1} << '\r' | std::uint64_t{1} << '\f' |
                                  std::uint64_t{1} << '\v';
constexpr std::uint64_t kCellEnds = kBlanks | std::uint64_t{1} << '\n';

bool IsBlank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code <= ' ' && ((kBlanks >> code) & 1) != 0;
}

// A blank or a line feed.
bool EndsCell(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code <= ' ' && ((kCellEnds >> code) & 1) != 0;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The first non-empty line, trimmed.
std::string_view FirstLine(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = Trimmed(bytes.substr(0, end));
    if (!line.empty()) return line;
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return {};
}

// The lines of a text one after another, as SplitLines gives them.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : rest_(bytes) {}

  // The next line; false after the last.
  bool Next(TextLine& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    std::string_view text = rest_.substr(0, end);
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line = {text, ++number_};
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return true;
  }
  // The bytes after the last line given, and the number of that line.
  std::string_view Rest() const { return rest_; }
  int Number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

bool IsColumnLine(std::string_view line) { return line.starts_with(kColumnLineStart); }

// A column's name: the text before " (", trimmed ("Temperature (°C)").
std::string ColumnName(std::string_view text) {
  text = Trimmed(text);
  const std::size_t unit = text.find(" (");
  return std::string(Trimmed(text.substr(0, unit)));
}

// A plain decimal cell (ScanPlainDecimal) ending at a blank, a line feed or
// `end`; nullptr, `value` left as it is, for any other cell.
const char* ScanPlainCell(const char* p, const char* end, double& value) {
  double read = 0.0;
  const char* const stop = ScanPlainDecimal(p, end, read);
  if (stop == nullptr || (stop != end && !EndsCell(*stop))) return nullptr;
  value = read;
  return stop;
}

// The whole of `text` as a decimal number.
std::optional<double> Number(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// The whole of `text` as digits.
std::optional<int> Digits(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string IsoDate(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// Reads a header into the model; rows are read by ReadRows.
class HeaderReader {
 public:
  HeaderReader(EdfExport& file, DateOrder order) : file_(file), order_(order) {}

  // One header line; true when the data block starts after it (its column
  // names stored).
  bool Line(const TextLine& line);

 private:
  enum class Memo { kNone, kOpening, kInside, kSection };

  void Comment(const TextLine& line, std::string_view text);
  void Field(const TextLine& line, std::string_view label, std::string_view value, bool user,
             int valueColumn);
  void Date(std::string_view value, int line, int column);
  void Time(std::string_view value, int line, int column);
  std::optional<double> Position(std::string_view value, char positive, char negative,
                                 double limit, int line, int column);
  void Error(int line, int column, std::string message, Severity severity = Severity::kError) {
    file_.diagnostics.push_back({line, column, severity, std::move(message)});
  }

  EdfExport& file_;
  DateOrder order_;
  Memo memo_ = Memo::kNone;
};

bool HeaderReader::Line(const TextLine& line) {
  const std::string_view text = Trimmed(line.text);
  if (text.empty()) return false;
  if (text.starts_with("//")) {
    if (text == kDataMarker && file_.layout != EdfLayout::kOlder) return true;
    Comment(line, Trimmed(text.substr(2)));
    return false;
  }
  if (memo_ == Memo::kOpening || memo_ == Memo::kInside || memo_ == Memo::kSection) {
    if (memo_ == Memo::kOpening) memo_ = Memo::kInside;
    file_.memo.emplace_back(text);
    return false;
  }
  if (IsColumnLine(text)) {
    // "Depth (m) - Temperature (°C) - Sound Velocity (m/s)"
    std::string_view rest = text;
    for (;;) {
      const std::size_t dash = rest.find(" - ");
      file_.columnNames.push_back(ColumnName(rest.substr(0, dash)));
      if (dash == std::string_view::npos) break;
      rest.remove_prefix(dash + 3);
    }
    return true;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    Error(line.number, 1, "line kept as memo text: no label", Severity::kWarning);
    file_.memo.emplace_back(text);
    return false;
  }
  std::size_t valueAt = colon;
  while (valueAt < text.size() && text[valueAt] == ':') ++valueAt;
  const bool user = valueAt - colon > 1;
  const std::string_view value = Trimmed(text.substr(valueAt));
  const int valueColumn =
      static_cast<int>(value.empty() ? line.text.size() : value.data() - line.text.data()) + 1;
  Field(line, Trimmed(text.substr(0, colon)), value, user, valueColumn);
  return false;
}

void HeaderReader::Comment(const TextLine& line, std::string_view text) {
  if (memo_ == Memo::kOpening && text.empty()) return;
  if (memo_ == Memo::kInside || memo_ == Memo::kOpening || memo_ == Memo::kSection)
    memo_ = Memo::kNone;
  if (text == kMemoSentence) {
    memo_ = Memo::kOpening;
  } else if (text == "Memo" && file_.layout == EdfLayout::kNewer) {
    memo_ = Memo::kSection;
  } else if (text.starts_with(kSalinitySentence)) {
    const std::size_t at = text.find(kAssumedSalinity);
    file_.salinity = at == std::string_view::npos
                         ? std::string(text.substr(kSalinitySentence.size()))
                         : std::string(Trimmed(text.substr(at + kAssumedSalinity.size())));
  } else if (text.find(kProcessingSentence) != std::string_view::npos) {
    file_.postProcessing = std::string(text);
  }
  (void)line;
}

void HeaderReader::Field(const TextLine& line, std::string_view label, std::string_view value,
                         bool user, int column) {
  file_.fields.push_back({std::string(label), std::string(value), line.number, user});
  if (value.empty() || value == "NA") return;
  if (label == kDateLabel) {
    Date(value, line.number, column);
  } else if (label == "Time of Launch") {
    Time(value, line.number, column);
  } else if (label == "Latitude") {
    file_.latitude = Position(value, 'N', 'S', 90.0, line.number, column);
  } else if (label == "Longitude") {
    file_.longitude = Position(value, 'E', 'W', 180.0, line.number, column);
  } else if (label == "Sequence #" || label == "Sequence Number") {
    file_.sequence = value;
  } else if (label == "Serial #" || label == "Serial Number") {
    file_.serial = value;
  } else if (label == "Probe Type") {
    file_.probe = value;
    file_.probeLine = line.number;
  } else if (label == "Terminal Depth") {
    file_.terminalDepth = value;
  } else if (label.starts_with("Depth Coeff. ") && label.size() == 14 && label[13] >= '1' &&
             label[13] <= '4') {
    const std::optional<double> c = Number(value);
    if (!c) Error(line.number, column, "depth coefficient is not a number: " + EchoedText(value));
    file_.coefficients[label[13] - '1'] = c;
  } else if (label == "Salinity") {
    file_.salinity = value;
  } else if (label == "Operations") {
    file_.postProcessing = value;
  } else if (label == "MK21 Device") {
    file_.device = value;
  } else if (label == "Raw Data Filename") {
    file_.rawDataFile = value;
  } else if (label == "Ship" && user) {
    file_.shipName = value;
  } else if (label.starts_with("Field") && file_.layout != EdfLayout::kOlder) {
    const std::optional<int> n = Digits(label.substr(5));
    if (!n || *n < 1 || *n > 64) {
      Error(line.number, 1, "data field number out of 1..64: " + EchoedText(label));
      return;
    }
    const auto index = static_cast<std::size_t>(*n - 1);
    if (file_.columnNames.size() <= index) file_.columnNames.resize(index + 1);
    file_.columnNames[index] = ColumnName(value);
  }
}

// a/b/yyyy or a/b/yy: month first unless told otherwise or the first part is
// above 12; an ambiguous date is noted.
void HeaderReader::Date(std::string_view value, int line, int column) {
  std::optional<int> parts[3];
  std::string_view rest = value;
  for (int i = 0; i < 3; ++i) {
    const std::size_t slash = i < 2 ? rest.find('/') : rest.size();
    if (slash == std::string_view::npos) break;
    parts[i] = Digits(rest.substr(0, slash));
    rest.remove_prefix(i < 2 ? slash + 1 : slash);
  }
  if (!parts[0] || !parts[1] || !parts[2]) {
    Error(line, column, "launch date is not a/b/year: " + EchoedText(value));
    return;
  }
  const int a = *parts[0];
  const int b = *parts[1];
  int year = *parts[2];
  if (year < 100) year += year < kCenturyPivot ? 2000 : 1900;
  bool dayFirst = order_ == DateOrder::kDayFirst;
  if (order_ == DateOrder::kAuto) {
    dayFirst = a > 12;
    if (a <= 12 && b <= 12 && a != b)
      Error(line, column,
            "launch date " + EchoedText(value) + " is ambiguous: read month first as " +
                IsoDate(year, a, b) + ", day first it would be " + IsoDate(year, b, a),
            Severity::kNote);
  }
  const int month = dayFirst ? b : a;
  const int day = dayFirst ? a : b;
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 9999) {
    Error(line, column,
          "launch date out of range (" + std::string(dayFirst ? "day" : "month") +
              " first): " + EchoedText(value));
    return;
  }
  file_.year = year;
  file_.month = month;
  file_.day = day;
}

void HeaderReader::Time(std::string_view value, int line, int column) {
  std::optional<int> parts[3];
  std::string_view rest = value;
  int count = 0;
  for (; count < 3 && !rest.empty(); ++count) {
    const std::size_t colon = rest.find(':');
    parts[count] = Digits(rest.substr(0, colon));
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  if (count < 2 || !rest.empty() || !parts[0] || !parts[1] || (count == 3 && !parts[2]) ||
      *parts[0] > 23 || *parts[1] > 59 || parts[2].value_or(0) > 60) {
    Error(line, column, "launch time is not HH:MM:SS: " + EchoedText(value));
    return;
  }
  file_.hour = parts[0];
  file_.minute = parts[1];
  file_.second = parts[2].value_or(0);
}

// "DD MM.mmmmmH", "DD:MM.mmmH" or "DDH": degrees, minutes, hemisphere.
std::optional<double> HeaderReader::Position(std::string_view value, char positive,
                                             char negative, double limit, int line,
                                             int column) {
  auto fail = [&](const char* why) -> std::optional<double> {
    Error(line, column, std::string(positive == 'N' ? "latitude " : "longitude ") + why + ": " +
                            EchoedText(value));
    return std::nullopt;
  };
  const char hemisphere = static_cast<char>(value.back() & ~0x20);  // upper case
  if (hemisphere != positive && hemisphere != negative) return fail("has no hemisphere");
  const std::string_view numbers = Trimmed(value.substr(0, value.size() - 1));
  const std::size_t split = numbers.find_first_of(" \t:");
  const std::optional<int> degrees = Digits(numbers.substr(0, split));
  std::optional<double> minutes = 0.0;
  if (split != std::string_view::npos) {
    std::string_view rest = numbers.substr(split + 1);
    while (!rest.empty() && (IsBlank(rest.front()) || rest.front() == ':')) rest.remove_prefix(1);
    minutes = Number(rest);
    if (!rest.empty() && rest.front() == '-') minutes.reset();
  }
  if (!degrees || !minutes) return fail("is not degrees and minutes");
  if (*minutes >= 60.0) return fail("has 60 minutes or more");
  const double degreesValue = *degrees + *minutes / 60.0;
  if (degreesValue > limit) return fail("out of range");
  return hemisphere == negative ? -degreesValue : degreesValue;
}

// A cell of a row at `start` that is no plain decimal: the cell of a column
// that holds numbers is read as a number of another form or, failing that,
// is a diagnostic; text (the Frame column) and cells past the last column
// are passed over. Returns where the cell ends; its value goes to `value`.
[[gnu::noinline]] const char* ReadOtherCell(EdfExport& file, const char* line,
                                            const char* start, const char* end,
                                            std::size_t cell, bool numeric, int lineNumber,
                                            double& value) {
  const char* stop = start;
  while (stop != end && !EndsCell(*stop)) ++stop;
  if (!numeric) return stop;
  const std::string_view token(start, static_cast<std::size_t>(stop - start));
  if (const std::optional<double> number = Number(token)) {
    value = *number;
  } else {
    file.diagnostics.push_back({lineNumber, static_cast<int>(start - line) + 1, Severity::kError,
                                "not a number in column " + file.columnNames[cell] + ": " +
                                    EchoedText(token)});
  }
  return stop;
}

// A row of `cells` fields where the export has another number of columns:
// its missing cells are absent values, and the diagnostic names the column
// of the first field too many or of the end of the line.
[[gnu::noinline]] void MisshapenRow(EdfExport& file, const char* line, const char* lineEnd,
                                    const char* extra, std::size_t cells, int lineNumber) {
  const std::size_t width = file.columnNames.size();
  for (std::size_t missing = cells; missing < width; ++missing)
    file.columns[missing].push_back(kNaN);
  while (lineEnd != line && lineEnd[-1] == '\r') --lineEnd;
  const char* const at = cells > width ? extra : lineEnd;
  file.diagnostics.push_back({lineNumber, static_cast<int>(at - line) + 1, Severity::kError,
                              "row has " + std::to_string(cells) + " fields, not " +
                                  std::to_string(width)});
}

// The layout of a row read the long way whose every cell is a plain decimal
// (ScanPlainCell): each of its bytes up to and with the line feed either a
// digit or a fixed character (blank, sign, point), and where each cell's
// digits lie. A row of the same layout splits into the same cells with the
// same signs and points, so its cells are the same digits read as that row's
// were: one comparison of its bytes with the layout, then each cell's value
// from its known places, without looking at what kind each byte is.
class RowLayout {
 public:
  static constexpr std::size_t kMostBytes = 64;
  static constexpr std::size_t kMostCells = kMostBytes / 2;

  // The layout of the row at `line`, `length` bytes with its line feed, of
  // `cells` plain cells; false, leaving no layout, when it is longer than
  // kMostBytes or has more cells than kMostCells.
  bool Learn(const char* line, std::size_t length, std::size_t cells);

  // The row at `p` has the layout and lies whole before `end`.
  bool Fits(const char* p, const char* end) const {
    if (length_ == 0 || static_cast<std::size_t>(end - p) < words_ * 8) return false;
    constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
    std::uint64_t wrong = 0;
    for (std::size_t k = 0; k < words_; ++k) {
      std::uint64_t word;
      std::memcpy(&word, p + 8 * k, 8);
      // A digit byte becomes 0..9, which the sum leaves below 0x80; it carries
      // into the next byte only from a byte that is itself no digit.
      const std::uint64_t digits = word ^ (0x30 * kEveryByte);
      wrong |= (word ^ fixedBytes_[k]) & fixedMask_[k];
      wrong |= ((digits + 0x76 * kEveryByte) | digits) & digitMask_[k];
    }
    return wrong == 0;
  }

  // Appends the cells of the row at `p`, which Fits, to the columns; returns
  // where the next row begins.
  const char* Read(const char* p, std::vector<double>* columns) const {
    const std::uint8_t* place = places_;
    for (std::size_t c = 0; c < cells_; ++c) {
      const Cell& cell = cell_[c];
      std::uint64_t digits = 0;
      for (const std::uint8_t* last = place + cell.digits; place != last; ++place)
        digits = digits * 10 + static_cast<unsigned>(static_cast<unsigned char>(p[*place]) - '0');
      const double magnitude = static_cast<double>(digits) / kPowers[cell.decimals];
      columns[c].push_back(cell.negative ? -magnitude : magnitude);
    }
    return p + length_;
  }

 private:
  // 10^k, as ScanPlainDecimal divides by them.
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  struct Cell {
    std::uint8_t digits;    // how many, their places next in places_
    std::uint8_t decimals;  // of them after the point
    bool negative;
  };

  std::uint64_t fixedBytes_[kMostBytes / 8] = {};  // the fixed characters, 0 elsewhere
  std::uint64_t fixedMask_[kMostBytes / 8] = {};   // 0xFF under each fixed character
  std::uint64_t digitMask_[kMostBytes / 8] = {};   // 0x80 under each digit
  std::size_t length_ = 0;  // 0: no layout
  std::size_t words_ = 0;   // the words the comparison reads
  std::size_t cells_ = 0;
  Cell cell_[kMostCells] = {};
  std::uint8_t places_[kMostBytes] = {};  // each digit's place in the row, cell by cell
};

bool RowLayout::Learn(const char* line, std::size_t length, std::size_t cells) {
  length_ = 0;
  if (length > kMostBytes || cells > kMostCells || cells == 0) return false;
  unsigned char fixed[kMostBytes] = {};
  unsigned char fixedMask[kMostBytes] = {};
  unsigned char digitMask[kMostBytes] = {};
  std::size_t places = 0;
  std::size_t cell = 0;
  for (std::size_t i = 0; i < length;) {
    if (IsBlank(line[i]) || line[i] == '\n') {
      fixed[i] = static_cast<unsigned char>(line[i]);
      fixedMask[i++] = 0xFF;
      continue;
    }
    // A plain decimal: [-]digits[.digits], as ScanPlainCell took it.
    Cell& read = cell_[cell++];
    read = {0, 0, line[i] == '-'};
    bool point = false;
    for (; i < length && !EndsCell(line[i]); ++i) {
      if (line[i] == '-' || line[i] == '.') {
        point = point || line[i] == '.';
        fixed[i] = static_cast<unsigned char>(line[i]);
        fixedMask[i] = 0xFF;
      } else {
        digitMask[i] = 0x80;
        places_[places++] = static_cast<std::uint8_t>(i);
        ++read.digits;
        if (point) ++read.decimals;
      }
    }
  }
  if (cell != cells) return false;
  words_ = (length + 7) / 8;
  std::memcpy(fixedBytes_, fixed, sizeof fixed);
  std::memcpy(fixedMask_, fixedMask, sizeof fixedMask);
  std::memcpy(digitMask_, digitMask, sizeof digitMask);
  cells_ = cells;
  length_ = length;
  return true;
}

// The rows after the column line or data marker: `rows` holds the lines
// after it, the first of them numbered `lineNumber`. One pass over the bytes
// splits the lines as SplitLines does and the cells as the blanks do; a row
// of the layout of the row before it is read by that layout.
void ReadRows(EdfExport& file, std::string_view rows, int lineNumber) {
  const std::size_t width = file.columnNames.size();
  file.columns.assign(width, {});
  const int frame = file.Column("Frame");
  std::vector<double>* const columns = file.columns.data();
  const char* p = rows.data();
  const char* const end = p + rows.size();
  bool reserved = false;
  RowLayout layout;
  for (; p != end; ++lineNumber) {
    if (layout.Fits(p, end)) {
      file.rowLines.push_back(lineNumber);
      p = layout.Read(p, columns);
      continue;
    }
    const char* const line = p;
    const char* extra = nullptr;  // the first field past the last column
    std::size_t cell = 0;
    bool plain = true;  // every cell so far a plain decimal of a column of numbers
    for (;;) {
      while (p != end && IsBlank(*p)) ++p;
      if (p == end || *p == '\n') break;
      const bool numeric = cell < width && static_cast<int>(cell) != frame;
      // The value of a plain cell stays in a register: only a cell of
      // another form hands its value's place to the reading out of line.
      double value = kNaN;
      const char* stop = numeric ? ScanPlainCell(p, end, value) : nullptr;
      if (stop == nullptr) {
        plain = false;
        double other = kNaN;
        stop = ReadOtherCell(file, line, p, end, cell, numeric, lineNumber, other);
        value = other;
      }
      if (cell < width) {
        if (cell == 0) file.rowLines.push_back(lineNumber);
        columns[cell].push_back(value);
      } else if (extra == nullptr) {
        extra = p;
      }
      ++cell;
      p = stop;
    }
    const char* const lineEnd = p;
    if (p != end) ++p;  // past the line feed
    if (cell == 0) continue;  // an empty line
    if (!reserved && width > 0) {
      // Room for as many rows as the first one's length fits into the bytes
      // (later rows hold deeper, longer numbers), up to the samples of a
      // record; more rows than that grow the columns as they come.
      const std::size_t expected =
          std::min(rows.size() / static_cast<std::size_t>(p - line) + 1, kRowsReserved);
      for (std::size_t i = 0; i < width; ++i) columns[i].reserve(expected);
      file.rowLines.reserve(expected);
      reserved = true;
    }
    if (cell != width) {
      MisshapenRow(file, line, lineEnd, extra, cell, lineNumber);
    } else if (plain && lineEnd != end) {
      // A whole row of plain cells, ended by its line feed.
      layout.Learn(line, static_cast<std::size_t>(p - line), cell);
    }
  }
}

// Depth after t seconds through the file's coefficients, or the table's for
// its probe where the file gives none.
struct FallRate {
  double a = 0.0;
  double b = 0.0;
};

FallRate FallRateOf(const EdfExport& file) {
  FallRate rate;
  if (file.coefficients[1] && file.coefficients[2]) {
    rate.a = *file.coefficients[1];
    rate.b = *file.coefficients[2];
    return rate;
  }
  const std::optional<double> none[4] = {};
  const InstrumentChoice choice = ChooseInstrument(file.probe, none);
  if (choice.code) {
    static const FXY22067 kInstruments;
    const InstrumentType row = kInstruments.FindInstrument(*choice.code);
    rate.a = row.fallRateA;
    rate.b = row.fallRateB * 0.001;
  }
  return rate;
}

// Time in seconds when the probe reaches `depth`: the root of b t^2 + a t = z
// nearer z / a.
double TimeAtDepth(const FallRate& rate, double depth) {
  if (rate.b == 0.0) return depth / rate.a;
  const double root = std::sqrt(rate.a * rate.a + 4.0 * rate.b * depth);
  return (-rate.a + root) / (2.0 * rate.b);
}

// std::llround of a count of samples from 0 to the samples of kLatestSample
// seconds, without the library's call: its whole part and fraction are exact.
std::int64_t NearestSample(double samples) {
  const auto whole = static_cast<std::int64_t>(samples);
  return whole + (samples - static_cast<double>(whole) >= 0.5 ? 1 : 0);
}

// Every row's sample: the Time column's tenths of a second, or the first
// depth's time and one sample a row after it.
void PlaceRows(EdfExport& file) {
  const std::size_t rows = file.rowLines.size();
  file.rowSamples.assign(rows, 0);
  if (rows == 0) return;
  const int time = file.Column("Time");
  if (time >= 0) {
    std::int64_t previous = -1;
    for (std::size_t i = 0; i < rows; ++i) {
      const double t = file.columns[static_cast<std::size_t>(time)][i];
      std::int64_t k = previous + 1;
      if (t >= 0.0 && t < kLatestSample) {
        const std::int64_t at = NearestSample(t * kSamplesPerSecond);
        if (at > previous)
          k = at;
        else
          file.diagnostics.push_back({file.rowLines[i], 1, Severity::kError,
                                      "time does not increase; taken as the next sample"});
      }
      file.rowSamples[i] = static_cast<std::int32_t>(std::min<std::int64_t>(k, INT32_MAX));
      previous = k;
    }
    return;
  }
  std::int64_t start = 0;
  const int depth = file.Column("Depth");
  const FallRate rate = FallRateOf(file);
  if (depth >= 0 && rate.a > 0.0) {
    const std::vector<double>& depths = file.columns[static_cast<std::size_t>(depth)];
    for (std::size_t i = 0; i < rows; ++i) {
      if (!std::isfinite(depths[i])) continue;
      const double t = TimeAtDepth(rate, depths[i]);
      if (t >= 0.0 && t < kLatestSample)
        start = std::max<std::int64_t>(
            0, NearestSample(t * kSamplesPerSecond) - static_cast<std::int64_t>(i));
      break;
    }
  }
  for (std::size_t i = 0; i < rows; ++i)
    file.rowSamples[i] = static_cast<std::int32_t>(
        std::min<std::int64_t>(start + static_cast<std::int64_t>(i), INT32_MAX));
}

}  // namespace

int EdfExport::Column(std::string_view name) const {
  for (std::size_t i = 0; i < columnNames.size(); ++i)
    if (columnNames[i] == name) return static_cast<int>(i);
  return -1;
}

std::vector<TextLine> SplitLines(std::string_view bytes) {
  std::vector<TextLine> lines;
  LineReader reader(bytes);
  for (TextLine line; reader.Next(line);) lines.push_back(line);
  return lines;
}

EdfLayout DetectEdfLayout(std::string_view bytes) {
  const std::string_view first = FirstLine(bytes);
  if (first == kOlderBanner) return EdfLayout::kOlder;
  if (first == kNewerBanner) return EdfLayout::kNewer;
  bool launchDate = false;
  LineReader reader(bytes);
  for (TextLine line; reader.Next(line);) {
    const std::string_view text = Trimmed(line.text);
    if (text.starts_with(kDateLabel)) launchDate = true;
    if (IsColumnLine(text) || text == kDataMarker) return launchDate ? EdfLayout::kOther : EdfLayout::kNone;
  }
  return EdfLayout::kNone;
}

EdfExport ReadEdf(std::string_view bytes, DateOrder order) {
  EdfExport file;
  const std::string_view first = FirstLine(bytes);
  file.layout = first == kOlderBanner   ? EdfLayout::kOlder
                : first == kNewerBanner ? EdfLayout::kNewer
                                        : EdfLayout::kOther;
  HeaderReader header(file, order);
  LineReader reader(bytes);
  for (TextLine line; reader.Next(line);) {
    if (const std::size_t nul = line.text.find('\0'); nul != std::string_view::npos)
      file.diagnostics.push_back(
          {line.number, static_cast<int>(nul) + 1, Severity::kError, "NUL byte in the line"});
    if (header.Line(line)) {
      file.dataBlock = true;
      break;
    }
  }
  if (!file.dataBlock) {
    file.diagnostics.push_back({0, 0, Severity::kError, "no data block (no column line or // Data)"});
    return file;
  }
  for (std::size_t i = 0; i < file.columnNames.size(); ++i)
    if (file.columnNames[i].empty())
      file.diagnostics.push_back({0, 0, Severity::kError,
                                  "data field " + std::to_string(i + 1) + " has no name"});
  ReadRows(file, reader.Rest(), reader.Number() + 1);
  PlaceRows(file);
  return file;
}

std::string NotAnXbtDrop(const EdfExport& file) {
  std::string_view probe = file.probe;
  auto startsWith = [&](std::string_view kind) {
    if (probe.size() < kind.size()) return false;
    for (std::size_t i = 0; i < kind.size(); ++i)
      if ((probe[i] & ~0x20) != kind[i]) return false;
    return true;
  };
  if (startsWith("XCTD") || startsWith("XSV") || file.Column("Conductivity") >= 0)
    return "not an XBT drop: probe " + (probe.empty() ? std::string("without name") : file.probe);
  if (file.dataBlock && file.Column("Temperature") < 0)
    return "not an XBT drop: no temperature column" +
           (probe.empty() ? std::string() : " (probe " + file.probe + ")");
  return {};
}

}  // namespace xbt
