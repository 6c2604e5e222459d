// Reading any file into casts: what each kind hands over, and the outcome of
// every file that gives no cast.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/any/any_reader.h"
#include "reports/xbt_report.h"
#include "tests/test_files.h"
#include "tests/test_records.h"
#include "tests/test_reports.h"

namespace xbt::formats {
namespace {

using testing::Bytes;

// What one call of ReadFile gave, kept for checks after the call. casts and withReport grow
// together in the same callback, so index i in both speaks of the same cast.
struct Read {
  FileOutcome outcome;
  std::vector<Cast> casts;
  std::vector<bool> withReport;
  std::vector<std::string> notes;
};

// Runs ReadFile with callbacks that only collect, and answers true at each cast so that the
// reading goes on to the end of the file.
Read ReadAll(const std::string& path, const ReadOptions& options = {}) {
  Read read;
  read.outcome = ReadFile(
      path, options,
      [&](SourceCast& source) {
        read.casts.push_back(source.cast);
        // Only whether there was a report is kept, not the pointer, so nothing here depends on how
        // long the report lives after the callback.
        read.withReport.push_back(source.report != nullptr);
        return true;
      },
      [&](const std::string& note) { read.notes.push_back(note); });
  return read;
}

// Builds the string from an iterator pair, so zero bytes inside the data are written too; going
// through a C string would end the file at the first of them.
std::string Write(const testing::ScratchDirectory& dir, const std::string& name, const Bytes& bytes) {
  return dir.Write(name, std::string(bytes.begin(), bytes.end())).string();
}

TEST(ReadFile, ARecordIsOneCastWithItsReport) {
  const testing::ScratchDirectory dir;
  XbtReport report;
  report.SetCallSign("KXYZ9");
  report.SetDateTime(testing::Calendar(2024, 3, 12, 14, 30));
  report.SetLatitude(-33.5);
  report.SetLongitude(151.25);
  report.SetInstrumentType(52);
  report.SetTypeOfData(1);
  // Both temperatures are multiples of a quarter, which float and double hold exactly; that is why
  // the cast's column can be compared with == below.
  for (float t : {21.5f, 21.25f}) report.AddTemperature(t);
  bool tagged = false;
  // The tag is computed from what the report holds, so this comes after the setters and before
  // Pack. A value changed later would leave a tag that does not match the record.
  report.SetUniqueTag(report.ComputeUniqueTag(&tagged));
  Bytes record = testing::Copy(report.Pack(1));
  const std::string path = Write(dir, "drop.bin", record);

  // The checks are carried out of the callback because ASSERT macros need a function returning
  // void, and the callback returns bool. Their count also proves that the callback ran exactly
  // once; had it not run, the expectations inside it would have passed unnoticed.
  std::vector<RecordCheck> checks;
  const FileOutcome outcome = ReadFile(
      path, {},
      [&](SourceCast& source) {
        EXPECT_EQ(source.kind, FileKind::kRecord);
        EXPECT_EQ(source.number, 1u);
        EXPECT_NE(source.report, nullptr);
        EXPECT_EQ(source.packed, record);
        EXPECT_EQ(source.cast.meta.callSign, "KXYZ9");
        EXPECT_EQ(source.cast.levels.temperature, (std::vector<double>{21.5, 21.25}));
        checks.push_back(source.check);
        return true;
      },
      [](const std::string& note) { ADD_FAILURE() << note; });
  EXPECT_TRUE(outcome);
  EXPECT_EQ(outcome.casts, 1u);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_TRUE(checks[0].sound);

  // A damaged record is handed over too, its check telling the damage.
  const int bit = testing::kProfileBit + 2;  // in the first temperature
  // Bits are counted from 1, the highest bit of a byte first: bit 10 is in byte (10 - 1) / 8 = 1
  // under the mask 0x80 >> 1 = 0x40. The XOR flips the bit whatever its value, so the record is
  // sure to differ.
  record[static_cast<std::size_t>(bit - 1) / 8] ^= static_cast<std::uint8_t>(0x80u >> ((bit - 1) % 8));
  // Without this the sound check of the first reading would stay at index 0 and the count below
  // would be 2.
  checks.clear();
  ReadFile(
      Write(dir, "damaged.bin", record), {},
      [&](SourceCast& source) {
        checks.push_back(source.check);
        return true;
      },
      [](const std::string&) {});
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_FALSE(checks[0].sound);
  // Tells the damage found by comparing the tag apart from a record whose tag was not looked at.
  EXPECT_TRUE(checks[0].tagChecked);
}

TEST(ReadFile, AnExportIsReadByItsContentWhateverItsName) {
  const testing::ScratchDirectory dir;
  const std::string prf = std::string(XBT_EXAMPLES_DIR) + "/T7_00103.prf";
  // The same bytes under an ending that says nothing of the format; the loop expects the same
  // result from both paths.
  const std::string renamed = Write(dir, "T7_00103.txt", testing::ReadBytes(prf));
  ReadOptions options;
  // The call sign expected below is this one, so the test also shows that the export options reach
  // the cast.
  options.exports.WMO_ID = "VLMJ";
  for (const std::string& path : {prf, renamed}) {
    const Read read = ReadAll(path, options);
    // An ASSERT, since the lines below index the first cast; when it fails it ends the whole test,
    // not just this turn of the loop.
    ASSERT_TRUE(read.outcome) << path << ": " << read.outcome.reason;
    EXPECT_EQ(read.outcome.kind, FileKind::kPrfExport);
    ASSERT_EQ(read.casts.size(), 1u);
    EXPECT_TRUE(read.withReport[0]);
    EXPECT_EQ(read.casts[0].format, "prf");
    EXPECT_EQ(read.casts[0].meta.callSign, "VLMJ");
    EXPECT_EQ(read.casts[0].meta.probeCode, 42);  // T-7
    EXPECT_EQ(read.casts[0].levels.size(), 140u);
  }
}

TEST(ReadFile, FilesThatGiveNoCast) {
  const testing::ScratchDirectory dir;
  // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here. A
  // reader that opened it like a plain file would hang the test instead of failing it.
  mkfifo((dir / "fifo.bin").c_str(), 0600);
  std::filesystem::create_directory(dir / "folder.bin");
  Bytes noise(600);
  // A fixed pattern, 7, 158, 53 and so on modulo 256, the same at every run. The type, point count
  // and size in the reason expected for noise.bin come from these bytes, so a change to the
  // formula changes that text.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 151 + 7);
  const std::string unknown = "an MK21 export, or a netCDF, BUFR or WOD file of a known layout";
  // One file that gives no cast. reason is only the beginning of the text expected. The two empty
  // files differ in name alone: under .bin the file is refused as an incomplete drop, under .edf
  // it counts as holding no drop.
  struct Case {
    std::string path;
    ReadStatus status;
    std::string reason;
  } cases[] = {
      {(dir / "absent.bin").string(), ReadStatus::kUnreadable, "No such file or directory"},
      {(dir / "folder.bin").string(), ReadStatus::kUnreadable, "Is a directory"},
      {(dir / "fifo.bin").string(), ReadStatus::kUnreadable, "not a regular file"},
      {Write(dir, "empty.bin", {}), ReadStatus::kRefused, "empty (incomplete drop)"},
      {Write(dir, "empty.edf", {}), ReadStatus::kNoDrop, "empty: holds no drop"},
      {Write(dir, "odf.edf", testing::Bytes{'O', 'D', 'F', '_', 'H', 'E', 'A', 'D', 'E', 'R', ',', '\n'}),
       ReadStatus::kNoDrop,
       "holds no drop: not an MK21 export, an XBT record, or a netCDF, BUFR or WOD file of a "
       "known layout"},
      {Write(dir, "noise.bin", noise), ReadStatus::kNoDrop,
       "holds no drop: not an XBT record (600 bytes, but a record of type 3 with 39790 points "
       "has 129396), " + unknown},
      {Write(dir, "foreign.nc", {'C', 'D', 'F', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       ReadStatus::kUnreadable, "netCDF file of no known layout"},
  };
  for (const Case& c : cases) {
    const Read read = ReadAll(c.path);
    EXPECT_EQ(read.outcome.status, c.status) << c.path;
    // Compares just as many characters as the case gives, so more detail may follow. An actual
    // reason shorter than that is taken whole and fails the comparison.
    EXPECT_EQ(read.outcome.reason.substr(0, c.reason.size()), c.reason) << c.path;
    EXPECT_TRUE(read.casts.empty()) << c.path;
  }
}

TEST(ReadFile, ForeignRealFilesAreRefusedByName) {
  std::size_t seen = 0;
  for (const char* name : {"xbt/odf/oce-issues__1808_XBT_1992020_10_1_.ODF",
                           "xbt/ubt/oce-issues__2289_44687.ubt",
                           "xbt/short_samples/oce__xbt_noaa2.ubt"}) {
    const std::string path = testing::RealDataPath(name);
    // The shared data need not be installed; a missing file is passed over, and the others are
    // still checked.
    if (!std::filesystem::exists(path)) continue;
    const Read read = ReadAll(path);
    EXPECT_EQ(read.outcome.status, ReadStatus::kNoDrop) << name;
    // The whole reason is compared here, not just its beginning, so further detail after it would
    // fail.
    EXPECT_EQ(read.outcome.reason,
              "holds no drop: not an MK21 export, an XBT record, or a netCDF, BUFR or WOD file "
              "of a known layout")
        << name;
    ++seen;
  }
  // Skips only when not one of the files was found; with some of them present the test counts as
  // run.
  if (seen == 0) GTEST_SKIP() << "no shared data under " << testing::RealDataPath("");
}

TEST(ReadFile, NetcdfDropsComeWithTheFilesFlagsAndHistory) {
  const std::string path =
      testing::RealDataPath("xbt/mqnc_imos/aodn__CSIROXBT2018_89_00_97_78ed.nc");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there";
  const Read read = ReadAll(path);
  ASSERT_TRUE(read.outcome) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), 1u);
  EXPECT_TRUE(read.withReport[0]);
  const Cast& cast = read.casts[0];
  EXPECT_EQ(cast.format, "mqnc");
  const FlagColumn* expert = FindFlags(cast.levels, "temperature", FlagSource::kExpert);
  // Must stop the test when the column is missing, as the next lines dereference the pointer.
  ASSERT_NE(expert, nullptr);
  EXPECT_EQ(expert->scheme, FlagScheme::kMqnc);
  EXPECT_EQ(expert->origin, "ProfQP");
  // Flags go by level: the column needs exactly one value for each level of the cast.
  EXPECT_EQ(expert->values.size(), cast.levels.size());
  EXPECT_FALSE(cast.history.empty());
  EXPECT_FALSE(CodeValue(cast.meta, "PEQ$").empty());
  // CheckColumns answers with a text that is empty when it has no complaint; the text is printed
  // when there is one.
  EXPECT_TRUE(CheckColumns(cast.levels).empty()) << CheckColumns(cast.levels);
}

}  // namespace
}  // namespace xbt::formats
