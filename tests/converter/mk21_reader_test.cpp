#include "converter/mk21_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace xbt {

bool operator==(const Mk21File& a, const Mk21File& b) {
  return a.year == b.year && a.mon == b.mon && a.day == b.day && a.hr == b.hr &&
         a.min == b.min && a.sec == b.sec && a.lat == b.lat && a.lon == b.lon &&
         a.ProbeType == b.ProbeType && a.inData == b.inData && a.bannerSeen == b.bannerSeen &&
         a.fileTemperatures == b.fileTemperatures;
}

template <typename T>
void PrintOptional(std::ostream& os, const char* name, const std::optional<T>& value) {
  os << name << '=';
  if (value) os << *value; else os << '-';
  os << ' ';
}

void PrintTo(const Mk21File& file, std::ostream* os) {
  PrintOptional(*os, "year", file.year);
  PrintOptional(*os, "mon", file.mon);
  PrintOptional(*os, "day", file.day);
  PrintOptional(*os, "hr", file.hr);
  PrintOptional(*os, "min", file.min);
  PrintOptional(*os, "sec", file.sec);
  PrintOptional(*os, "lat", file.lat);
  PrintOptional(*os, "lon", file.lon);
  *os << "ProbeType=" << file.ProbeType << " inData=" << file.inData
      << " bannerSeen=" << file.bannerSeen << " temperatures=[";
  for (const auto& t : file.fileTemperatures) {
    if (t) *os << *t << ' '; else *os << "- ";
  }
  *os << ']';
}

