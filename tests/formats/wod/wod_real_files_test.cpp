// The real WOD and IQuOD files of the shared data folder, read in place: the
// values their publishers assert (IQuOD's wodpy tests, AutoQC's subset), every
// cast written back byte for byte, and every cast through the cast model and
// back unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/wod/wod_cast.h"
#include "formats/wod/wod_reader.h"
#include "tests/formats/cast_testing.h"
#include "tests/test_files.h"

namespace xbt::wod {
namespace {

// Checks the WOD reader and writer against real files on two levels. The first three tests gather
// casts through ReadCasts and compare chosen fields with literal values. The last two loop over
// kFiles: one parses each cast's raw text into a WodCast and formats it again, the other writes
// Cast objects into a string and reads that string back. Each test finds its file through
// REAL_FILE, so a file that is not there skips the test instead of failing it.
const char* const kFiles[] = {"wod/wodpy__classic.dat", "wod/wodpy__iquod.dat",
                              "wod/autoqc__quota_subset.dat"};

// Moves each cast out of the reader's callback into the result. A failed read is reported but does
// not stop the caller, which gets the casts read so far and so has to check their count. Notes are
// dropped when `notes` is null.
std::vector<Cast> ReadCasts(const std::string& path, std::vector<std::string>* notes = nullptr) {
  std::vector<Cast> casts;
  const ReadOutcome outcome = ReadWodFile(
      path,
      [&](Cast& cast) {
        casts.push_back(std::move(cast));
        return true;
      },
      [&](const std::string& note) {
        if (notes != nullptr) notes->push_back(note);
      });
  // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a function
  // that returns one.
  EXPECT_TRUE(outcome.ok) << outcome.reason;
  return casts;
}

// A macro because GTEST_SKIP returns from the function it stands in, which must be the test
// itself. It also declares `path` in the caller's scope and expands to two statements, so it
// cannot be the unbraced body of an if or a loop.
#define REAL_FILE(path, relative)                                   \
  const std::string path = xbt::testing::SharedDataFile(relative); \
  if (path.empty()) GTEST_SKIP() << relative << " is not in the shared data folder"

// `expected` is compared with the start of the column only: five depths can be checked on a cast
// of 21 levels.
void ExpectColumn(const std::vector<double>& column, const std::vector<double>& expected,
                  const char* what) {
  // Guards the indexing below. A failure leaves this helper only, and the calling test goes on.
  ASSERT_GE(column.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(column[i], expected[i], 1e-9) << what << " at level " << i + 1;
}

// The reference points into `cast`, which must outlive it.
const ExtraColumn& Extra(const Cast& cast, const char* name) {
  for (const ExtraColumn& column : cast.levels.extra)
    if (column.name == name) return column;
  // Static, so that the reference stays valid after the return. Its values are empty, so
  // ExpectColumn then stops at its size check.
  static const ExtraColumn none;
  ADD_FAILURE() << "no " << name;
  return none;
}

TEST(RealWodFiles, ClassicCastsHoldWhatWodpyAsserts) {
  REAL_FILE(path, "wod/wodpy__classic.dat");
  const std::vector<Cast> casts = ReadCasts(path);
  ASSERT_EQ(casts.size(), 2u);
  const Cast& first = casts[0];
  EXPECT_EQ(first.meta.wodUniqueCast, 67064);
  EXPECT_EQ(first.meta.latitude, 61.93);
  EXPECT_EQ(first.meta.longitude, -172.27);
  EXPECT_EQ(first.meta.time.year, 1934);
  EXPECT_EQ(first.meta.time.month, 8);
  EXPECT_EQ(first.meta.time.day, 7);
  // 10.37 h
  EXPECT_EQ(first.meta.time.hour, 10);
  // 0.37 h is 22.2 minutes: 22 whole minutes, and the 0.2 left over is 12 seconds. The seconds are
  // compared exactly, so a result a rounding error away from 12 fails.
  EXPECT_EQ(first.meta.time.minute, 22);
  EXPECT_EQ(first.meta.time.second, 12.0);
  EXPECT_EQ(first.meta.wodProbeType, 7);
  EXPECT_EQ(first.meta.cruise, "STOCS85A");
  ASSERT_EQ(first.levels.size(), 4u);
  ExpectColumn(first.levels.depth, {0, 10, 25, 50}, "depth");
  ExpectColumn(first.levels.temperature, {8.96, 8.95, 0.90, -1.23}, "temperature");
  ExpectColumn(first.levels.salinity, {30.90, 30.90, 31.91, 32.41}, "salinity");
  ExpectColumn(Extra(first, "Oxygen").values, {6.75, 6.70, 8.62, 7.28}, "oxygen");
  ExpectColumn(Extra(first, "Phosphate").values, {0.65, 0.71, 0.90, 1.17}, "phosphate");
  ExpectColumn(Extra(first, "Silicate").values, {20.5, 12.3, 15.4, 25.6}, "silicate");
  ExpectColumn(Extra(first, "pH").values, {8.10, 8.10, 8.10, 8.05}, "pH");
  EXPECT_TRUE(first.levels.temperatureUncertainty.empty());

  const Cast& second = casts[1];
  EXPECT_EQ(second.levels.size(), 24u);
  EXPECT_TRUE(second.levels.salinityUncertainty.empty());
  EXPECT_EQ(CodeValue(second.meta, "v1.5"), "4");  // temperature's code 5, value 4
}

TEST(RealWodFiles, IquodCastHoldsItsUncertainties) {
  REAL_FILE(path, "wod/wodpy__iquod.dat");
  const std::vector<Cast> casts = ReadCasts(path);
  ASSERT_EQ(casts.size(), 2u);
  const Cast& cast = casts[0];
  EXPECT_EQ(cast.meta.wodUniqueCast, 13393621);
  EXPECT_EQ(cast.meta.latitude, 34.5883);
  EXPECT_EQ(cast.meta.longitude, 134.2433);
  EXPECT_EQ(cast.meta.time.year, 2000);
  EXPECT_EQ(cast.meta.time.month, 1);
  EXPECT_EQ(cast.meta.time.day, 4);
  EXPECT_EQ(cast.meta.time.hour, 3);
  EXPECT_EQ(cast.meta.time.minute, 42);
  EXPECT_EQ(cast.meta.wodProbeType, 4);
  EXPECT_EQ(CodeValue(cast.meta, "version"), "Q");
  ASSERT_EQ(cast.levels.size(), 5u);
  ExpectColumn(cast.levels.depth, {0, 2, 5, 10, 20}, "depth");
  // The uncertainty is 0.0008 of the depth: 0.0016 at 2, 0.016 at 20.
  ExpectColumn(cast.levels.depthUncertainty, {0, 0.0016, 0.004, 0.008, 0.016}, "z uncertainty");
  ExpectColumn(cast.levels.temperature, {11.1, 11.2, 11.0, 11.0, 11.0}, "temperature");
  ExpectColumn(cast.levels.temperatureUncertainty, {0.01, 0.01, 0.01, 0.01, 0.01}, "T uncertainty");
  ExpectColumn(cast.levels.salinity, {31.53, 31.47, 31.49, 31.49, 31.50}, "salinity");
  ExpectColumn(cast.levels.salinityUncertainty, {0.02, 0.02, 0.02, 0.02, 0.02}, "S uncertainty");
  EXPECT_EQ(casts[1].levels.size(), 1000u);
}

TEST(RealWodFiles, QuotaSubsetHoldsItsXbtsAndTheirCorrectionState) {
  REAL_FILE(path, "wod/autoqc__quota_subset.dat");
  std::vector<std::string> notes;
  const std::vector<Cast> casts = ReadCasts(path, &notes);
  ASSERT_EQ(casts.size(), 150u);
  // The message is built only on failure, so front() is not called on an empty vector.
  EXPECT_TRUE(notes.empty()) << notes.front();
  const Cast& first = casts[0];
  EXPECT_EQ(first.meta.wodUniqueCast, 87363307);
  EXPECT_EQ(first.meta.latitude, -24.82);
  EXPECT_EQ(first.meta.longitude, 35.17);
  EXPECT_EQ(first.meta.time.year, 1971);
  EXPECT_EQ(first.meta.time.month, 2);
  EXPECT_EQ(first.meta.time.day, 15);
  ASSERT_EQ(first.levels.size(), 21u);
  ExpectColumn(first.levels.depth, {0, 1.034, 4.134, 20.672, 22.739}, "depth");

  int xbts = 0, recomputed = 0, unknown = 0, hot = 0;
  for (const Cast& cast : casts) {
    if (cast.meta.wodProbeType != 2) continue;
    ++xbts;
    const CorrectionState& state = cast.meta.correction;
    if (state.equation == DepthEquation::kHanawa1995) ++recomputed;
    // Code 54 with value -1 has to arrive as an unknown equation, so no cast can count as both
    // recomputed and unknown. The totals 52 and 24 make 76 of 77: one XBT is neither.
    if (CodeValue(cast.meta, "54") == "-1") {
      ++unknown;
      EXPECT_EQ(state.equation, DepthEquation::kUnknown);
    }
    // 99.9 degrees stand only at levels the file has flagged.
    const FlagColumn* flags = FindFlags(cast.levels, "temperature", FlagSource::kAutomatic);
    // Fatal, because the loop below dereferences the column.
    ASSERT_NE(flags, nullptr);
    for (std::size_t i = 0; i < cast.levels.size(); ++i)
      if (cast.levels.temperature[i] == 99.9) {
        ++hot;
        EXPECT_NE(flags->values[i], 0) << cast.meta.wodUniqueCast << " level " << i + 1;
      }
  }
  EXPECT_EQ(xbts, 77);
  EXPECT_EQ(recomputed, 52);
  EXPECT_EQ(unknown, 24);
  // Without one such level the flag check above would pass having tested nothing.
  EXPECT_GT(hot, 0);
}

TEST(RealWodFiles, EveryCastWritesBackByteForByte) {
  for (const char* relative : kFiles) {
    // A missing file ends the whole test here, so the files after it in kFiles are not tried
    // either.
    REAL_FILE(path, relative);
    std::size_t casts = 0;
    const ReadOutcome outcome = ScanWodFile(
        path,
        [&](std::string_view text, const CastPlace& place) {
          ++casts;
          WodCast wod;
          WodError error;
          EXPECT_TRUE(ParseWodCast(text, wod, error)) << relative << " cast " << place.number
                                                      << ": " << error.what;
          std::string written, reason;
          EXPECT_TRUE(FormatWodCast(wod, written, reason)) << reason;
          EXPECT_EQ(written, text) << relative << " cast " << place.number;
          return true;
        },
        nullptr);
    EXPECT_TRUE(outcome.ok) << relative;
    // A scan that found no cast would otherwise pass unnoticed.
    EXPECT_GT(casts, 0u) << relative;
  }
}

TEST(RealWodFiles, EveryCastComesBackTheSameThroughTheCastModel) {
  for (const char* relative : kFiles) {
    REAL_FILE(path, relative);
    const std::vector<Cast> casts = ReadCasts(path);
    std::string file;
    for (const Cast& cast : casts) {
      std::vector<std::string> notes;
      std::string reason;
      // Appends, so `file` grows into one text holding the casts in order, which is then read as a
      // whole.
      ASSERT_TRUE(AppendWodCast(cast, file, notes, reason)) << reason;
      EXPECT_TRUE(notes.empty()) << relative << ": " << notes.front();
    }
    std::size_t k = 0;
    const ReadOutcome outcome = ReadWodBytes(
        file,
        [&](Cast& back) {
          // A surplus cast is counted but not compared, which keeps the index in range; the count
          // check at the end reports it.
          if (k < casts.size())
            xbt::testing::ExpectSameCast(casts[k], back,
                                         std::string(relative) + " cast " + std::to_string(k + 1));
          ++k;
          return true;
        },
        nullptr);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(k, casts.size());
  }
}

}  // namespace
}  // namespace xbt::wod
