// The README's table of the record layout is the catalogue's: this test
// builds the table from the definitions of a fresh report's elements and
// compares it with the README, so that neither can change without the other.
// On a mismatch the message holds the table to paste.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reports/xbt_report.h"
#include "tests/test_files.h"

namespace xbt {
namespace {

constexpr char kMarker[] = "<!-- record table: checked by tests/reports/record_table_test.cpp -->";

std::string DescriptorNumber(int fxy) {
  char text[16];
  std::snprintf(text, sizeof text, "%d %02d %03d", fxy / 100000, fxy / 1000 % 100, fxy % 1000);
  return text;
}

std::string MissingValue(const Descriptor& element) {
  if (element.IsText()) return "0xFF bytes";
  return std::to_string((std::uint64_t{1} << element.GetWidth()) - 1);
}

std::string Row(const std::string& bits, const Descriptor& element) {
  // Reference and scale have no meaning for characters.
  const auto number = [&](int value) {
    return element.IsText() ? std::string("-") : std::to_string(value);
  };
  return "| " + bits + " | " + std::to_string(element.GetWidth()) + " | " +
         DescriptorNumber(element.GetFxy()) + " | " + element.GetName() + " | " +
         element.GetUnit() + " | " + number(element.GetReference()) + " | " +
         number(element.GetScale()) + " | " + MissingValue(element) + " |\n";
}

std::string GeneratedTable() {
  const XbtReport report;
  std::string table =
      "| bits | width | descriptor | element | unit | reference | scale | missing |\n"
      "|---|---:|---|---|---|---:|---:|---:|\n";
  int position = 1;
  std::vector<const Descriptor*> fields(report.headerList.begin(), report.headerList.end());
  fields.insert(fields.end(), report.reportList.begin(), report.reportList.end());
  for (const Descriptor* element : fields) {
    const int last = position + element->GetWidth() - 1;
    table += Row(std::to_string(position) + "-" + std::to_string(last), *element);
    position = last + 1;
  }
  const FXY22042S sample;
  const std::string width = std::to_string(sample.GetWidth());
  table += Row(std::to_string(position) + " + " + width + "k - " +
                   std::to_string(position + sample.GetWidth() - 1) + " + " + width + "k",
               sample);
  return table;
}

std::string ReadmeTable() {
  std::ifstream in(testing::FixturePath("../README.md"));
  std::string table;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    if (line == kMarker) {
      found = true;
    } else if (found && line.starts_with("|")) {
      table += line + "\n";
    } else if (found && !table.empty()) {
      break;
    }
  }
  return table;
}

TEST(RecordTable, ReadmeShowsTheCatalogueLayout) {
  const std::string generated = GeneratedTable();
  if (ReadmeTable() != generated)
    ADD_FAILURE() << "README.md, after the line\n" << kMarker << "\nshould hold:\n\n" << generated;
}

}  // namespace
}  // namespace xbt