namespace {

struct Reading {
  Mk21File file;
  std::vector<std::string> log;
};

Reading Read(const std::vector<std::string>& lines, const RunOptions& options = {}) {
  Reading result;
  Mk21Reader reader(options, [&](const std::string& line) { result.log.push_back(line); });
  reader.BeginFile();
  for (const std::string& line : lines) reader.HandleLine(line);
  result.file = reader.File();
  return result;
}

RunOptions YearFormat(std::optional<bool> fourDigits) {
  RunOptions options;
  options.FourDigits = fourDigits;
  return options;
}

constexpr std::optional<bool> kYYYY = true;
constexpr std::optional<bool> kYY = false;
constexpr std::optional<bool> kPerLine = std::nullopt;

struct HeaderCase {
  const char* line;
  std::optional<bool> fourDigits;
  Mk21File expected;
};

// One header line each; everything not named stays absent.
const HeaderCase kHeaderCases[] = {
    // Dates: "%4d%2d%2d", the year as years since 1900.
    {"Launch Date            : 20070312", kYYYY, {.year = 107, .mon = 3, .day = 12}},
    {"Launch Date            : 2007 03 12", kYYYY, {.year = 107, .mon = 3, .day = 12}},
    {"Launch Date            : 07 03 12", kYY, {.year = 107, .mon = 3, .day = 12}},
    {"Launch Date            : 070312", kYY, {.year = 803, .mon = 12}},  // 0703, 12
    {"Launch Date            : 2007 03 12", kYY, {.year = 2107, .mon = 3, .day = 12}},
    {"Launch Date            :20070312", kYYYY, {.year = 107, .mon = 3, .day = 12}},
    {"Launch Date            : 2007031299", kYYYY, {.year = 107, .mon = 3, .day = 12}},
    {"Launch Date            : 12/03/2007", kYYYY, {.year = 12 - 1900}},
    {"Launch Date            : 12/03/2007", kYY, {.year = 112}},
    {"Launch Date            : March 12", kYYYY, {}},
    {"Launch Date            :", kYYYY, {}},
    // Without "-y" each date line decides: 100 or more is a four-digit year.
    {"Launch Date            : 20070312", kPerLine, {.year = 107, .mon = 3, .day = 12}},
    {"Launch Date            : 07 03 12", kPerLine, {.year = 107, .mon = 3, .day = 12}},
    {"Launch Date            : 99 12 31", kPerLine, {.year = 199, .mon = 12, .day = 31}},
    {"Launch Date            : 0099 1 2", kPerLine, {.year = 199, .mon = 1, .day = 2}},
    {"Launch Date            : 0100 1 2", kPerLine, {.year = 100 - 1900, .mon = 1, .day = 2}},
    {"Launch Date            : 070312", kPerLine, {.year = 703 - 1900, .mon = 12}},
    // Times: "%2d%2d%2d".
    {"Launch Time            : 143005", kYYYY, {.hr = 14, .min = 30, .sec = 5}},
    {"Launch Time            : 14 30 5", kYYYY, {.hr = 14, .min = 30, .sec = 5}},
    {"Launch Time            : 14:30:05", kYYYY, {.hr = 14}},
    {"Launch Time            :   0930", kYYYY, {.hr = 9, .min = 30}},
    // Positions: "%f" into a 32-bit float.
    {"Launch Latitude        : -33.51234", kYYYY, {.lat = -33.51234f}},
    {"Launch Longitude       : 151.2093", kYYYY, {.lon = 151.2093f}},
    {"Launch Latitude        :\t 60.25 N", kYYYY, {.lat = 60.25f}},
    {"Launch Latitude        : S 33.5", kYYYY, {}},
    // Labels are compared character for character, spaces included.
    {"Launch Date           : 20070312", kYYYY, {}},
    {"Launch Date             : 20070312", kYYYY, {}},
    {" Launch Date            : 20070312", kYYYY, {}},
    {"launch date            : 20070312", kYYYY, {}},
    {"Launch Time           : 143005", kYYYY, {}},
    {"Launch Latitude       : -33.5", kYYYY, {}},
    {"Launch Latitude         : -33.5", kYYYY, {}},
    {"Launch Longitude      : 151.2", kYYYY, {}},
    {"Launch Longitude        : 151.2", kYYYY, {}},
    {"Latitude      :  21 11.8374S", kYYYY, {}},
    // The banner and the data marker are prefixes.
    {"// OVRA MK21 Data File", kYYYY, {.bannerSeen = true}},
    {"// OVRA MK21 Data File, version 2.1", kYYYY, {.bannerSeen = true}},
    {" // OVRA MK21 Data File", kYYYY, {}},
    {"// OVRA MK21 data file", kYYYY, {}},
    {"// Data", kYYYY, {.inData = true}},
    {"// Data follow", kYYYY, {.inData = true}},
    {"//Data", kYYYY, {}},
    {"", kYYYY, {}},
};

TEST(Mk21Reader, HeaderLines) {
  for (const HeaderCase& c : kHeaderCases) {
    SCOPED_TRACE(c.line);
    const Reading reading = Read({c.line}, YearFormat(c.fourDigits));
    EXPECT_EQ(reading.file, c.expected);
    EXPECT_TRUE(reading.log.empty());
  }
}

TEST(Mk21Reader, LaterLineOfTheSameKindOverridesWhatItReads) {
  const Reading reading = Read({"Launch Date            : 2006 11 30",
                                "Launch Date            : 2007 03",
                                "Launch Date            : xx",  // reads nothing
                                "Launch Latitude        : 10.5",
                                "Launch Latitude        : -10.25",
                                "Launch Time            : 1200",
                                "Launch Time            : 13"},
                               YearFormat(kYYYY));
  // The year is converted once, for the year read from its own line.
  const Mk21File expected{.year = 107, .mon = 3, .day = 30, .hr = 13, .min = 0, .lat = -10.25f};
  EXPECT_EQ(reading.file, expected);
}

struct ProbeCase {
  std::vector<std::string> lines;
  int defaultProbe;
  int expectedProbe;
  std::vector<std::string> expectedLog;
};

const std::string kT5Line = "Probe Type             : T-5";

const ProbeCase kProbeCases[] = {
    {{"Probe Type             : Deep Blue"}, 0, 52, {}},
    {{"Probe Type             : T-7"}, 0, 42, {}},
    {{"Probe Type             : T-7 (Deep Blue spool)"}, 0, 52, {}},
    {{"Probe Type             : Sippican T-7"}, 41, 42, {}},
    {{"Serial / Probe Type             : T-7"}, 0, 42, {}},
    {{kT5Line}, 0, 0, {kT5Line}},
    {{kT5Line}, 52, 52, {kT5Line}},
    {{"Probe Type             : T-7", kT5Line}, 0, 42, {kT5Line}},
    {{kT5Line, "Probe Type             :"}, 0, 0, {kT5Line, "Probe Type             :"}},
    // The names count only after the first character of the line.
    {{"Deep Blue Probe Type             :"}, 0, 0, {"Deep Blue Probe Type             :"}},
    {{"T-7 Probe Type             :"}, 0, 0, {"T-7 Probe Type             :"}},
    // Not the label: ignored, no entry.
    {{"Probe Type            : T-5"}, 0, 0, {}},
    {{"Probe Type              : Deep Blue"}, 0, 0, {}},
    {{"Probe type             : T-5"}, 0, 0, {}},
    // After the data marker it is a sample line.
    {{"// Data", "Probe Type             : Deep Blue"}, 0, 0, {}},
    {{"// Data", kT5Line}, 0, 0, {}},
};

// For the xbt program a launch value read only in part, or not at all, is
// named with its line; the values are read as before. OVRAConverter reads
// them without a word.
TEST(Mk21Reader, LaunchValuesReadInPartAreNamed) {
  struct Case {
    const char* line;
    const char* warning;  // empty: read whole
  };
  const Case cases[] = {
      {"Launch Date            : 2024 03 21", ""},
      {"Launch Date            : 20240321  ", ""},
      {"Launch Date            : 2024 03 2\xb1",
       "line 2: launch date \"2024 03 2\\xB1\" read only in part: \"\\xB1\" left unread"},
      {"Launch Date            : 12/03/2007",
       "line 2: launch date \"12/03/2007\" read only in part: \"/03/2007\" left unread"},
      {"Launch Date            : March", "line 2: launch date \"March\" not read: no number"},
      {"Launch Time            : 143005", ""},
      {"Launch Time            : 14:30:05",
       "line 2: launch time \"14:30:05\" read only in part: \":30:05\" left unread"},
      {"Launch Latitude        : -33.51234", ""},
      {"Launch Longitude       : -3:.50471",
       "line 2: launch longitude \"-3:.50471\" read only in part: \":.50471\" left unread"},
      {"Launch Latitude        : 33 30.75S",
       "line 2: launch latitude \"33 30.75S\" read only in part: \" 30.75S\" left unread"},
      {"Launch Latitude        : N/A", "line 2: launch latitude \"N/A\" not read: no number"},
      {"Launch Latitude        :", ""},
  };
  RunOptions xbt;
  xbt.warnPartialValues = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Reading named = Read({"// OVRA MK21 Data File", c.line}, xbt);
    const Reading silent = Read({"// OVRA MK21 Data File", c.line});
    EXPECT_EQ(named.file, silent.file);
    EXPECT_TRUE(silent.file.warnings.empty());
    if (*c.warning == '\0') {
      EXPECT_TRUE(named.file.warnings.empty()) << named.file.warnings.front();
    } else {
      ASSERT_EQ(named.file.warnings.size(), 1u);
      EXPECT_EQ(named.file.warnings.front(), c.warning);
    }
  }
  // A value far too long is echoed cut short.
  const Reading long_ = Read({"Launch Latitude        : 1x" + std::string(1 << 20, 'y')}, xbt);
  ASSERT_EQ(long_.file.warnings.size(), 1u);
  EXPECT_LT(long_.file.warnings.front().size(), 200u);
  EXPECT_NE(long_.file.warnings.front().find("... (1048578 bytes)"), std::string::npos);
}

