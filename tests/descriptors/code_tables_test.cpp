// The code tables, compared entry by entry with the tables kept beside this
// test (code_tables.txt, instruments.txt), and the validated code sets.
#include "descriptors/code_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace xbt {
namespace {

std::string Entries(const char* className, const CodeTableDescriptor& table) {
  std::string out;
  for (int i = 0; i < table.GetEntryCount(); ++i) {
    const CodeTable e = table.GetEntry(i);
    out += std::string(className) + " " + std::to_string(e.code) + " \"" + e.text + "\"\n";
  }
  return out;
}

TEST(CodeTables, EveryTableInFullAndInOrder) {
  std::string actual = Entries("FXY02002", FXY02002()) + Entries("FXY02030", FXY02030()) +
                       Entries("FXY22068", FXY22068()) + Entries("FXY33003", FXY33003()) +
                       Entries("FXY48303", FXY48303()) + Entries("FXY48604", FXY48604());
  std::string expected;
  for (const std::string& line : testing::ReadLines("descriptors/code_tables.txt"))
    expected += line + "\n";
  EXPECT_EQ(actual, expected);
}

TEST(CodeTables, InstrumentTableInFull) {
  const FXY22067 element;
  const auto rows = testing::ReadLines("descriptors/instruments.txt");
  ASSERT_EQ(static_cast<int>(rows.size()), element.GetInstrumentCount());
  for (int i = 0; i < element.GetInstrumentCount(); ++i) {
    std::istringstream in(rows[static_cast<std::size_t>(i)]);
    int code = 0, maxDepth = 0;
    std::string a, b, text;
    in >> code >> a >> b >> maxDepth;
    std::getline(in >> std::ws, text);
    const InstrumentType row = element.GetInstrument(i);
    EXPECT_EQ(row.code, code);
    // Each coefficient is the double nearest to the decimal listed.
    EXPECT_EQ(row.fallRateA, std::strtod(a.c_str(), nullptr)) << code;
    EXPECT_EQ(row.fallRateB, std::strtod(b.c_str(), nullptr)) << code;
    EXPECT_EQ(row.maxDepth, maxDepth) << code;
    EXPECT_EQ("\"" + std::string(row.text) + "\"", text) << code;
  }
}

// The fields of one line of a CSV file; a quoted field may hold commas.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      fields.emplace_back();
    else if (c != '\r')
      fields.back() += c;
  }
  return fields;
}

// The rows of a WMO code-table file whose first field is one code figure
// (not a range such as 892-899, not the BUFR-only rows), header left out.
std::vector<std::vector<std::string>> WmoRows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields = CsvFields(line);
    if (!fields[0].empty() && fields[0].find_first_not_of("0123456789") == std::string::npos)
      rows.push_back(std::move(fields));
  }
  return rows;
}

// A WMO coefficient: the double nearest to its decimal; -1.0, no equation,
// for an empty cell or "Not applicable".
double WmoCoefficient(const std::string& cell) {
  char* end = nullptr;
  const double value = std::strtod(cell.c_str(), &end);
  return cell.empty() || *end != '\0' ? -1.0 : value;
}

// The instrument table holds every code of WMO common code table C-3 (1770)
// and no other, each with WMO's fall-rate coefficients (b in units of 10^-3
// m/s2), but one: Sippican Fast Deep (21) keeps 6.39 m/s, the rate the MK21
// recorder itself uses, where WMO gives 6.346.
TEST(CodeTables, InstrumentTableHoldsWmoTableC3) {
  const std::string path =
      testing::RealDataPath("reference/WMO_CCT_C03_instrument_fallrate_1770.csv");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there";
  const FXY22067 table;
  std::set<int> wmoCodes;
  for (const std::vector<std::string>& row : WmoRows(path)) {
    ASSERT_GE(row.size(), 5u) << row[0];
    const int code = std::stoi(row[0]);
    wmoCodes.insert(code);
    const InstrumentType ours = table.FindInstrument(code);
    EXPECT_EQ(ours.code, code) << "code " << code << " (" << row[2] << ") is not in the table";
    if (ours.code != code) continue;
    const double a = code == 21 ? 6.39 : WmoCoefficient(row[3]);
    EXPECT_EQ(ours.fallRateA, a) << code;
    EXPECT_EQ(ours.fallRateB, WmoCoefficient(row[4])) << code;
  }
  for (int i = 0; i < table.GetInstrumentCount(); ++i)
    EXPECT_TRUE(wmoCodes.contains(table.GetInstrument(i).code)) << table.GetInstrument(i).code;
}

