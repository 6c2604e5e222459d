// xbt plot: the SVG parsed as XML (expat), with the expected line points,
// markers, axes and title.
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_records.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/drop_records.h"

namespace xbt::tools {
namespace {

using testing::ScratchDirectory;
using testing::WriteDrop;

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
};

struct Svg {
  bool wellFormed = false;
  std::string error;
  std::vector<Element> elements;  // in document order
  std::vector<std::size_t> open;  // indexes of the elements being read

  std::vector<const Element*> All(const std::string& name) const {
    std::vector<const Element*> found;
    for (const Element& e : elements)
      if (e.name == name) found.push_back(&e);
    return found;
  }
  // The texts of the <text> elements of a class.
  std::vector<std::string> Texts(const std::string& cls) const {
    std::vector<std::string> texts;
    for (const Element* e : All("text"))
      if (e->attributes.count("class") && e->attributes.at("class") == cls)
        texts.push_back(e->text);
    return texts;
  }
};

Svg Parse(const std::string& document) {
  Svg svg;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &svg);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& s = *static_cast<Svg*>(data);
        Element e{name, {}, {}};
        for (int i = 0; attributes[i] != nullptr; i += 2)
          e.attributes[attributes[i]] = attributes[i + 1];
        s.open.push_back(s.elements.size());
        s.elements.push_back(std::move(e));
      },
      [](void* data, const XML_Char*) { static_cast<Svg*>(data)->open.pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<Svg*>(data);
    if (!s.open.empty())
      s.elements[s.open.back()].text.append(text, static_cast<std::size_t>(length));
  });
  svg.wellFormed =
      XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
  if (!svg.wellFormed) svg.error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return svg;
}

struct Point {
  double x;
  double y;
};

// The runs of the profile's line ("M x,y L x,y x,y ... M ...").
std::vector<std::vector<Point>> Lines(const Svg& svg) {
  std::vector<std::vector<Point>> runs;
  for (const Element* e : svg.All("path")) {
    if (!e->attributes.count("class") || e->attributes.at("class") != "profile") continue;
    std::string d = e->attributes.at("d");
    std::string spaced;
    for (const char c : d) {
      if (c == 'M') spaced += " M";
      else spaced += c == 'L' || c == ',' ? ' ' : c;
    }
    std::istringstream in(spaced);
    for (std::string token; in >> token;) {
      if (token[0] == 'M') {
        runs.emplace_back();
        token = token.substr(1);
      }
      std::string y;
      in >> y;
      runs.back().push_back({std::stod(token), std::stod(y)});
    }
  }
  return runs;
}

// Plots `record` and parses the picture.
Svg Plot(const ScratchDirectory& dir, const std::string& record, bool noQc = false) {
  std::vector<std::string> args = {"plot", "-o", dir / "plot.svg", record};
  if (noQc) args.push_back("--no-qc");
  const CliRun run = RunXbt(args);
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  Svg svg = Parse(testing::ReadFileText(dir / "plot.svg"));
  EXPECT_TRUE(svg.wellFormed) << svg.error;
  return svg;
}

TEST(Plot, SamplesAsALineDepthDownwardInflectionPointsAsMarkers) {
  ScratchDirectory dir;
  const std::string record = WriteDrop(dir / "drop.bin", 1, 600, /*missing=*/250);
  XbtReport expected;
  testing::FillDrop(expected, 600, 250);
  ASSERT_TRUE(expected.ComputeInflectionPoints());

  const Svg svg = Plot(dir, record);
  // The missing sample breaks the line in two.
  const auto lines = Lines(svg);
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<Point> upper = lines[0];
  const std::vector<Point> lower = lines[1];
  EXPECT_EQ(upper.size(), 250u);
  EXPECT_EQ(lower.size(), 349u);
  // Depth increases downward: every sample lies below the one before it.
  for (std::size_t i = 1; i < upper.size(); ++i) EXPECT_GT(upper[i].y, upper[i - 1].y) << i;
  EXPECT_GT(lower.front().y, upper.back().y);
  // Warm water at the surface lies to the right of the cold water below.
  EXPECT_GT(upper.front().x, lower.back().x);

  EXPECT_EQ(svg.All("circle").size(), static_cast<std::size_t>(expected.GetInflectionCount()));
  EXPECT_EQ(svg.Texts("axis-title"), (std::vector<std::string>{"Temperature (°C)", "Depth (m)"}));
  EXPECT_EQ(svg.Texts("title"), (std::vector<std::string>{
                                    "ABCD1  2007-03-12 14:30 UTC",
                                    "33.51234°S 151.25000°E  Sippican Deep Blue (probe type 52)"}));
  // Ticks with labels on both axes.
  EXPECT_GE(svg.All("text").size(), 10u);
}