TEST(Mk21Reader, ProbeTypeLines) {
  for (const ProbeCase& c : kProbeCases) {
    SCOPED_TRACE(c.lines.back());
    RunOptions options;
    options.ProbeType = c.defaultProbe;
    const Reading reading = Read(c.lines, options);
    EXPECT_EQ(reading.file.ProbeType, c.expectedProbe);
    EXPECT_EQ(reading.log, c.expectedLog);
  }
}

using Temperatures = std::vector<std::optional<float>>;

struct SampleCase {
  std::vector<std::string> lines;  // after the data marker
  Temperatures expected;
};

const SampleCase kSampleCases[] = {
    {{"12.5 18.25"}, {18.25f}},
    {{"  12.5\t18.25\t1540.3"}, {18.25f}},
    {{"0.0 27.09", "0.6 27.35", "1.3 27.56"}, {27.09f, 27.35f, 27.56f}},
    {{"760.4 35.50", "761.0 -2.53"}, {35.5f, -2.53f}},
    // A line without a readable temperature repeats the file's previous one...
    {{"0.6 27.35", "12.5"}, {27.35f, 27.35f}},
    {{"0.6 27.35", ""}, {27.35f, 27.35f}},
    {{"0.6 27.35", "depth temperature"}, {27.35f, 27.35f}},
    {{"0.6 27.35", "// Data", "1.3 27.56"}, {27.35f, 27.35f, 27.56f}},
    {{"0.6 27.35", "x 19.0"}, {27.35f, 27.35f}},
    // ...and is a missing sample while the file has none.
    {{"12.5"}, {std::nullopt}},
    {{"", "", "0.6 27.35"}, {std::nullopt, std::nullopt, 27.35f}},
    {{}, {}},
};

