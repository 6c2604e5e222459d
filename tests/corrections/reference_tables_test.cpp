// The compiled tables equal the published files they were written from: WMO
// code table 1770 with its fall-rate coefficients, and the two CH14 2023
// tables. The files are read in place from the shared data folder; the
// tests skip when it is absent.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corrections/ch14.h"
#include "corrections/fall_rate.h"
#include "tests/test_files.h"

namespace xbt::corrections {
namespace {

// The fields of one CSV line, quotes taken off ("ARVOR_C, SBE ..." is one).
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) fields.emplace_back();
    else if (c != '\r') fields.back() += c;
  }
  return fields;
}

bool ParseNumber(const std::string& text, double& value) {
  std::istringstream in(text);
  return static_cast<bool>(in >> value) && in.peek() == std::char_traits<char>::eof();
}

struct PublishedRow {
  std::string name;
  double a;
  double b;
};

// The rows of the published table 1770 that give both coefficients.
std::map<int, PublishedRow> PublishedFallRates(const std::string& path) {
  std::ifstream in(path);
  std::map<int, PublishedRow> rows;
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    const std::vector<std::string> f = CsvFields(line);
    if (f.size() < 5) continue;
    double code, a, b;
    if (!ParseNumber(f[0], code) || !ParseNumber(f[3], a) || !ParseNumber(f[4], b)) continue;
    rows[static_cast<int>(code)] = {f[2], a, b};
  }
  return rows;
}

TEST(ReferenceTables, FallRateTableHoldsEveryRowOfWmoTable1770WithCoefficients) {
  const std::string path = xbt::testing::SharedDataFile("reference/WMO_CCT_C03_instrument_fallrate_1770.csv");
  if (path.empty()) GTEST_SKIP() << "the published file is not in the real data folder";
  const std::map<int, PublishedRow> published = PublishedFallRates(path);
  ASSERT_GT(published.size(), 40u);

  // The rows take their coefficients and names from the instrument table,
  // which differs from WMO on purpose: Fast Deep keeps the rate of the MK21
  // recorder, and older rows their own shorter names.
  struct Own {
    int code;
    double a;
    const char* name;  // null: WMO's
  };
  constexpr Own kOwn[] = {
      {21, 6.39, nullptr},
      {510, kNoValue, "Sparton 536 AXBT-7"},
      {741, kNoValue, "TSK XCTD"},
      {900, kNoValue, "Sippican T-12 (LMP5-T1)"},
  };
  std::set<int> compiled;
  for (const FallRateRow& row : FallRateTable()) {
    compiled.insert(row.code);
    const auto it = published.find(row.code);
    ASSERT_NE(it, published.end()) << "code " << row.code << " is not in the published table";
    const Own* own = nullptr;
    for (const Own& o : kOwn)
      if (o.code == row.code) own = &o;
    EXPECT_EQ(row.name, own != nullptr && own->name != nullptr ? own->name : it->second.name)
        << row.code;
    EXPECT_EQ(row.a, own != nullptr && !std::isnan(own->a) ? own->a : it->second.a) << row.code;
    EXPECT_EQ(row.b, it->second.b) << row.code;
  }
  for (const auto& [code, row] : published)
    EXPECT_TRUE(compiled.count(code)) << "published code " << code << " (" << row.name << ") missing";
}

// Every pair of rows that share a probe name with two equations is a probe
// with a first and a new equation; the compiled pairs are exactly those.
TEST(ReferenceTables, NewEquationPairsAreTheTablesProbesWithTwoEquations) {
  const std::string path = xbt::testing::SharedDataFile("reference/WMO_CCT_C03_instrument_fallrate_1770.csv");
  if (path.empty()) GTEST_SKIP() << "the published file is not in the real data folder";
  std::map<std::string, std::vector<int>> codesOfName;
  for (const auto& [code, row] : PublishedFallRates(path)) codesOfName[row.name].push_back(code);
  std::set<std::pair<int, int>> published;
  for (const auto& [name, codes] : codesOfName)
    if (codes.size() == 2) published.insert({codes[0], codes[1]});

  std::set<std::pair<int, int>> compiled;
  for (const NewEquation& pair : NewEquations()) {
    if (pair.newCode < 0) continue;  // Kizu et al. have no row of their own
    compiled.insert({pair.code, pair.newCode});
    const FallRateRow* newRow = FindFallRate(pair.newCode);
    ASSERT_NE(newRow, nullptr);
    EXPECT_DOUBLE_EQ(pair.equation.a, newRow->Equation().a) << pair.code;
    EXPECT_DOUBLE_EQ(pair.equation.b, newRow->Equation().b) << pair.code;
    EXPECT_EQ(FindFallRate(pair.code)->equation, DepthEquation::kOriginal) << pair.code;
  }
  EXPECT_EQ(compiled, published);
}

