#include "converter/edf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "converter/conversion.h"
#include "converter/mk21_reader.h"
#include "converter/probe_names.h"
#include "converter/report_stage.h"
#include "reports/xbt_report.h"
#include "tests/test_files.h"

namespace xbt {
namespace {

std::string FileText(const std::string& relative) {
  std::ifstream in(testing::FixturePath(relative), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Fixture(const std::string& name) { return FileText("converter/edf/" + name); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "the fixture has no " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string Cell(double value) {
  if (std::isnan(value)) return "NaN";
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

template <typename T>
std::string Maybe(const std::optional<T>& value, const char* format) {
  if (!value) return "none";
  char text[48];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

// Everything the reader found, one line, for tables of expected readings.
std::string Reading(const EdfExport& file) {
  std::string text;
  text += "date " + Maybe(file.year, "%d") + "-" + Maybe(file.month, "%02d") + "-" +
          Maybe(file.day, "%02d");
  text += " time " + Maybe(file.hour, "%02d") + ":" + Maybe(file.minute, "%02d") + ":" +
          Maybe(file.second, "%02d");
  text += "; lat " + Maybe(file.latitude, "%.7f") + " lon " + Maybe(file.longitude, "%.7f");
  text += "; probe " + file.probe + " " + Maybe(file.coefficients[1], "%g") + " " +
          Maybe(file.coefficients[2], "%g");
  text += "; seq " + file.sequence + " serial " + file.serial + " ship " + file.shipName;
  text += "; salinity " + file.salinity + "; processing " + file.postProcessing;
  text += "; device " + file.device + "; memo";
  for (const std::string& line : file.memo) text += " [" + line + "]";
  text += "; columns";
  for (const std::string& name : file.columnNames) text += " [" + name + "]";
  text += "; samples";
  const int temperature = file.Column("Temperature");
  for (std::size_t i = 0; i < file.rowSamples.size(); ++i)
    text += " " + std::to_string(file.rowSamples[i]) + "=" +
            (temperature < 0 ? "?" : Cell(file.columns[temperature][i]));
  text += "; diagnostics";
  if (file.diagnostics.empty()) text += " none";
  for (const EdfDiagnostic& d : file.diagnostics)
    text += " [" + std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
            (d.severity == Severity::kNote      ? "note"
             : d.severity == Severity::kWarning ? "warning"
                                                : "error") +
            " " + d.message + "]";
  return text;
}

TEST(EdfReader, ReadsTheOlderLayoutWhole) {
  const EdfExport file = ReadEdf(Fixture("older_t7.edf"));
  EXPECT_EQ(file.layout, EdfLayout::kOlder);
  EXPECT_EQ(Reading(file),
            "date 2017-07-14 time 19:24:33; lat 22.9937418 lon -144.7850000; probe T-7 6.691 "
            "-0.00225; seq 40 serial 00000000 ship NOAAS TEST SHIP; salinity 35.00 ppt; "
            "processing This XBT export file has not been noise reduced or averaged.; device ; "
            "memo [Line one of the memo]; columns [Depth] [Temperature] [Sound Velocity]; "
            "samples 0=20.1 1=20.2 2=20.3 3=20.4 4=-2.53; diagnostics none");
  // User fields stay in order among the labelled lines, Latin-1 bytes as written.
  ASSERT_GE(file.fields.size(), 8u);
  EXPECT_EQ(file.fields[6].label, "Ship");
  EXPECT_TRUE(file.fields[6].user);
  EXPECT_EQ(file.fields[7].label, "T\xB0surf_(dd.d)");
  EXPECT_EQ(file.fields[7].value, "14.0");
}

TEST(EdfReader, ReadsTheNewerLayoutWhole) {
  const EdfExport file = ReadEdf(Fixture("newer_t5.edf"));
  EXPECT_EQ(file.layout, EdfLayout::kNewer);
  EXPECT_EQ(Reading(file),
            "date 2023-01-17 time 21:54:24; lat 33.5125243 lon -118.7976725; probe T-5 6.828 "
            "-0.00182; seq 4 serial 00397846 ship ; salinity 33.00 ppt; processing None; "
            "device MK21/USB DAQ; memo [Cruise: 2023 Patch]; columns [Time] [Resistance] "
            "[Depth] [Temperature] [Sound Velocity]; samples 0=15.38 1=14.91 2=-99 3=35.5; "
            "diagnostics none");
}

// One line of a fixture changed, and what the reading must then hold.
struct Mutation {
  const char* name;
  const char* fixture;
  std::string from;
  std::string to;
  std::string expected;  // a part of Reading()
};

const Mutation kMutations[] = {
    {"label padding", "older_t7.edf", "Date of Launch:  07/14/2017",
     "Date of Launch       :07/14/2017", "date 2017-07-14 time"},
    {"one space after the colon", "older_t7.edf", "Probe Type       :  T-7",
     "Probe Type : T-7", "probe T-7 6.691"},
    {"double-colon field", "older_t7.edf", "Ship::  NOAAS TEST SHIP", "Ship::OTHER SHIP",
     "ship OTHER SHIP;"},
    {"empty latitude", "older_t7.edf", "Latitude      :  22 59.62451N", "Latitude      :",
     "lat none lon -144.7850000"},
    {"minutes not zero-padded", "older_t7.edf", "22 59.62451N", "43 3.61182S",
     "lat -43.0601970"},
    {"colon between degrees and minutes", "older_t7.edf", "144 47.100W", "144:47.100E",
     "lon 144.7850000"},
    {"no hemisphere", "older_t7.edf", "22 59.62451N", "22 59.62451",
     "[6:18 error latitude has no hemisphere: 22 59.62451]"},
    {"minutes out of range", "older_t7.edf", "22 59.62451N", "22 60.5N",
     "[6:18 error latitude has 60 minutes or more: 22 60.5N]"},
    {"day first", "older_t7.edf", "07/14/2017", "28/04/2020", "date 2020-04-28"},
    {"ambiguous date", "older_t7.edf", "07/14/2017", "12/04/2011",
     "date 2011-12-04 time 19:24:33; lat 22.9937418 lon -144.7850000; probe T-7 6.691 -0.00225; "
     "seq 40 serial 00000000 ship NOAAS TEST SHIP; salinity 35.00 ppt; processing This XBT "
     "export file has not been noise reduced or averaged.; device ; memo [Line one of the memo]; "
     "columns [Depth] [Temperature] [Sound Velocity]; samples 0=20.1 1=20.2 2=20.3 3=20.4 "
     "4=-2.53; diagnostics [3:18 note launch date 12/04/2011 is ambiguous: read month first as "
     "2011-12-04, day first it would be 2011-04-12]"},
    {"two-digit year", "older_t7.edf", "07/14/2017", "07/14/17", "date 2017-07-14"},
    // Two-digit years below 69 are in the 2000s, the others in the 1900s.
    {"two-digit year 68", "older_t7.edf", "07/14/2017", "07/14/68", "date 2068-07-14"},
    {"two-digit year 69", "older_t7.edf", "07/14/2017", "07/14/69", "date 1969-07-14"},
    {"impossible date", "older_t7.edf", "07/14/2017", "13/13/2017",
     "date none-none-none time 19:24:33"},
    {"bad time", "older_t7.edf", "19:24:33", "19h24",
     "[4:18 error launch time is not HH:MM:SS: 19h24]"},
    {"unreadable seconds", "older_t7.edf", "19:24:33", "19:24:3x",
     "time none:none:none; lat 22.9937418 lon -144.7850000; probe T-7 6.691 -0.00225"},
    {"unreadable seconds, said", "older_t7.edf", "19:24:33", "19:24:3x",
     "[4:18 error launch time is not HH:MM:SS: 19:24:3x]"},
    {"negative minutes", "older_t7.edf", "22 59.62451N", "22 -5.5N",
     "lat none lon -144.7850000; probe T-7 6.691 -0.00225; seq 40"},
    {"negative minutes, said", "older_t7.edf", "22 59.62451N", "22 -5.5N",
     "[6:18 error latitude is not degrees and minutes: 22 -5.5N]"},
    {"exactly 60 minutes", "older_t7.edf", "144 47.100W", "144 60.000W",
     "[7:18 error longitude has 60 minutes or more: 144 60.000W]"},
    {"UTF-8 degree sign", "older_t7.edf", "Temperature (\xB0"
                                          "C)",
     "Temperature (\xC2\xB0"
     "C)",
     "columns [Depth] [Temperature] [Sound Velocity]; samples 0=20.1"},
    {"short row", "older_t7.edf", "1.3\t20.30\t1520.30", "1.3\t20.30",
     "samples 0=20.1 1=20.2 2=20.3 3=20.4 4=-2.53; diagnostics [38:10 error row has 2 fields, "
     "not 3]"},
    {"long row", "older_t7.edf", "1.3\t20.30\t1520.30", "1.3\t20.30\t1520.30\t7",
     "[38:19 error row has 4 fields, not 3]"},
    {"non-numeric cell", "older_t7.edf", "2.0\t20.40", "2.0\t2O.40",
     "3=NaN 4=-2.53; diagnostics [39:5 error not a number in column Temperature: 2O.40]"},
    {"-99 temperature", "older_t7.edf", "0.7\t20.20", "0.7\t-99", "samples 0=20.1 1=-99 2=20.3"},
    {"late start", "older_t7.edf", "0.0\t20.10\t1520.10\n", "",
     "samples 1=20.2 2=20.3 3=20.4 4=-2.53; diagnostics none"},
    {"spaces between cells", "older_t7.edf", "0.7\t20.20\t1520.20", "   0.7    20.20  1520.20",
     "samples 0=20.1 1=20.2 2=20.3"},
    {"no column line", "older_t7.edf", "Depth (m) - Temperature", "Depths - Temperature",
     "samples; diagnostics [35:1 warning line kept as memo text: no label]"},
    {"a line without a label", "older_t7.edf", "Display Units    :  Metric", "Metric",
     "[29:1 warning line kept as memo text: no label]"},
    {"memo line with a colon", "newer_t5.edf", "Cruise: 2023 Patch", "Leg: 2",
     "memo [Leg: 2]; columns"},
    {"late start, timed", "newer_t5.edf", "0.0\t7718.602\t0.00\t15.38\t-99\n", "",
     "samples 1=14.91 2=-99 3=35.5; diagnostics none"},
    {"time going back", "newer_t5.edf", "0.3\t7956.602", "0.1\t7956.602",
     "samples 0=15.38 1=14.91 2=-99 3=35.5; diagnostics [41:1 error time does not increase; "
     "taken as the next sample]"},
    // A repeated Time value: the second row takes the next sample, never the
    // first one's.
    {"time repeated", "newer_t5.edf", "0.3\t7956.602", "0.2\t7956.602",
     "samples 0=15.38 1=14.91 2=-99 3=35.5; diagnostics [41:1 error time does not increase; "
     "taken as the next sample]"},
    // A cell of any length is echoed readable and cut short.
    {"long cell", "older_t7.edf", "2.0\t20.40", "2.0\t2O" + std::string(1 << 20, '\xb0'),
     "[39:5 error not a number in column Temperature: 2O\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0"
     "\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0"
     "\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0"
     "\\xB0\\xB0\\xB0\\xB0\\xB0\\xB0... (1048578 bytes)]"},
    {"field numbered past nine", "newer_t5.edf", "Field5            :  Sound Velocity (m/s)",
     "Field10 : Sound Velocity (m/s)", "[Temperature] [] [] [] [] [] [Sound Velocity]; samples 0=15.38 1=14.91 2=-99 3=35.5; "
     "diagnostics [0:0 error data field 5 has no name]"},
    {"no data marker", "newer_t5.edf", "// Data\n", "",
     "samples; diagnostics [37:1 warning line kept as memo text: no label]"},
    {"NA value", "newer_t5.edf", "Latitude         :  33 30.75146N", "Latitude         :  NA",
     "lat none lon"},
};

// Oddities that take more than one line to make.
TEST(EdfReader, ExportsOfSeveralOddities) {
  // A Frame column of text cells: passed over, no diagnostic, the other
  // columns read.
  const EdfExport framed = ReadEdf(Replaced(
      Replaced(Fixture("newer_t5.edf"), "Resistance (ohms)", "Frame"), "7889.303", "F0x1A"));
  ASSERT_EQ(framed.Column("Frame"), 1);
  EXPECT_NE(Reading(framed).find("samples 0=15.38 1=14.91 2=-99 3=35.5; diagnostics none"),
            std::string::npos)
      << Reading(framed);

  // No coefficient lines and a late start: the rows are placed by the
  // table's fall rate of the probe (T-7, code 42: 6.691 m/s and b -2.25 in
  // thousandths), the first at 50.0 m at 7.51 s, sample 75.
  std::string late = Fixture("older_t7.edf");
  for (const char* line : {"Depth Coeff. 2   :  6.691\n", "Depth Coeff. 3   :  -0.00225\n"})
    late = Replaced(late, line, "");
  late = Replaced(late, "0.0\t20.10", "50.0\t20.10");
  const EdfExport placed = ReadEdf(late);
  EXPECT_FALSE(placed.coefficients[1]);
  EXPECT_NE(Reading(placed).find("samples 75=20.1 76=20.2 77=20.3 78=20.4 79=-2.53"),
            std::string::npos)
      << Reading(placed);
}

TEST(EdfReader, OneLineMutations) {
  for (const Mutation& m : kMutations) {
    const EdfExport file = ReadEdf(Replaced(Fixture(m.fixture), m.from, m.to));
    const std::string reading = Reading(file);
    EXPECT_NE(reading.find(m.expected), std::string::npos)
        << m.name << "\n  reading:  " << reading << "\n  expected: " << m.expected;
  }
}

TEST(EdfReader, WithoutADataBlockNothingIsTakenForRows) {
  const EdfExport older =
      ReadEdf(Replaced(Fixture("older_t7.edf"), "Depth (m) - Temperature", "Depths - Temperature"));
  const EdfExport newer = ReadEdf(Replaced(Fixture("newer_t5.edf"), "// Data\n", ""));
  for (const EdfExport* file : {&older, &newer}) {
    EXPECT_FALSE(file->dataBlock);
    EXPECT_TRUE(file->rowSamples.empty());
    ASSERT_FALSE(file->diagnostics.empty());
    EXPECT_EQ(file->diagnostics.back().message, "no data block (no column line or // Data)");
  }
}

TEST(EdfReader, LineEndsAndTrailingBlankLinesReadAlike) {
  for (const char* name : {"older_t7.edf", "newer_t5.edf"}) {
    const std::string lf = Fixture(name);
    const std::string expected = Reading(ReadEdf(lf));
    std::string crlf;
    std::string crcrlf;
    for (char c : lf) {
      if (c == '\n') {
        crlf += "\r";
        crcrlf += "\r\r";
      }
      crlf += c;
      crcrlf += c;
    }
    EXPECT_EQ(Reading(ReadEdf(crlf)), expected) << name;
    EXPECT_EQ(Reading(ReadEdf(crcrlf)), expected) << name;
    EXPECT_EQ(Reading(ReadEdf(lf + "\n\n")), expected) << name;
    std::string unended = lf;
    unended.pop_back();
    EXPECT_EQ(Reading(ReadEdf(unended)), expected) << name;
  }
}

// Cells are read as std::from_chars reads them, to the last bit, whether
// they take the quick path for plain decimals or not.
TEST(EdfReader, CellsReadAsFromCharsReadsThem) {
  std::string text = Fixture("older_t7.edf");
  text.erase(text.find("0.0\t20.10"));
  std::vector<std::string> cells;
  std::uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  };
  const char* awkward[] = {"-0.00", "5.", ".5", "1e3", "0000000000000001.5",
                           "123456789012345", "1234567890123456", "0.1234567890123456",
                           "9007199254740993", "-99"};
  for (const char* cell : awkward) cells.push_back(cell);
  while (cells.size() < 30000) {
    const int digits = 1 + static_cast<int>(next() % 17);
    std::string cell = next() % 3 == 0 ? "-" : "";
    const int point = static_cast<int>(next() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) cell += '.';
      cell += static_cast<char>('0' + next() % 10);
    }
    cells.push_back(cell);
  }
  for (std::size_t i = 0; i + 2 < cells.size(); i += 3)
    text += cells[i] + "\t" + cells[i + 1] + " " + cells[i + 2] + "\r\n";
  const EdfExport file = ReadEdf(text);
  ASSERT_TRUE(file.diagnostics.empty()) << file.diagnostics[0].message;
  for (std::size_t i = 0; i + 2 < cells.size(); ++i) {
    double expected = 0.0;
    std::from_chars(cells[i].data(), cells[i].data() + cells[i].size(), expected);
    const double got = file.columns[i % 3][i / 3];
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << cells[i] << " read as " << got;
  }
}

// A row of the layout of the row before it is read by that layout; every
// row reads as it reads alone, after the same header, whatever rows come
// before it: the same cells to the last bit and the same diagnostics. The
// rows follow a few layouts, with random digits, and some break their
// layout by one byte (a letter, a sign, a blank, a point moved, a field too
// many or too few), so that rows of a layout and rows that only look like
// it follow each other.
TEST(EdfReader, RowsReadAsEachReadsAlone) {
  std::string header = Fixture("older_t7.edf");
  header.erase(header.find("0.0\t20.10"));
  header = Replaced(header, "Sound Velocity (m/s)",
                    "Sound Velocity (m/s) - Resistance (ohms) - Time2 (s)");
  const int headerLines = static_cast<int>(std::count(header.begin(), header.end(), '\n'));
  std::uint64_t state = 99;
  auto next = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  // Layouts: '9' a digit, every other byte as it stands.
  const char* layouts[] = {
      "9.9\t99.99\t9999.99\t9999.999\t9.9\n",
      "99.9\t-9.99\t9999.99\t99999.999\t99.9\r\n",
      "  999.99  9.9999  9999.9  9  0.5\n",
      "9\t9\t9\t9\t9\n",
      // Longer than a layout holds: always read the long way.
      "99999.999999999\t99999.999999999\t99999.999999999\t99999.999999999\t9.9\n",
  };
  std::vector<std::string> rows;
  for (int i = 0; i < 4000; ++i) {
    const char* layout = layouts[next(100) < 90 ? i / 400 % 4 : next(5)];
    std::string row;
    for (const char* c = layout; *c != '\0'; ++c)
      row += *c == '9' ? static_cast<char>('0' + next(10)) : *c;
    if (next(10) == 0) {
      const char* breaks[] = {"x", "-", " ", ".", "\t7", "e"};
      const std::size_t at = next(row.find('\n') - 1) + 1;
      const std::string with = breaks[next(6)];
      if (next(2) == 0)
        row.replace(at, 1, with);
      else
        row.insert(at, with);
    }
    if (next(50) == 0) row.erase(row.rfind('\t') != std::string::npos ? row.rfind('\t') : 0, 4);
    // One line each, none of them empty.
    std::erase(row, '\n');
    if (row.find_first_not_of(" \t\r") == std::string::npos) row = "1";
    rows.push_back(row + "\n");
  }
  std::string text = header;
  for (const std::string& row : rows) text += row;
  const EdfExport whole = ReadEdf(text);
  ASSERT_EQ(whole.rowLines.size(), rows.size());
  ASSERT_EQ(whole.columns.size(), 5u);
  auto diagnosticsOf = [](const EdfExport& file, int line) {
    std::string found;
    for (const EdfDiagnostic& d : file.diagnostics)
      if (d.line == line) found += std::to_string(d.column) + " " + d.message + "; ";
    return found;
  };
  int slower = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const EdfExport alone = ReadEdf(header + rows[i]);
    ASSERT_EQ(alone.rowLines.size(), 1u) << rows[i];
    const int line = headerLines + 1 + static_cast<int>(i);
    EXPECT_EQ(whole.rowLines[i], line);
    for (std::size_t c = 0; c < 5; ++c) {
      const double got = whole.columns[c][i];
      const double expected = alone.columns[c][0];
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
          << "row " << i << " " << rows[i] << " column " << c << ": " << got << " not "
          << expected;
    }
    const std::string expected = diagnosticsOf(alone, headerLines + 1);
    EXPECT_EQ(diagnosticsOf(whole, line), expected) << "row " << i << " " << rows[i];
    slower += !expected.empty();
  }
  // The breaks made rows that are not plain: the check saw both kinds.
  EXPECT_GT(slower, 100);
}

TEST(EdfReader, DateOrderForcedEitherWay) {
  const std::string text = Replaced(Fixture("older_t7.edf"), "07/14/2017", "05/04/2011");
  EXPECT_EQ(ReadEdf(text, DateOrder::kMonthFirst).month, 5);
  const EdfExport dayFirst = ReadEdf(text, DateOrder::kDayFirst);
  EXPECT_EQ(dayFirst.month, 4);
  EXPECT_EQ(dayFirst.day, 5);
  EXPECT_TRUE(dayFirst.diagnostics.empty());  // no ambiguity once the order is given
  // Forced month first, a date whose first part is above 12 cannot be read.
  const EdfExport impossible =
      ReadEdf(Replaced(Fixture("older_t7.edf"), "07/14/2017", "28/04/2020"),
              DateOrder::kMonthFirst);
  EXPECT_FALSE(impossible.month.has_value());
  ASSERT_EQ(impossible.diagnostics.size(), 1u);
  EXPECT_EQ(impossible.diagnostics[0].line, 3);
}

TEST(EdfReader, LayoutsAreToldByContent) {
  EXPECT_EQ(DetectEdfLayout(Fixture("older_t7.edf")), EdfLayout::kOlder);
  EXPECT_EQ(DetectEdfLayout("\r\n\n" + Fixture("newer_t5.edf")), EdfLayout::kNewer);
  EXPECT_EQ(DetectEdfLayout(Replaced(Fixture("older_t7.edf"),
                                     "// This is a MK21 EXPORT DATA FILE  (EDF)", "// XBT01")),
            EdfLayout::kOther);
  EXPECT_EQ(DetectEdfLayout(FileText("converter/golden/full_launch_three_samples.prf")),
            EdfLayout::kNone);
  EXPECT_EQ(DetectEdfLayout(""), EdfLayout::kNone);
}

std::string Probe(const char* name, std::optional<double> a, std::optional<double> b,
                  std::optional<double> c1 = 0.0) {
  const std::optional<double> coefficients[4] = {c1, a, b, 0.0};
  const InstrumentChoice choice = ChooseInstrument(name, coefficients);
  return (choice.code ? std::to_string(*choice.code) : std::string("none")) +
         (choice.warning.empty() ? "" : " warned");
}

TEST(ProbeNames, NameAndCoefficientsChooseTheInstrument) {
  constexpr double kOldA = 6.472, kOldB = -0.00216, kNewA = 6.691, kNewB = -0.00225;
  EXPECT_EQ(Probe("T-4", kOldA, kOldB), "1");
  EXPECT_EQ(Probe("T-4", kNewA, kNewB), "2");
  EXPECT_EQ(Probe("T-6", kOldA, kOldB), "31");
  EXPECT_EQ(Probe("T-6", kNewA, kNewB), "32");
  EXPECT_EQ(Probe("T-7", kOldA, kOldB), "41");
  EXPECT_EQ(Probe("t-7 ", kNewA, kNewB), "42");
  EXPECT_EQ(Probe("Deep Blue", kOldA, kOldB), "51");
  EXPECT_EQ(Probe("Deep Blue", kNewA, kNewB), "52");
  EXPECT_EQ(Probe("T-5/20", 6.828, -0.00182), "11");
  EXPECT_EQ(Probe("T-5_20", 6.828, -0.00182), "11");
  EXPECT_EQ(Probe("T5", std::nullopt, std::nullopt, std::nullopt), "11");
  EXPECT_EQ(Probe("T-10", 6.301, -0.00216), "61");
  EXPECT_EQ(Probe("T-11 (Fine Structure)", 1.7779, -0.000255), "71");
  EXPECT_EQ(Probe("Fast Deep", 6.39, -0.00182), "21");
  // Without coefficients, the newer fall rate.
  EXPECT_EQ(Probe("T-7", std::nullopt, std::nullopt), "42");
  // Coefficients of no code of the name: the newer one, with a warning.
  EXPECT_EQ(Probe("T-7", 6.5, -0.0022), "42 warned");
  EXPECT_EQ(Probe("T-7", kOldA, kNewB), "42 warned");
  EXPECT_EQ(Probe("T-7", kOldA, kOldB, 0.5), "42 warned");
  EXPECT_EQ(Probe("T-7", 6.692, kNewB), "42 warned");  // custom coefficients
  EXPECT_EQ(Probe("XCTD-1", 3.43898, -0.00031), "none");
  const std::optional<double> odd[4] = {0.0, 6.5, -0.0022, 0.0};
  const std::string warning = ChooseInstrument("T-7", odd).warning;
  EXPECT_NE(warning.find("T-7"), std::string::npos) << warning;
  EXPECT_NE(warning.find("6.5, -0.0022"), std::string::npos) << warning;
  EXPECT_NE(warning.find("42 (6.691, -0.00225)"), std::string::npos) << warning;
}

RunOptions ExportOptions() {
  RunOptions options;
  options.WMO_ID = "TEST";
  options.mapProbeNames = true;
  options.readExports = true;
  return options;
}

// The record's depth of every row's sample, by the instrument's fall rate,
// equals the export's depth column within its printed precision: the rows
// stand at their 10 Hz places, also after a late start.
TEST(EdfReport, SampleDepthsFollowTheDepthColumn) {
  struct Case {
    const char* fixture;
    std::string dropRows;  // leading rows removed, for a late start
    int depthColumn;
    double precision;
  };
  const Case cases[] = {
      {"older_t7.edf", "", 0, 0.05},
      {"older_t7.edf", "0.0\t20.10\t1520.10\n0.7\t20.20\t1520.20\n", 0, 0.05},
      {"newer_t5.edf", "", 2, 0.005},
      {"newer_t5.edf", "0.0\t7718.602\t0.00\t15.38\t-99\n", 2, 0.005},
  };
  for (const Case& c : cases) {
    std::string text = Fixture(c.fixture);
    if (!c.dropRows.empty()) text = Replaced(text, c.dropRows, "");
    const EdfExport file = ReadEdf(text);
    const std::optional<double> none[4] = {};
    const int code = *ChooseInstrument(file.probe, none).code;
    auto report = std::make_unique<XbtReport>();
    ASSERT_TRUE(FillReport(*report, ExportOptions(), file, code));
    const std::vector<double>& depths = file.columns[c.depthColumn];
    ASSERT_EQ(report->GetSampleCount(), file.rowSamples.back() + 1);
    for (std::size_t i = 0; i < depths.size(); ++i)
      EXPECT_NEAR(report->GetSampleDepth(file.rowSamples[i]), depths[i], c.precision + 0.0005)
          << c.fixture << " row " << i;
    // Samples before the first row are missing.
    for (int k = 0; k < file.rowSamples.front(); ++k)
      EXPECT_EQ(report->samples[k].GetRaw(), -1) << c.fixture << " sample " << k;
  }
}

TEST(EdfReport, HeaderAndSamplesGoIntoTheRecord) {
  auto report = std::make_unique<XbtReport>();
  const EdfExport file = ReadEdf(Fixture("older_t7.edf"));
  ASSERT_TRUE(FillReport(*report, ExportOptions(), file, 42));
  EXPECT_FALSE(report->packedBuffer.empty());
  EXPECT_EQ(report->GetShipName(), "NOAAS TEST SHIP");  // from Ship:: without --ship
  EXPECT_DOUBLE_EQ(report->GetLatitude(), 22.99374);    // 22.9937418, to the nearest 1e-5
  EXPECT_DOUBLE_EQ(report->GetLongitude(), -144.785);
  EXPECT_EQ(report->GetInstrumentType(), 42);
  const CalendarTime time = report->GetDateTime();
  EXPECT_EQ(time.tm_year + 1900, 2017);
  EXPECT_EQ(time.tm_mon + 1, 7);
  EXPECT_EQ(time.tm_mday, 14);
  EXPECT_EQ(time.tm_hour, 19);
  EXPECT_EQ(time.tm_min, 24);
  // The clamp is kept as written, a negative hundredth included.
  ASSERT_EQ(report->GetSampleCount(), 5);
  EXPECT_FLOAT_EQ(report->GetSampleTemperature(4), -2.53f);

  // A ship named on the command line wins; a run's position stands in for
  // an empty one; -99 is a missing sample.
  RunOptions options = ExportOptions();
  options.Ship = "RUN SHIP";
  options.latitude = -10.123456;
  options.longitude = 20.5;
  auto other = std::make_unique<XbtReport>();
  const EdfExport empty = ReadEdf(
      Replaced(Replaced(Fixture("older_t7.edf"), "22 59.62451N", ""), "0.7\t20.20", "0.7\t-99"));
  ASSERT_TRUE(FillReport(*other, options, empty, 42));
  EXPECT_EQ(other->GetShipName(), "RUN SHIP");
  EXPECT_DOUBLE_EQ(other->GetLatitude(), -10.12346);
  EXPECT_DOUBLE_EQ(other->GetLongitude(), -144.785);  // the export's own
  EXPECT_EQ(other->samples[1].GetRaw(), -1);
}

// Over the real exports, the inflection temperatures a BATHY message sends
// are those of the points rounded to the nearest tenth: never more than half
// a tenth off, and on average not off at all (truncating them sent the
// message 0.047 degrees too cold).
TEST(EdfReport, RealExportsSendTheirInflectionTemperaturesUnbiased) {
  const std::filesystem::path folder = testing::RealDataPath("xbt/edf_mk21");
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not there";
  double sum = 0.0, worst = 0.0;
  int points = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    auto report = std::make_unique<XbtReport>();
    if (!ReadProfileReport(entry.path(), ExportOptions(), *report)) continue;
    const std::string message = report->EncodeBathy(2);
    if (message.empty()) continue;
    auto received = std::make_unique<XbtReport>();
    ASSERT_TRUE(received->DecodeBathy(message)) << entry.path();
    ASSERT_EQ(received->GetInflectionCount(), report->GetInflectionCount()) << entry.path();
    for (int k = 0; k < report->GetInflectionCount(); ++k) {
      const double off = static_cast<double>(received->GetInflectionPoint(k).temperature) -
                         report->GetInflectionPoint(k).temperature;
      sum += off;
      worst = std::max(worst, std::fabs(off));
      ++points;
    }
  }
  ASSERT_GT(points, 200);
  EXPECT_LT(std::fabs(sum / points), 0.01) << sum / points;
  EXPECT_LE(worst, 0.0501);
}

TEST(EdfReport, OtherProbeKindsAreRefusedByName) {
  EXPECT_EQ(NotAnXbtDrop(ReadEdf(Fixture("older_xctd.edf"))), "not an XBT drop: probe XCTD-1");
  EXPECT_EQ(NotAnXbtDrop(ReadEdf(Fixture("older_xsv.edf"))), "not an XBT drop: probe XSV-01");
  EXPECT_EQ(NotAnXbtDrop(ReadEdf(Replaced(Fixture("older_xsv.edf"), "XSV-01", "T-7"))),
            "not an XBT drop: no temperature column (probe T-7)");
  EXPECT_EQ(NotAnXbtDrop(ReadEdf(Fixture("older_t7.edf"))), "");

  // Through the conversion's reading: no record is made.
  const testing::ScratchDirectory dir;
  auto report = std::make_unique<XbtReport>();
  const ProfileReading reading = ReadProfileReport(
      dir.Write("C3_00010.EDF", Fixture("older_xctd.edf")), ExportOptions(), *report);
  EXPECT_FALSE(reading);
  EXPECT_EQ(DescribeReading(reading, "C3_00010.EDF"), "not an XBT drop: probe XCTD-1");
  EXPECT_TRUE(report->packedBuffer.empty());
  EXPECT_EQ(report->GetSampleCount(), 0);
}

TEST(EdfReport, ConversionReadsAnExportOnlyWhenAsked) {
  const testing::ScratchDirectory dir;
  const auto path = dir.Write("T7_00040.prf", Fixture("older_t7.edf"));
  auto asExport = std::make_unique<XbtReport>();
  const ProfileReading reading = ReadProfileReport(path, ExportOptions(), *asExport);
  EXPECT_TRUE(reading);
  EXPECT_EQ(asExport->GetSampleCount(), 5);
  EXPECT_FALSE(asExport->packedBuffer.empty());
  // OVRAConverter's reading takes the same bytes as its own layout: no
  // launch label of its own, so no record.
  RunOptions plain;
  plain.WMO_ID = "TEST";
  auto asPrf = std::make_unique<XbtReport>();
  EXPECT_TRUE(ReadProfileReport(path, plain, *asPrf));
  EXPECT_TRUE(asPrf->packedBuffer.empty());
}

// Our own layout carries the same coefficient lines: with probe names
// mapped (xbt convert) they choose the code; OVRAConverter keeps its own.
TEST(Mk21Coefficients, ChooseTheInstrumentOfTheProfileLayout) {
  const std::string header =
      "Probe Type             : T-7\n"
      "Depth Coeff. 1         : 0.0\n"
      "Depth Coeff. 2         : 6.472\n"
      "Depth Coeff. 3         : -0.00216\n"
      "Depth Coeff. 4         : 0.0\n";
  auto codeOf = [](const std::string& text, bool mapped, std::string* warning = nullptr) {
    RunOptions options;
    options.mapProbeNames = mapped;
    Mk21Reader reader(options, nullptr);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) reader.HandleLine(line);
    const std::string said = reader.ChooseInstrumentFromCoefficients();
    if (warning != nullptr) *warning = said;
    return reader.File().ProbeType;
  };
  EXPECT_EQ(codeOf(header, true), 41);
  EXPECT_EQ(codeOf(header, false), 42);
  std::string warning;
  EXPECT_EQ(codeOf(Replaced(header, "6.472", "6.6"), true, &warning), 42);
  EXPECT_NE(warning.find("matches no instrument code"), std::string::npos);
  EXPECT_EQ(codeOf("Probe Type             : T-11 (Fine Structure)\n", true), 71);
  EXPECT_EQ(codeOf("Probe Type             : Deep Blue\n" + header.substr(header.find('\n') + 1),
                   true),
            51);
}

}  // namespace
}  // namespace xbt
