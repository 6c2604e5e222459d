// Files of BUFR messages: GTS headings and junk between messages, messages
// cut short, damaged or of another template, several subsets, impossible
// values named, long files read a piece at a time, and inputs that are no
// BUFR at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bufr/bufr_keys.h"
#include "formats/bufr/bufr_reader.h"
#include "tests/formats/bufr/bufr_testing.h"
#include "tests/test_files.h"

namespace xbt::bufr {
namespace {

using testing::FullCast;
using testing::MessageOf;

// The outcome of one reading with the casts and notes it handed over, each list in the order of
// arrival.
struct Read {
  ReadOutcome outcome;
  std::vector<Cast> casts;
  std::vector<std::string> notes;
};

Read ReadAll(const std::string& bytes) {
  Read read;
  // push_back returns nothing, so the comma operator supplies the true that keeps the reading
  // going. The cast is moved out of the reader's object, not copied.
  read.outcome = ReadBufrBytes(
      bytes, [&](Cast& cast) { return read.casts.push_back(std::move(cast)), true; },
      [&](const std::string& note) { read.notes.push_back(note); });
  return read;
}

// Makes a cast that can be told from others by its call sign, with exactly the number of levels
// asked for: resize cuts the columns of FullCast or pads them.
Cast CastWithCallSign(const std::string& callSign, std::size_t levels = 4) {
  Cast cast = FullCast();
  cast.meta.callSign = callSign;
  cast.levels.depth.resize(levels, 500.0);
  cast.levels.temperature.resize(levels, 7.5);
  // The flag columns must keep the length of the depth and temperature columns, one value for each
  // level.
  for (FlagColumn& column : cast.levels.flags) column.values.resize(levels, 1);
  return cast;
}

// The GTS envelope of a bulletin: start of heading, sequence number,
// abbreviated heading; after the message, the end of it.
std::string Bulletin(const std::string& heading, const std::string& message) {
  return "\x01\r\r\n123\r\r\n" + heading + "\r\r\n" + message + "\r\r\n\x03";
}

TEST(ReadBufr, ReadsEveryMessageWithItsHeadingAndNamesTheJunkBetween) {
  // Three messages: one in a bulletin, one bare after a file name, one in a bulletin again.
  const std::string file = Bulletin("IOSS01 AMMC 162000", MessageOf(CastWithCallSign("ONE"))) +
                           "drop058.nc\r\n" + MessageOf(CastWithCallSign("TWO")) +
                           Bulletin("IOSS01 AMMC 162100 RRA", MessageOf(CastWithCallSign("THREE")));
  const Read read = ReadAll(file);
  EXPECT_TRUE(read.outcome.ok) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), 3u);
  EXPECT_EQ(read.outcome.casts, 3u);
  EXPECT_EQ(read.casts[0].meta.callSign, "ONE");
  EXPECT_EQ(read.casts[2].meta.callSign, "THREE");
  EXPECT_EQ(CodeValue(read.casts[0].meta, kGtsHeading), "IOSS01 AMMC 162000");
  // A message without a heading gets none; the one of the message before it is not carried over.
  EXPECT_EQ(CodeValue(read.casts[1].meta, kGtsHeading), "");
  EXPECT_EQ(CodeValue(read.casts[2].meta, kGtsHeading), "IOSS01 AMMC 162100 RRA");
  // Exactly one note: the control characters, sequence numbers and line ends of the bulletins are
  // not reported, and the junk is quoted without them.
  const std::vector<std::string> notes = {
      "message 2: the bytes before it are no GTS heading (\"drop058.nc\")"};
  EXPECT_EQ(read.notes, notes);
}