TEST(Plot, WithoutAFallRateAgainstElapsedTime) {
  ScratchDirectory dir;
  const Svg svg = Plot(dir, WriteDrop(dir / "axbt.bin", 1, 120, -1, /*TSK AXBT*/ 261));
  ASSERT_EQ(Lines(svg).size(), 1u);
  EXPECT_EQ(Lines(svg)[0].size(), 120u);
  EXPECT_EQ(svg.All("circle").size(), 0u);
  EXPECT_EQ(svg.Texts("axis-title"),
            (std::vector<std::string>{"Temperature (°C)", "Elapsed time (s)"}));
}

TEST(Plot, LevelsAndInflectionPointRecords) {
  ScratchDirectory dir;
  XbtReport levels;
  testing::FillDrop(levels, 600);
  testing::WriteRecord(levels, 2, dir / "levels.bin");
  // Past the end of the drop this record's two-metre levels hold 32.00,
  // which quality control would draw over the line.
  const Svg two = Plot(dir, dir / "levels.bin", true);
  ASSERT_EQ(Lines(two).size(), 1u);
  EXPECT_EQ(Lines(two)[0].size(), levels.levels.size() / 2);
  EXPECT_EQ(two.All("circle").size(), 0u);

  XbtReport points;
  testing::FillDrop(points, 600);
  testing::WriteRecord(points, 3, dir / "points.bin");
  const Svg three = Plot(dir, dir / "points.bin");
  ASSERT_EQ(Lines(three).size(), 1u);
  EXPECT_EQ(Lines(three)[0].size(),
            static_cast<std::size_t>(points.GetInflectionCount()));
  EXPECT_EQ(three.All("circle").size(), static_cast<std::size_t>(points.GetInflectionCount()));
  EXPECT_EQ(three.Texts("axis-title")[1], "Depth (m)");
}

TEST(Plot, CallSignIsEscapedAndBrokenBytesReplaced) {
  ScratchDirectory dir;
  XbtReport report;
  testing::FillDrop(report, 100);
  report.SetCallSign("<&\"'>\x01\xC3\xFF");
  bool tagged = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&tagged));
  ASSERT_TRUE(tagged);
  testing::WriteRecord(report, 1, dir / "odd.bin");
  const Svg svg = Plot(dir, dir / "odd.bin");
  ASSERT_FALSE(svg.Texts("title").empty());
  EXPECT_EQ(svg.Texts("title")[0], "<&\"'>\uFFFD\uFFFD\uFFFD  2007-03-12 14:30 UTC");
  EXPECT_EQ(svg.All("title")[0]->text.substr(0, 5), "<&\"'>");
}

// The labels of the temperature axis, along the top of the plot.
std::vector<double> TemperatureTicks(const Svg& svg) {
  std::vector<double> ticks;
  for (const Element* e : svg.All("text"))
    if (!e->attributes.count("class") && e->attributes.at("y") == "100.00")
      ticks.push_back(std::stod(e->text));
  return ticks;
}

// Missing samples are no temperatures: a gap of them breaks the line and
// gives no marker of its own, and the temperature axis covers the samples
// that were measured; a record of missing samples alone draws nothing.
TEST(Plot, MissingSamplesAreNotDrawn) {
  ScratchDirectory dir;
  XbtReport gap;
  testing::FillDrop(gap, 600, 250);
  for (int i = 251; i < 280; ++i) gap.samples[static_cast<std::size_t>(i)] = gap.samples[250];
  bool tagged = false;
  gap.SetUniqueTag(gap.ComputeUniqueTag(&tagged));
  ASSERT_TRUE(tagged);
  const Svg drawn = Plot(dir, testing::WriteRecord(gap, 1, dir / "gap.bin"));
  const auto lines = Lines(drawn);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 250u);
  EXPECT_EQ(lines[1].size(), 320u);
  ASSERT_TRUE(gap.ComputeInflectionPoints());
  EXPECT_EQ(drawn.All("circle").size(), static_cast<std::size_t>(gap.GetInflectionCount()));
  // The drop runs from 16 to 32 degrees.
  const std::vector<double> ticks = TemperatureTicks(drawn);
  ASSERT_GE(ticks.size(), 2u);
  EXPECT_GE(ticks.front(), 10.0);
  EXPECT_LE(ticks.back(), 35.0);

  XbtReport none;
  testing::FillDrop(none, 40, 0);
  for (FXY22042S& sample : none.samples) sample = none.samples[0];
  none.SetUniqueTag(none.ComputeUniqueTag(&tagged));
  const Svg empty = Plot(dir, testing::WriteRecord(none, 1, dir / "none.bin"));
  EXPECT_TRUE(Lines(empty).empty());
  EXPECT_TRUE(empty.All("circle").empty());
  EXPECT_EQ(TemperatureTicks(empty), (std::vector<double>{0, 5, 10, 15, 20, 25, 30}));
}

std::vector<double> DepthTicks(const Svg& svg) {
  std::vector<double> ticks;
  for (const Element* e : svg.All("text"))
    if (!e->attributes.count("class") && e->attributes.at("x") == "70.00")
      ticks.push_back(std::stod(e->text));
  return ticks;
}