TEST(Mk21Reader, SampleLines) {
  for (const SampleCase& c : kSampleCases) {
    std::vector<std::string> lines{"// Data"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    SCOPED_TRACE(lines.back());
    const Reading reading = Read(lines);
    EXPECT_TRUE(reading.file.inData);
    EXPECT_EQ(reading.file.fileTemperatures, c.expected);
  }
}

TEST(Mk21Reader, LaunchLinesAfterTheMarkerAreSamples) {
  const Reading reading = Read({"Launch Latitude        : 10.5", "// Data", "0.0 20.5",
                                "Launch Latitude        : -45.0",
                                "Launch Date            : 20070312",
                                "// OVRA MK21 Data File"},
                               YearFormat(kYYYY));
  const Mk21File expected{.lat = 10.5f,
                          .inData = true,
                          .fileTemperatures = {20.5f, 20.5f, 20.5f, 20.5f}};
  EXPECT_EQ(reading.file, expected);
}

TEST(Mk21Reader, NoDataMarkerGathersNoSamples) {
  const Reading reading = Read({"// OVRA MK21 Data File", "0.0 20.5", "0.6 20.4"});
  EXPECT_FALSE(reading.file.inData);
  EXPECT_TRUE(reading.file.bannerSeen);
  EXPECT_TRUE(reading.file.fileTemperatures.empty());
}

// Nothing of one file reaches the next: launch values, the probe code, the
// banner, the mode and the last temperature all start afresh.
TEST(Mk21Reader, EachFileStartsAfresh) {
  RunOptions options;
  options.FourDigits = true;
  options.ProbeType = 51;
  Mk21Reader reader(options, nullptr);
  reader.BeginFile();
  for (const char* line :
       {"// OVRA MK21 Data File", "Launch Date            : 20070312",
        "Launch Time            : 143005", "Launch Latitude        : -33.5",
        "Launch Longitude       : 151.25", "Probe Type             : Deep Blue", "// Data",
        "0.0 20.5"})
    reader.HandleLine(line);
  ASSERT_EQ(reader.File().ProbeType, 52);

  reader.BeginFile();
  for (const char* line : {"Launch Date            : 20070313", "// Data", "0.0", "0.6 19.5"})
    reader.HandleLine(line);
  const Mk21File expected{.year = 107,
                          .mon = 3,
                          .day = 13,
                          .ProbeType = 51,
                          .inData = true,
                          .fileTemperatures = {std::nullopt, 19.5f}};
  EXPECT_EQ(reader.File(), expected);
}

TEST(Mk21Reader, UnmappedProbeWithoutALogGoesOn) {
  Mk21Reader reader(RunOptions{}, nullptr);
  reader.BeginFile();
  reader.HandleLine(kT5Line);
  EXPECT_EQ(reader.File().ProbeType, 0);
}

TEST(Mk21Reader, StoresNoMoreSamplesThanARecordCarries) {
  for (const std::size_t lines : {kMaxSamples, kMaxSamples + 1}) {
    Mk21Reader reader(RunOptions{}, nullptr);
    reader.BeginFile();
    reader.HandleLine("// Data");
    for (std::size_t i = 0; i < lines; ++i) reader.HandleLine("1.5 20.25");
    EXPECT_EQ(reader.File().fileTemperatures.size(), kMaxSamples);
    EXPECT_EQ(reader.File().tooManySamples, lines > kMaxSamples) << lines;
  }
}

// With the probe names of real exports: the converter's own rule first
// (case-sensitive, anywhere after the first character), then the value after
// the label, trimmed, ignoring case; anything else is logged.
TEST(Mk21Reader, ProbeNamesOfRealExports) {
  RunOptions options;
  options.mapProbeNames = true;
  options.ProbeType = 7;
  const std::pair<const char*, int> cases[] = {
      {"T-4", 2},          {"T-5", 11},        {" t5 ", 11},       {"T-5_20", 11},
      {"T-6", 32},         {"T-7", 42},        {"T-10", 61},       {"t-11\t", 71},
      {"Fast Deep", 21},   {"DEEP BLUE", 52},  {"T-5 or T-7", 42}, {"T-5 20", 7},
      {"XBT-5", 7},        {"", 7},
  };
  for (const auto& [value, code] : cases) {
    const std::string line = std::string("Probe Type             :") + value;
    const Reading reading = Read({line}, options);
    EXPECT_EQ(reading.file.ProbeType, code) << value;
    EXPECT_EQ(reading.log.size(), code == 7 ? 1u : 0u) << value;
  }
  // The converter's own reading logs every name but its own two.
  EXPECT_EQ(Read({"Probe Type             : T-5"}).log.size(), 1u);
}

// A whole file handed over at once, as the converter hands over a read
// buffer, gathers what its lines handed over one at a time gather: sample
// lines of two layouts read in place, and the lines that are not read so.
TEST(Mk21Reader, AWholeTextGathersWhatItsLinesGather) {
  using namespace std::string_literals;
  const std::string text =
      "// OVRA MK21 Data File\r\nLaunch Date            : 20070312\r\n"
      "Launch Latitude        : -33.5\r\nProbe Type             : T-5\r\n// Data\r\n"
      "0.0\t18.07\r\n0.2\t12.56\r\n0.4\t-1.59\r\n0.5\t11.2e\r\n0.7\t\r\n"
      "1.0 2\0 3\r\n1.1 4\r5\n12.50  9.5\n12.60  9.6\n1.2\t11.13\r\n1.4 11.13"s;
  ASSERT_EQ(text.back(), '3');
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t lineFeed = text.find('\n', at);
    if (lineFeed == std::string::npos) lineFeed = text.size();
    std::string line = text.substr(at, lineFeed - at);
    if (lineFeed < text.size() && line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
    at = lineFeed + 1;
  }
  const Reading byLines = Read(lines);
  ASSERT_EQ(byLines.file.fileTemperatures.size(), 11u);

  Reading atOnce;
  Mk21Reader reader(RunOptions{}, [&](const std::string& line) { atOnce.log.push_back(line); });
  reader.BeginFile();
  std::string buffer = text;
  buffer.append(Mk21Reader::kLinePadding, '\0');
  char* const end = buffer.data() + text.size();
  char* const rest = reader.HandleLines(buffer.data(), end);
  EXPECT_EQ(std::string(rest, end), "1.4 11.13");
  reader.HandleLine(std::string(rest, end));
  EXPECT_EQ(reader.File(), byLines.file);
  EXPECT_EQ(atOnce.log, byLines.log);
}

}  // namespace
}  // namespace xbt