TEST(ReadBufr, AMessageCutDamagedOrOfAnotherTemplateIsNamedAndTheRestRead) {
  const std::string good = MessageOf(CastWithCallSign("GOOD"));
  std::string damaged = MessageOf(CastWithCallSign("BAD"));
  // The third of the last four bytes, so the end reads 77X7. The length stays true, and the note
  // can only be about the end mark.
  damaged[damaged.size() - 2] = 'X';  // its 7777
  // The length at the start of the message still gives the full size, 40 bytes more than are left.
  const std::string cut = good.substr(0, good.size() - 40);
  std::string unknownTables = good;
  // Section 0 takes 8 bytes, and index 13 is the 14th byte of section 1, so byte 21 of the message
  // is changed. The expected note names the same 99.
  unknownTables[8 + 13] = static_cast<char>(99);  // section 1's master tables version
  struct Case {
    const char* name;
    std::string file;
    std::size_t casts;
    std::string note;
  };
  // Each file pairs a sound message with something that cannot be read, so one cast and one note
  // are due whichever comes first. Sizes in the notes are computed from the strings and follow a
  // change of FullCast.
  const Case cases[] = {
      {"another template", testing::OtherTemplate() + good, 1,
       "message 1: template 3 01 011, not an XBT profile (3 15 004); skipped"},
      {"damaged end", damaged + good, 1,
       "message 1: its " + std::to_string(damaged.size()) +
           " bytes do not end in 7777 (a length or a message damaged); not read"},
      {"cut short", good + cut, 1,
       "message 2: its length says " + std::to_string(good.size()) + " bytes, the file ends after " +
           std::to_string(cut.size()) + "; not read"},
      {"trailing junk", good + "NNNN\r\n" + "end of file\n", 1,
       "the bytes after message 1 are no BUFR message (\"end of file\")"},
      {"compressed subsets", testing::TwoSubsets(true) + good, 1,
       "message 1: a compressed message of 2 subsets, which this reader does not read; skipped"},
      {"more than the template", testing::XbtAndMore() + good, 1,
       "message 1: descriptors 3 15 004, 0 01 011: not the XBT template 3 15 004 alone; skipped"},
      {"tables ecCodes lacks", unknownTables + good, 1,
       "message 1: master tables version 99 of table 0, which ecCodes has no tables for; skipped"},
      {"sections that do not add up", testing::SectionFourTooLong(good) + good, 1,
       "message 1: its section 4 runs past the message's " + std::to_string(good.size()) +
           " bytes or is too short (a damaged message); skipped"},
  };
  for (const Case& c : cases) {
    const Read read = ReadAll(c.file);
    // A message passed over does not make the reading fail as long as another gives a cast.
    EXPECT_TRUE(read.outcome.ok) << c.name << ": " << read.outcome.reason;
    EXPECT_EQ(read.casts.size(), c.casts) << c.name;
    // Guards the index below; when it fails, the cases after this one are not run.
    ASSERT_EQ(read.notes.size(), 1u) << c.name;
    EXPECT_EQ(read.notes[0], c.note) << c.name;
  }
}