// A range of exactly eight whole steps takes that step: inflection points
// from 10 to 18 degrees, from 2 to 80 m, give ticks a degree and ten metres
// apart.
TEST(Plot, ARangeOfEightWholeStepsTakesThatStep) {
  ScratchDirectory dir;
  XbtReport points;
  testing::FillDrop(points, 0);
  points.inflections = {{2, 18.0f}, {40, 14.0f}, {80, 10.0f}};
  points.inflectionsDone = true;
  const Svg svg = Plot(dir, testing::WriteRecord(points, 3, dir / "points.bin"));
  EXPECT_EQ(TemperatureTicks(svg), (std::vector<double>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
  EXPECT_EQ(DepthTicks(svg), (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST(Plot, FailuresLeaveNoPicture) {
  ScratchDirectory dir;
  const std::string good = WriteDrop(dir / "good.bin", 1, 50);
  XbtReport untyped;
  testing::FillDrop(untyped, 50);
  testing::Bytes record = testing::Copy(untyped.Pack(1));
  testing::SetField(record, testing::kTypeOfDataBit, 3, 7);  // all ones: missing
  const std::string bytes(record.begin(), record.end());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"empty",
       {"plot", "-o", dir / "out.svg", dir.Write("empty.bin", "")},
       kExitFailed,
       "xbt: " + (dir / "empty.bin").string() + ": empty (incomplete drop)\n"},
      {"no profile",
       {"plot", "-o", dir / "out.svg", dir.Write("untyped.bin", bytes)},
       kExitTrouble,
       "xbt: " + (dir / "untyped.bin").string() +
           ": holds no drop: not an XBT record (type of data missing), an MK21 export, or a "
           "netCDF, BUFR or WOD file of a known layout\n"},
      {"absent",
       {"plot", "-o", dir / "out.svg", dir / "absent.bin"},
       kExitTrouble,
       "xbt: " + (dir / "absent.bin").string() + ": No such file or directory\n"},
      {"over the input",
       {"plot", "-o", good, good},
       kExitTrouble,
       "xbt: " + good + ": is the input " + good + ", not written over\n"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunXbt(c.args);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.svg"));
  EXPECT_EQ(testing::ReadFileText(good).substr(0, 5), "ABCD1");
  // Several drops in one picture are overlaid; and the usage is there to read.
  EXPECT_EQ(RunXbt({"plot", "-o", dir / "out.svg", good, good}).status, kExitOk);
  EXPECT_EQ(Lines(Parse(testing::ReadFileText(dir / "out.svg"))).size(), 2u);
  EXPECT_EQ(RunXbt({"plot", good}).status, kExitTrouble);
  EXPECT_EQ(RunXbt({"plot", "--help"}).status, kExitOk);
}

// Several records: one picture each in --output-dir, named after the record;
// a damaged record is drawn with a warning and fails the run.
TEST(Plot, SeveralRecordsIntoAnOutputDirectory) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir / "out");
  const std::string a = WriteDrop(dir / "a.bin", 1, 80);
  const std::string b = WriteDrop(dir / "b.bin", 3);
  std::string bytes = testing::ReadFileText(a);
  bytes[100] = static_cast<char>(bytes[100] ^ 0x10);
  const std::string damaged = dir.Write("damaged.bin", bytes);
  const CliRun run =
      RunXbt({"plot", "--output-dir", dir / "out", a, b, damaged, dir / "absent.bin"});
  EXPECT_EQ(run.status, kExitTrouble);  // the absent file
  std::vector<std::string> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
    pictures.push_back(entry.path().filename().string());
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::string>{"a.svg", "b.svg", "damaged.svg"}));
  for (const char* name : {"a.svg", "b.svg", "damaged.svg"})
    EXPECT_TRUE(Parse(testing::ReadFileText(dir / "out" / name)).wellFormed) << name;
  EXPECT_NE(run.err.find("xbt: " + damaged + ": warning: damaged record: unique tag"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("xbt: " + (dir / "absent.bin").string() + ": No such file"),
            std::string::npos);

  const CliRun shown = RunXbt({"plot", "-o", dir / "one.svg", damaged});
  EXPECT_EQ(shown.status, kExitFailed);
  EXPECT_TRUE(std::filesystem::exists(dir / "one.svg"));

  // Two records of one name would draw one picture: the second is named.
  std::filesystem::create_directory(dir / "other");
  const std::string twin = WriteDrop(dir / "other" / "a.bin", 1, 40);
  const CliRun twins = RunXbt({"plot", "--output-dir", dir / "out", a, twin});
  EXPECT_EQ(twins.status, kExitTrouble);
  EXPECT_EQ(twins.err, "xbt: " + twin + ": not drawn: its picture " + (dir / "out" / "a.svg").string() +
                           " is that of " + a + "\n");
  // -o takes one record; one of -o and --output-dir is needed.
  EXPECT_EQ(RunXbt({"plot", "-o", dir / "x.svg", "--output-dir", dir / "out", a}).status,
            kExitTrouble);
  EXPECT_EQ(RunXbt({"plot", a, b}).status, kExitTrouble);
}

}  // namespace
}  // namespace xbt::tools