struct PublishedYear {
  int year;
  std::vector<double> terms;
};

std::vector<PublishedYear> PublishedCh14(const std::string& path) {
  std::ifstream in(path);
  std::vector<PublishedYear> rows;
  std::string line;
  std::getline(in, line);  // Year G1-T7/DB ...
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PublishedYear row{};
    if (!(fields >> row.year)) continue;
    for (double value; fields >> value;) row.terms.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

void ExpectEqualToPublished(std::span<const Ch14YearRow> compiled, const std::string& file) {
  const std::string path = xbt::testing::SharedDataFile("reference/" + file);
  if (path.empty()) GTEST_SKIP() << "the published file is not in the real data folder";
  const std::vector<PublishedYear> published = PublishedCh14(path);
  ASSERT_EQ(compiled.size(), published.size()) << file;
  for (std::size_t i = 0; i < published.size(); ++i) {
    ASSERT_EQ(compiled[i].year, published[i].year) << file;
    ASSERT_EQ(published[i].terms.size(), 9u) << file << " " << published[i].year;
    for (std::size_t g = 0; g < 9; ++g)
      EXPECT_EQ(compiled[i].term[g], published[i].terms[g])
          << file << " " << published[i].year << " G" << g + 1;
  }
}

TEST(ReferenceTables, Ch14FallRateTermsEqualTable1Of2023) {
  ExpectEqualToPublished(Ch14FallRateTerms(), "CH14_table1_update2023.txt");
}

TEST(ReferenceTables, Ch14TemperatureTermsEqualTable2Of2023) {
  ExpectEqualToPublished(Ch14TemperatureTerms(), "CH14_table2_update2023.txt");
}

// Each probe code of the group table names, in the published fall-rate
// table, a probe of its group's maker and model.
TEST(ReferenceTables, EachGroupedProbeCodeIsOfItsGroupsMakeAndModel) {
  const std::string path = xbt::testing::SharedDataFile("reference/WMO_CCT_C03_instrument_fallrate_1770.csv");
  if (path.empty()) GTEST_SKIP() << "the published file is not in the real data folder";
  const std::map<int, PublishedRow> published = PublishedFallRates(path);
  // group -> the probe names of the table that belong to it
  const std::map<int, std::set<std::string>> members = {
      {1, {"Sippican T-7", "Sippican Deep Blue"}},
      {3, {"Sippican T-4", "Sippican T-6"}},
      {5, {"Sippican T-10", "TSK T-10"}},
      {6, {"Sippican T-5"}},
      {7, {"TSK T-4", "TSK T-6"}},
      {8, {"TSK T-5"}},
      {9, {"TSK T-7", "TSK Deep Blue"}},
  };
  std::set<int> grouped;
  for (const Ch14ProbeGroup& row : Ch14ProbeGroups()) {
    grouped.insert(row.code);
    const auto probe = published.find(row.code);
    ASSERT_NE(probe, published.end()) << row.code;
    ASSERT_TRUE(members.count(row.group)) << row.code << " in G" << row.group;
    EXPECT_TRUE(members.at(row.group).count(probe->second.name))
        << row.code << " " << probe->second.name << " is not of G" << row.group << " "
        << Ch14GroupOf(row.group).name;
  }
  // And no probe of those names is left out.
  for (const auto& [code, row] : published) {
    for (const auto& [group, names] : members) {
      if (names.count(row.name)) {
        EXPECT_TRUE(grouped.count(code)) << code << " " << row.name;
      }
    }
  }
}

}  // namespace
}  // namespace xbt::corrections
