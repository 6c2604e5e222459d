// The real GTS messages of the shared data folder, read in place: the
// values the projects that published them assert (dfo-meds/cnodc for JMA's,
// aodn/python-aodndata for the Bureau's), and each one written again and
// read back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/bufr/bufr_keys.h"
#include "formats/bufr/bufr_message.h"
#include "formats/bufr/bufr_reader.h"
#include "tests/formats/cast_testing.h"
#include "tests/test_files.h"

namespace xbt::bufr {
namespace {

// Checks the BUFR reader and encoder against two real messages held as files. A test looks up its
// file through REAL_FILE, which skips the test when the lookup gives an empty path, then has
// ReadCasts gather the casts and the reader's notes. Two tests compare the decoded cast with fixed
// values. The last one encodes the cast again, decodes the new bytes and compares the two casts
// field by field.
std::vector<Cast> ReadCasts(const std::string& path, std::vector<std::string>& notes) {
  std::vector<Cast> casts;
  // The comma operator moves the cast into the vector and then makes true the value the callback
  // returns.
  const ReadOutcome outcome = ReadBufrFile(
      path, [&](Cast& cast) { return casts.push_back(std::move(cast)), true; },
      [&](const std::string& note) { notes.push_back(note); });
  EXPECT_TRUE(outcome.ok) << outcome.reason;
  return casts;
}

// GTEST_SKIP returns from the function it stands in, so the macro has to be expanded in the test
// body itself. It also declares the path variable there, which is why it is not wrapped in a
// block.
#define REAL_FILE(path, relative)                                   \
  const std::string path = xbt::testing::SharedDataFile(relative); \
  if (path.empty()) GTEST_SKIP() << relative << " is not in the shared data folder"

TEST(RealBufrFiles, JmaMessageHoldsWhatCnodcAsserts) {
  REAL_FILE(path, "bufr/cnodc__315004_1_IOSC01_RJTD.bufr");
  std::vector<std::string> notes;
  const std::vector<Cast> casts = ReadCasts(path, notes);
  ASSERT_EQ(casts.size(), 1u);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(notes.empty()) << notes.front();
  const Cast& cast = casts[0];
  EXPECT_EQ(CodeValue(cast.meta, kGtsHeading), "IOSC01 RJTD 170700");
  EXPECT_EQ(cast.meta.callSign, "7KET");
  EXPECT_EQ(cast.meta.time.year, 2023);
  EXPECT_EQ(cast.meta.time.month, 5);
  EXPECT_EQ(cast.meta.time.day, 16);
  EXPECT_EQ(cast.meta.time.hour, 18);
  EXPECT_EQ(cast.meta.time.minute, 14);
  // EXPECT_EQ compares doubles exactly, so the reader has to give the very double that the literal
  // 33.986 stands for.
  EXPECT_EQ(cast.meta.latitude, 33.986);
  EXPECT_EQ(cast.meta.longitude, 137.491);
  EXPECT_EQ(cast.meta.probeCode, 212);
  EXPECT_EQ(cast.meta.digitization, 0);
  EXPECT_EQ(cast.meta.recorderCode, 49);
  ASSERT_EQ(cast.levels.size(), 14u);
  const std::vector<double> depths = {4, 10, 20, 30, 50, 75, 100, 125, 150, 200, 250, 300, 400, 460};
  EXPECT_EQ(cast.levels.depth, depths);
  EXPECT_EQ(cast.levels.temperature.front(), 23.0);  // 296.15 K
  // Subtracting 273.15 from 280.95 in doubles leaves a small residue and not 7.8, so this exact
  // check also needs the reader to give a clean decimal.
  EXPECT_EQ(cast.levels.temperature.back(), 7.8);    // 280.95 K
}

TEST(RealBufrFiles, BureauMessageHoldsWhatAodnAsserts) {
  REAL_FILE(path, "bufr/aodn__IOSS01_AMMC_202307162000.bin");
  std::vector<std::string> notes;
  const std::vector<Cast> casts = ReadCasts(path, notes);
  ASSERT_EQ(casts.size(), 1u);
  EXPECT_TRUE(notes.empty()) << notes.front();
  const Cast& cast = casts[0];
  EXPECT_EQ(cast.meta.callSign, "VRDE7");
  EXPECT_EQ(cast.meta.shipName, "OOCL HOUSTON");
  EXPECT_EQ(cast.meta.line, "PX02");
  EXPECT_EQ(cast.meta.imoNumber, 8008872);
  EXPECT_EQ(cast.meta.time.year, 2023);
  EXPECT_EQ(cast.meta.time.month, 7);
  EXPECT_EQ(cast.meta.time.day, 16);
  EXPECT_EQ(cast.meta.time.hour, 18);
  EXPECT_EQ(cast.meta.time.minute, 47);
  EXPECT_EQ(cast.meta.latitude, -8.938);
  EXPECT_EQ(cast.meta.longitude, 131.186);
  EXPECT_EQ(cast.meta.probeCode, 52);
  EXPECT_EQ(cast.meta.recorderCode, 72);
  EXPECT_EQ(cast.meta.launcherType, 2);
  EXPECT_EQ(cast.meta.digitization, 1);
  // The later sum divides by 34 and the flag check expects 34 values, so a wrong level count ends
  // the test here.
  ASSERT_EQ(cast.levels.size(), 34u);
  EXPECT_EQ(cast.levels.depth.front(), 4.0);
  EXPECT_EQ(cast.levels.depth.back(), 477.0);
  EXPECT_EQ(cast.levels.temperature.front(), 27.4);  // 300.55 K
  EXPECT_EQ(cast.levels.temperature.back(), 8.2);    // 281.35 K
  double sum = 0;
  for (double t : cast.levels.temperature) sum += t;
  // Rounding to a whole degree accepts a mean from 15.5 up to, but not including, 16.5.
  EXPECT_EQ(std::round(sum / 34.0), 16.0);
  // The Bureau's flags of every depth and temperature: 9, good for
  // operational use.
  const FlagColumn* flags = FindFlags(cast.levels, "temperature");
  // A null result means the cast has no such column; the fatal check stops the test before the
  // pointer is used.
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->scheme, FlagScheme::kGtspp);
  EXPECT_EQ(flags->values, std::vector<std::uint8_t>(34, 9));
}

TEST(RealBufrFiles, EachMessageWrittenAgainReadsBackTheSame) {
  for (const char* relative :
       {"bufr/cnodc__315004_1_IOSC01_RJTD.bufr", "bufr/aodn__IOSS01_AMMC_202307162000.bin"}) {
    REAL_FILE(path, relative);
    std::vector<std::string> notes;
    const std::vector<Cast> casts = ReadCasts(path, notes);
    ASSERT_EQ(casts.size(), 1u);
    // A copy, because the heading is removed from it before the comparison.
    Cast cast = casts[0];
    BufrOptions options;
    // The encoder takes the centre from its options and not from the cast's coded values. Without
    // this line the message would carry the default centre and the coded value would differ on
    // reading back.
    options.centre = std::stol(CodeValue(cast.meta, "bufrHeaderCentre"));
    std::vector<std::uint8_t> message;
    std::string reason;
    ASSERT_TRUE(EncodeBufrMessage(cast, options, message, reason)) << reason;
    std::vector<Cast> back;
    // Building the string from the iterator range keeps zero octets, which a C string would end
    // at.
    ReadBufrBytes(std::string(message.begin(), message.end()),
                  [&](Cast& read) { return back.push_back(std::move(read)), true; }, nullptr);
    ASSERT_EQ(back.size(), 1u);
    // The heading came with the file, not with the message.
    std::erase_if(cast.meta.codes, [](const CodedValue& c) { return c.code == kGtsHeading; });
    xbt::testing::ExpectSameCast(cast, back[0], relative);
  }
}

}  // namespace
}  // namespace xbt::bufr
