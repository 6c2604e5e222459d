// Files of WOD casts: line ends of any kind or none, blanks and junk between
// casts, gzip members, files cut short, and inputs that are no WOD at all.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "formats/wod/wod_cast.h"
#include "formats/wod/wod_reader.h"
#include "tests/formats/wod/wod_testing.h"
#include "tests/test_files.h"

namespace xbt::wod {
namespace {

using testing::EverySection;
using testing::OneTemperatureProfile;
using testing::TextOf;

// Three casts, 101, 102 and 103, as lines ending in `lineEnd`.
std::string ThreeCasts(std::string_view lineEnd = "\n") {
  std::string file;
  for (long long id : {101, 102, 103}) {
    // The middle cast has all sections and runs over several lines, while its neighbours fit on
    // one, so both shapes are read in a row.
    WodCast cast = id == 102 ? EverySection() : OneTemperatureProfile();
    cast.uniqueCast = id;
    AppendWodLines(TextOf(cast), file, lineEnd);
  }
  return file;
}

std::string Gzipped(const std::string& plain) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the largest size the output can take, so a single deflate call with
  // Z_FINISH can complete the stream.
  std::string out(deflateBound(&stream, plain.size()) + 64, '\0');
  // zlib's next_in is not const by default, but deflate does not write to its input.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Cuts off the unused part of the buffer, which would otherwise follow the gzip member as stray
  // zero bytes.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

struct Read {
  ReadOutcome outcome;
  std::vector<long long> ids;
  std::vector<std::string> notes;
};

// Reads from memory and collects what a caller would see: the outcome, the cast numbers in order,
// and the notes. The sink returns true to ask for the next cast.
Read ReadAll(std::string_view bytes) {
  Read read;
  read.outcome = ReadWodBytes(
      bytes,
      [&](Cast& cast) {
        read.ids.push_back(cast.meta.wodUniqueCast);
        return true;
      },
      [&](const std::string& note) { read.notes.push_back(note); });
  return read;
}

const std::vector<long long> kAll = {101, 102, 103};

TEST(ReadWod, ReadsEveryCastWhateverTheLineEnds) {
  const std::string lf = ThreeCasts();
  // With the padding kept, blanks separate the casts; in the unpadded text below, the byte count
  // alone tells where the next cast starts.
  std::string joined;  // no line ends at all, the padding kept
  for (char c : lf)
    if (c != '\n') joined.push_back(c);
  std::string unpadded;  // no line ends and no padding
  for (long long id : {101, 102, 103}) {
    WodCast cast = id == 102 ? EverySection() : OneTemperatureProfile();
    cast.uniqueCast = id;
    unpadded += TextOf(cast);
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Doubled line ends also put blank lines inside the long cast, which must not break it. The two
  // gzip members are split after 80 bytes, just before the first newline, so a line may run across
  // members.
  const Case cases[] = {
      {"LF", lf},
      {"CR LF", ThreeCasts("\r\n")},
      {"blank lines between casts and around them", "\n\n" + ThreeCasts("\n\n") + "\n  \n"},
      {"one long line", joined},
      {"casts end to end", unpadded},
      {"gzip", Gzipped(lf)},
      {"two gzip members", Gzipped(lf.substr(0, 80)) + Gzipped(lf.substr(80))},
  };
  for (const Case& c : cases) {
    const Read read = ReadAll(c.bytes);
    EXPECT_TRUE(read.outcome.ok) << c.name << ": " << read.outcome.reason;
    EXPECT_EQ(read.outcome.casts, 3u) << c.name;
    EXPECT_EQ(read.ids, kAll) << c.name;
    EXPECT_TRUE(read.notes.empty()) << c.name << ": " << read.notes.front();
  }
}

TEST(ReadWod, ACastThatDoesNotParseIsNamedAtItsLineAndColumnAndSkipped) {
  std::string file = ThreeCasts();
  // Cast 102 starts on line 2, at byte 81; a letter in place of its first
  // level's temperature flag:
  WodCast second = EverySection();
  second.uniqueCast = 102;
  const std::string cast = TextOf(second);
  // Skips the 13 characters matched: depth 0 as "1100", its two flags "12", and the temperature
  // -1.23 as "342-123". The temperature's flag comes next.
  const std::size_t flagAt = cast.find("110012342-123") + 13;
  // Turns an offset in the cast into one in the file, where 80 characters take 81 bytes. Offset
  // 200 would lie at 81 + 2 * 81 + 40 = 283.
  file[81 + flagAt / 80 * 81 + flagAt % 80] = 'x';
  const Read read = ReadAll(file);
  // A cast that is skipped does not fail the reading; the note is what tells the caller.
  EXPECT_TRUE(read.outcome.ok);
  EXPECT_EQ(read.ids, (std::vector<long long>{101, 103}));
  ASSERT_EQ(read.notes.size(), 1u);
  EXPECT_EQ(read.notes[0], "cast 2, line " + std::to_string(2 + flagAt / 80) + " column " +
                               std::to_string(flagAt % 80 + 1) +
                               ": level 1: value's flag \"x\" is not a number; cast skipped");
}

TEST(ReadWod, LinesThatStartNoCastAreSkippedUpToTheNextCast) {
  const std::string lf = ThreeCasts();
  const std::string file = lf.substr(0, 81) + "junk between casts\n12345\n" + lf.substr(81);
  const Read read = ReadAll(file);
  EXPECT_TRUE(read.outcome.ok);
  EXPECT_EQ(read.ids, kAll);
  ASSERT_EQ(read.notes.size(), 1u);
  EXPECT_EQ(read.notes[0], "lines 2 to 3 skipped: they start no cast");
}

TEST(ReadWod, ACastCutShortIsNamedAndTheCastsBeforeItKept) {
  const std::string lf = ThreeCasts();
  WodCast third = OneTemperatureProfile();
  third.uniqueCast = 103;
  const std::size_t length = TextOf(third).size();  // on one line of 81 bytes
  // The last line has 81 bytes with its newline; taking away 60 leaves the 21 characters the note
  // reports.
  const Read read = ReadAll(lf.substr(0, lf.size() - 60));
  EXPECT_TRUE(read.outcome.ok);
  EXPECT_EQ(read.ids, (std::vector<long long>{101, 102}));
  ASSERT_EQ(read.notes.size(), 1u);
  // Each line takes 81 bytes, so the division gives the number of lines, which is also the line
  // that cast 3 is on.
  EXPECT_EQ(read.notes[0], "cast 3 (line " + std::to_string(lf.size() / 81) +
                               "): the file ends after 21 of its " + std::to_string(length) +
                               " characters");

  // A byte count far beyond the file: read to its end, not reserved.
  const Read huge = ReadAll("C9999999999" + std::string(70, '0'));
  EXPECT_TRUE(huge.outcome.ok);
  EXPECT_TRUE(huge.ids.empty());
  ASSERT_EQ(huge.notes.size(), 1u);
  EXPECT_EQ(huge.notes[0], "cast 1 (line 1): the file ends after 81 of its 999999999 characters");
}

TEST(ReadWod, DamagedCompressedDataAreNamedAfterTheCastsTheyGave) {
  const std::string gz = Gzipped(ThreeCasts());
  // The gzip trailer takes 8 bytes, so 4 bytes of compressed data go with it. That is enough to
  // lose the end of cast 103.
  const Read cut = ReadAll(gz.substr(0, gz.size() - 12));  // the trailer and more
  EXPECT_TRUE(cut.outcome.ok);
  EXPECT_EQ(cut.ids, (std::vector<long long>{101, 102}));
  ASSERT_EQ(cut.notes.size(), 1u);
  EXPECT_NE(cut.notes[0].find("the compressed data end before their last member does"),
            std::string::npos)
      << cut.notes[0];

  // Here the member is complete, so all three casts come out and the stray bytes merely earn a
  // note.
  const Read trailing = ReadAll(gz + "trailing bytes");
  EXPECT_EQ(trailing.ids, kAll);
  ASSERT_EQ(trailing.notes.size(), 1u);
  EXPECT_EQ(trailing.notes[0],
            "after cast 3: bytes after the last compressed member are no gzip data; left out");
}

TEST(ReadWod, InputThatIsNoWodIsRefused) {
  std::string random;
  // A fixed formula, so the bytes are the same on each run.
  for (int i = 0; i < 500; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
  std::string damaged = Gzipped(ThreeCasts());
  // The gzip header written here takes 10 bytes, so index 10 is the first byte of deflate data.
  // Its low three bits hold the last-block mark and the block type, and all ones make the type
  // invalid.
  damaged[10] = '\xff';  // the first deflate block of the reserved type
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Blank input has its own reason. "CDF" opens with a version letter, but no digit follows it,
  // and the WOD98 text has digits where the letter should be.
  const Case cases[] = {
      {"empty", "", "no WOD cast: the input is empty or blank"},
      {"blank", "  \n\r\n ", "no WOD cast: the input is empty or blank"},
      {"text", "Station,Depth,Temperature\n1,0,20.5\n",
       "not WOD native ASCII: line 1 does not start a cast"},
      {"WOD98, a digit first", "41303567064US5112031934 8 7", "not WOD native ASCII: line 1 does not start a cast"},
      {"netCDF", "CDF\x01\0\0\0\0", "not WOD native ASCII: line 1 does not start a cast"},
      {"bytes", random, "not WOD native ASCII: line 1 does not start a cast"},
  };
  for (const Case& c : cases) {
    const Read read = ReadAll(c.bytes);
    EXPECT_FALSE(read.outcome.ok) << c.name;
    EXPECT_EQ(read.outcome.reason, c.reason) << c.name;
    EXPECT_TRUE(read.ids.empty()) << c.name;
  }
  const Read read = ReadAll(damaged);
  EXPECT_FALSE(read.outcome.ok);
  // Compares the first 35 characters and leaves the wording after them open.
  EXPECT_EQ(read.outcome.reason.substr(0, 35), "the compressed data are damaged (zl");
}

TEST(ReadWod, TheSinkStopsTheReading) {
  int taken = 0;
  const ReadOutcome outcome = ReadWodBytes(
      ThreeCasts(), [&](Cast&) { return ++taken < 2; }, nullptr);
  EXPECT_TRUE(outcome.ok);
  // The sink returns false at the second cast. That cast still counts, the third is not offered,
  // and stopping this way is no failure.
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(outcome.casts, 2u);
}

TEST(ReadWod, ReadsAFileInPlace) {
  xbt::testing::ScratchDirectory dir;
  const std::string path = dir.Write("casts.wod.gz", Gzipped(ThreeCasts())).string();
  std::vector<long long> ids;
  // The comma expression is there because push_back returns nothing: it stores the number, then
  // yields true to go on.
  const ReadOutcome outcome = ReadWodFile(
      path, [&](Cast& cast) { return ids.push_back(cast.meta.wodUniqueCast), true; }, nullptr);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(ids, kAll);
  const ReadOutcome missing = ReadWodFile((dir / "none.wod").string(), [](Cast&) { return true; },
                                          nullptr);
  EXPECT_FALSE(missing.ok);
  // The part after the colon is the system's own text for a file that does not exist.
  EXPECT_EQ(missing.reason, "cannot open: No such file or directory");
}

TEST(LooksLikeWod, KnowsACastsStartPlainOrCompressed) {
  const std::string lf = ThreeCasts();
  struct Case {
    const char* name;
    std::string head;
    bool looks;
  };
  // The head may stop in the middle of a cast or of a gzip member, so neither has to be complete.
  // "C3,a,b" has a version letter and a digit but no count after them, and compressed data are
  // judged by what they hold, not by being gzip.
  const Case cases[] = {
      {"plain", lf.substr(0, 200), true},
      {"after blank lines", "\n\n" + lf.substr(0, 100), true},
      {"gzip", Gzipped(lf).substr(0, 300), true},
      {"the first line only", lf.substr(0, 20), true},
      {"a CSV file", "C3,a,b\n1,2,3\n", false},
      {"a record", std::string("\x01\x02\x03\x04xbt", 7), false},
      {"gzip of something else", Gzipped("hello, world\n"), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeWod(c.head), c.looks) << c.name;
}

}  // namespace
}  // namespace xbt::wod
