// The code tables, compared entry by entry with the tables kept beside this
// test (code_tables.txt, instruments.txt), and the validated code sets.
#include "descriptors/code_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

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

TEST(CodeTables, LookupsGiveSentinelsForAbsentCodes) {
  const FXY22068 recorder;
  EXPECT_STREQ(recorder.FindCode(99).text, "Unknown");
  EXPECT_EQ(recorder.FindCode(7).code, -1);
  EXPECT_STREQ(recorder.FindCode(7).text, "");
  EXPECT_EQ(recorder.GetEntry(-1).code, -1);
  EXPECT_EQ(recorder.GetEntry(recorder.GetEntryCount()).code, -1);
  EXPECT_STREQ(recorder.GetEntry(recorder.GetEntryCount()).text, "");
  EXPECT_EQ(recorder.GetEntryCount(), 31);

  const FXY02030 current;
  EXPECT_STREQ(current.FindCode(0).text, "Reserved");
  EXPECT_STREQ(current.FindCode(6).text, "Reserved");

  const FXY22067 instrument;
  EXPECT_EQ(instrument.GetInstrument(54).code, 900);
  for (int index : {-1, 55}) {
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
  recorder.SetValue(7);  // not in the table, but in range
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
