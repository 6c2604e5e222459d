// The cruise report's page: self-contained, one table row and one profile
// per drop, every link landing on its drop. How it renders is checked in
// headless Chromium (scripts/check_report.py).
#include "views/cruise_report.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/views/svg_testing.h"

namespace xbt::views {
namespace {

using testing::MakeCast;
using testing::Time;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

TEST(CruiseReport, OneSelfContainedPageWithARowAndAProfilePerDrop) {
  std::vector<Drop> drops;
  for (int k = 0; k < 4; ++k) {
    Cast cast = MakeCast(-30 - 0.5 * k, 150, Time(2020, 1, 1, 3 - k), 400, 1,
                         [](double z) { return 22 - z / 40; });
    cast.meta.shipName = "TEST SHIP";
    drops.push_back(testing::Checked(cast, "drop" + std::to_string(k) + ".bin"));
  }
  drops.push_back(testing::Unchecked(MakeCast(kNoValue, kNoValue, Time(2020, 1, 1, 9), 100, 1,
                                              [](double) { return 20.0; }),
                                     "<unplaced & named>.bin"));
  const Report report = CruiseReportHtml(drops);
  const std::string& html = report.html;
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  // Nothing fetched, nothing run.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("url("), std::string::npos);
  EXPECT_EQ(Count(html, "http"), Count(html, "xmlns=\"http://www.w3.org/2000/svg\""));
  // Map, section and one profile per drop, each an image with a label.
  EXPECT_EQ(Count(html, "<svg "), drops.size() + 2);
  EXPECT_EQ(Count(html, "role=\"img\" aria-label="), drops.size() + 2);
  EXPECT_EQ(Count(html, "<tr class=\"drop-row\">"), drops.size());
  // Every link lands on an element of that id.
  std::set<std::string> ids, targets;
  const std::regex id(R"re(id="([^"]+)")re"), href(R"re(href="#([^"]+)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
    ids.insert((*it)[1]);
  for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it)
    targets.insert((*it)[1]);
  EXPECT_EQ(targets.size(), drops.size() + 1);  // the drops and back to the table
  for (const std::string& target : targets) EXPECT_TRUE(ids.count(target)) << target;
  // The drops in time order: the last given launched first.
  const std::size_t table = html.find("id=\"drop-table\"");
  EXPECT_LT(html.find("drop3.bin", table), html.find("drop0.bin", table));
  // Names escaped; the unplaced drop listed after the placed ones and named.
  EXPECT_NE(html.find("&lt;unplaced &amp; named&gt;.bin: not in the section or on the track: no position"),
            std::string::npos);
  ASSERT_EQ(report.left.size(), 1u);
  EXPECT_EQ(report.left[0].first, 4u);
  // The summary.
  EXPECT_NE(html.find("<dd>TEST SHIP</dd>"), std::string::npos);
  EXPECT_NE(html.find("<dd>5 (4 with position and time)</dd>"), std::string::npos);
  // No element written as <x/>, which HTML reads as left open.
  const std::string page = html.substr(0, html.find("<svg "));
  EXPECT_EQ(page.find("/>"), std::string::npos);
}

}  // namespace
}  // namespace xbt::views