TEST(ReadBufr, EachSubsetOfAMessageIsACast) {
  const Read read = ReadAll(testing::TwoSubsets(false));
  EXPECT_TRUE(read.outcome.ok) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), 2u);
  EXPECT_EQ(read.casts[0].meta.latitude, 10.5);
  EXPECT_EQ(read.casts[1].meta.latitude, -20.25);
  EXPECT_EQ(read.casts[0].levels.depth, (std::vector<double>{1, 2}));
  // The subsets have two and three levels, so a reader that used the first one's count for both,
  // or ran their levels together, would fail here.
  EXPECT_EQ(read.casts[1].levels.depth, (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(read.casts[1].levels.temperature, (std::vector<double>{7, 6, 5}));
}

// What a real Australian message holds: kept as it is, and named.
TEST(ReadBufr, ImpossibleValuesAreKeptAndNamed) {
  Cast cast = CastWithCallSign("VRDE7", 9);
  cast.meta.longitude = 481.119;
  // 0xC3 opens a UTF-8 character of two bytes, but 0x28, a plain "(", cannot be its second, so the
  // name is not valid text.
  cast.meta.shipName = "OOCL\xC3\x28HOUSTON";
  for (std::size_t i = 0; i < 9; ++i) cast.levels.depth[i] = 10.0 * static_cast<double>(i + 1);
  // Index 7 is level 8 in the notes, which count from 1. The 9185 m named there is the step from
  // level 7, 9255 - 70; the 9175 m is the distance from its own regular depth, 80 m.
  cast.levels.depth[7] = 9255.0;  // 9,175 m too deep
  cast.levels.temperature[2] = 52.0;
  for (CodedValue& coded : cast.meta.codes)
    if (coded.code == "nonCoordinateMonth") coded.value = "14";
  const Read read = ReadAll(MessageOf(cast));
  ASSERT_EQ(read.casts.size(), 1u);
  // The notes are compared as a whole, so their order counts too: the ship name, position and date
  // come before the levels. Level 9, back at 90 m, gets no note of its own.
  const std::vector<std::string> notes = {
      "message 1: the ship name holds bytes that are not text",
      "message 1: longitude 481.119 is out of range",
      "message 1: the date of data significance 13: month 14 is out of range",
      "message 1: level 3: temperature 52 degrees C is impossible in the sea",
      "message 1: level 8: depth 9255 m is 9185 m below the level before",
  };
  EXPECT_EQ(read.notes, notes);
  const Cast& back = read.casts[0];
  EXPECT_EQ(back.meta.longitude, 481.119);
  // Kept as ecCodes decodes them, not repaired.
  ASSERT_EQ(back.meta.shipName.size(), 13u);
  // Read as unsigned, since char may be signed and the byte would then be negative. The check asks
  // only for a byte outside ASCII, not for the exact value.
  EXPECT_GE(static_cast<unsigned char>(back.meta.shipName[4]), 0x80);
  EXPECT_EQ(back.meta.shipName.substr(5), "(HOUSTON");
  EXPECT_EQ(back.levels.depth[7], 9255.0);
  EXPECT_EQ(back.levels.temperature[2], 52.0);
  EXPECT_EQ(CodeValue(back.meta, "nonCoordinateMonth"), "14");
}

TEST(ReadBufr, ReadsALongFileAPieceAtATime) {
  xbt::testing::ScratchDirectory dir;
  std::string file;
  std::size_t messages = 0;
  for (std::size_t k = 0; k < 120; ++k) {
    // The level count is 1 + (k * 7) % 300: 1 for k = 0, 295 for k = 42, then 2 for k = 43.
    // Messages of many sizes start at uneven places in the file, and so fall differently on the
    // pieces read.
    file += MessageOf(CastWithCallSign("S" + std::to_string(k), 1 + k * 7 % 300));
    ++messages;
    // True for k = 39, 79 and 119, so the dots follow messages 40, 80 and 120. That gives the
    // three notes below: before message 41, before message 81 and after the last.
    if (k % 40 == 39) file += std::string(5000, '.');  // junk longer than what is kept of it
  }
  const std::string path = dir.Write("long.bufr", file).string();
  std::vector<std::string> callSigns;
  std::vector<std::string> notes;
  const ReadOutcome outcome = ReadBufrFile(
      path, [&](Cast& cast) { return callSigns.push_back(cast.meta.callSign), true; },
      [&](const std::string& note) { notes.push_back(note); });
  EXPECT_TRUE(outcome.ok) << outcome.reason;
  ASSERT_EQ(callSigns.size(), messages);
  // Numbered call signs show that no message was lost, doubled or moved.
  for (std::size_t k = 0; k < messages; ++k) EXPECT_EQ(callSigns[k], "S" + std::to_string(k));
  ASSERT_EQ(notes.size(), 3u);
  // Only the first 47 characters are compared, which leaves open how much of the junk is quoted.
  EXPECT_EQ(notes[0].substr(0, 47), "message 41: the bytes before it are no GTS head");
  EXPECT_EQ(notes[1].substr(0, 47), "message 81: the bytes before it are no GTS head");
  EXPECT_EQ(notes[2].substr(0, 50), "the bytes after message 120 are no BUFR message (\"");
}

TEST(ReadBufr, InputThatHoldsNoXbtProfileIsRefused) {
  std::string random;
  // Fixed bytes from 0 to 250. Each is 138 more than the one before, modulo 251, while B and U are
  // 19 apart, so the word BUFR cannot turn up among them.
  for (int i = 0; i < 700; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The reason depends on how many messages were found: none, a single one, whose own fault is
  // then given, or several, which are only counted. The word BUFR without a plausible message
  // start after it counts as none.
  const Case cases[] = {
      {"empty", "", "no BUFR message in the input"},
      {"text", "IOSS01 AMMC 162000\r\r\nno message here\n", "no BUFR message in the input"},
      {"bytes", random, "no BUFR message in the input"},
      {"the word alone", "BUFR DATA FOLLOW", "no BUFR message in the input"},
      {"other templates", testing::OtherTemplate() + testing::OtherTemplate(),
       "none of its 2 BUFR messages is an XBT profile that can be read"},
      {"one of another template", testing::OtherTemplate(),
       "its BUFR message is not read: template 3 01 011, not an XBT profile (3 15 004)"},
  };
  for (const Case& c : cases) {
    const Read read = ReadAll(c.bytes);
    EXPECT_FALSE(read.outcome.ok) << c.name;
    EXPECT_EQ(read.outcome.reason, c.reason) << c.name;
    EXPECT_TRUE(read.casts.empty()) << c.name;
  }
  xbt::testing::ScratchDirectory dir;
  // A file that cannot be opened is told by the outcome with the system's own text; no callback
  // for notes is needed here.
  const ReadOutcome missing =
      ReadBufrFile((dir / "none.bufr").string(), [](Cast&) { return true; }, nullptr);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.reason, "cannot open: No such file or directory");
}

TEST(ReadBufr, TheSinkStopsTheReading) {
  const std::string file = MessageOf(CastWithCallSign("A")) + MessageOf(CastWithCallSign("B"));
  int taken = 0;
  // The first cast makes taken 1, and 1 < 1 is false, so the sink asks to stop at once. The
  // outcome is still ok, and message B is not handed over.
  const ReadOutcome outcome = ReadBufrBytes(file, [&](Cast&) { return ++taken < 1; }, nullptr);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(taken, 1);
}

TEST(LooksLikeBufr, FindsAMessageStartWithinTheFirstBytes) {
  const std::string message = MessageOf(FullCast());
  struct Case {
    const char* name;
    std::string head;
    bool looks;
  };
  // A head may break off inside the message, as the first 40 bytes are enough. A start 12 bytes
  // in, after the file name, is found and one 600 bytes in is not; where between them the limit
  // lies is not tested.
  const Case cases[] = {
      {"a message", message.substr(0, 100), true},
      {"after a GTS heading", Bulletin("IOSC01 RJTD 170700", message).substr(0, 300), true},
      {"after a file name", "drop058.nc\r\n" + message.substr(0, 40), true},
      {"too far in", std::string(600, ' ') + message.substr(0, 40), false},
      {"the word alone", "BUFR DATA FOLLOW", false},
      {"WOD text", "C41303567064US5112031934 8 744210374426193562-17227140 6", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeBufr(c.head), c.looks) << c.name;
}

}  // namespace
}  // namespace xbt::bufr