// The recorder table holds every code of WMO common code table C-4 (4770)
// and no other.
TEST(CodeTables, RecorderTableHoldsWmoTableC4) {
  const std::string path = testing::RealDataPath("reference/WMO_CCT_C04_recorder_4770.csv");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there";
  const FXY22068 table;
  std::set<int> wmoCodes;
  for (const std::vector<std::string>& row : WmoRows(path)) {
    const int code = std::stoi(row[0]);
    wmoCodes.insert(code);
    EXPECT_EQ(table.FindCode(code).code, code) << "code " << code << " (" << row[2] << ")";
  }
  for (int i = 0; i < table.GetEntryCount(); ++i)
    EXPECT_TRUE(wmoCodes.contains(table.GetEntry(i).code)) << table.GetEntry(i).code;
}

TEST(CodeTables, LookupsGiveSentinelsForAbsentCodes) {
  const FXY22068 recorder;
  EXPECT_STREQ(recorder.FindCode(99).text, "Unknown");
  EXPECT_EQ(recorder.FindCode(9).code, -1);
  EXPECT_STREQ(recorder.FindCode(9).text, "");
  EXPECT_EQ(recorder.GetEntry(-1).code, -1);
  EXPECT_EQ(recorder.GetEntry(recorder.GetEntryCount()).code, -1);
  EXPECT_STREQ(recorder.GetEntry(recorder.GetEntryCount()).text, "");
  EXPECT_EQ(recorder.GetEntryCount(), 42);

  const FXY02030 current;
  EXPECT_STREQ(current.FindCode(0).text, "Reserved");
  EXPECT_STREQ(current.FindCode(6).text, "Reserved");

  const FXY22067 instrument;
  EXPECT_EQ(instrument.GetInstrument(FXY22067::kInstrumentCount - 1).code, 996);
  for (int index : {-1, FXY22067::kInstrumentCount}) {
    const InstrumentType zero = instrument.GetInstrument(index);
    EXPECT_EQ(zero.code, 0);
    EXPECT_EQ(zero.fallRateA, 0.0);
    EXPECT_EQ(zero.maxDepth, 0);
    EXPECT_EQ(zero.text, nullptr);
  }
  const InstrumentType absent = instrument.FindInstrument(3);
  EXPECT_EQ(absent.code, -1);
  EXPECT_EQ(absent.fallRateA, -1.0);
  EXPECT_EQ(absent.fallRateB, -1.0);
  EXPECT_EQ(absent.maxDepth, -1);
  EXPECT_STREQ(absent.text, "");
}

TEST(CodeTables, RecorderTypeTakesAnyCodeOfItsRange) {
  FXY22068 recorder;
  recorder.SetValue(9);  // not in the table, but in range
  EXPECT_TRUE(recorder.IsSet());
}

TEST(CodeTables, ValidatedSetsAcceptListedCodesOnly) {
  struct Case {
    int code;
    bool accepted;
  };
  FXY02002 wind;
  for (Case c : {Case{0, true}, Case{5, true}, Case{6, false}, Case{-1, false}}) {
    wind.SetCode(c.code);
    EXPECT_EQ(wind.IsSet(), c.accepted) << c.code;
    EXPECT_EQ(wind.GetRaw(), c.accepted ? c.code : -1);
  }
  FXY48604 averaging;
  for (Case c : {Case{9, true}, Case{4, false}}) {
    averaging.SetCode(c.code);
    EXPECT_EQ(averaging.IsSet(), c.accepted) << c.code;
  }
  FXY22067 instrument;
  for (Case c : {Case{52, true}, Case{900, true}, Case{3, false}, Case{0, false}}) {
    instrument.SetCode(c.code);
    EXPECT_EQ(instrument.IsSet(), c.accepted) << c.code;
  }
}

TEST(CodeTables, FallRateOfTheStoredCode) {
  struct Case {
    int code;
    int expectedCode;
    double a, b;
  };
  const Case cases[] = {
      {52, 52, 6.691, -2.25},
      {3, -1, -1.0, -1.0},    // not in the table: the element is missing
      {510, 510, 1.524, 0.0},
      {900, 900, 9.727, -0.0473},  // thousandths, as in every other row
      {830, 830, -1.0, -1.0}, // listed, without a fall-rate equation
  };
  for (const Case& c : cases) {
    FXY22067 instrument;
    instrument.SetCode(c.code);
    const FallRateCoefficients f = instrument.GetFallRate();
    EXPECT_EQ(f.code, c.expectedCode);
    EXPECT_EQ(f.fallRateA, c.a);
    EXPECT_EQ(f.fallRateB, c.b);
  }
  EXPECT_EQ(FXY22067().GetFallRate().code, -1);
}

}  // namespace
}  // namespace xbt
