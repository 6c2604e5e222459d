// Telling a file's kind from its bytes: each kind by what marks it, names
// never, and the real files of the shared data each as what it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/any/file_kind.h"
#include "reports/xbt_report.h"
#include "tests/test_files.h"
#include "tests/test_records.h"
#include "tests/test_reports.h"

#ifdef XBT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace xbt::formats {
namespace {

using testing::Bytes;

// Copies the characters by iterators, so zero bytes held in the string are kept.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A sound full-resolution record of three samples.
Bytes SoundRecord() {
  XbtReport report;
  report.SetCallSign("KXYZ9");
  report.SetDateTime(testing::Calendar(2024, 3, 12, 14, 30));
  report.SetLatitude(-33.5);
  report.SetLongitude(151.25);
  report.SetInstrumentType(52);
  report.SetTypeOfData(1);
  for (float t : {21.5f, 21.25f, 20.75f}) report.AddTemperature(t);
  bool tagged = false;
  // Set last, after the temperatures, so that the tag covers the report as it is packed on the
  // next line.
  report.SetUniqueTag(report.ComputeUniqueTag(&tagged));
  return testing::Copy(report.Pack(1));
}

// The start of the first cast of a WOD18 file (wodpy's classic example).
const std::string kWodCast =
    "C41303567064US5112031934 8 744210374426193562-17227140 6110101201013011182205814\n"
    "01118220291601118220291901024721 8STOCS85A3 41032151032165-500632175-50023218273\n";

#ifdef XBT_HAVE_ZLIB
// Compresses the text into one gzip stream in a single deflate call, which works only because the
// output buffer is large enough from the start.
Bytes Gzipped(const std::string& text) {
  // compressBound allows for the short zlib wrapper. The gzip header and trailer take 18 bytes
  // instead of 6, which the extra 32 cover.
  Bytes out(compressBound(static_cast<uLong>(text.size())) + 32);
  // The braces zero the allocator fields, which deflateInit2 reads; null there selects zlib's own
  // allocation.
  z_stream stream{};
  // 15 is the largest window, 32 KiB, and adding 16 asks for a gzip wrapper instead of a zlib one.
  deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Cuts off the unused end of the buffer; otherwise zero bytes would follow the gzip trailer.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}
#endif

TEST(DetectFileKind, EachKindByWhatMarksIt) {
  const Bytes record = SoundRecord();
  ASSERT_FALSE(record.empty());
  Bytes damaged = record;
  // A bit of the first temperature: the tag no longer matches the bytes.
  const int bit = testing::kProfileBit + 2;
  // Bits count from 1 with the highest of each byte first, so bit 17 would be byte 2 under the
  // mask 0x80.
  damaged[static_cast<std::size_t>(bit - 1) / 8] ^= static_cast<std::uint8_t>(0x80u >> ((bit - 1) % 8));
  Bytes bufr = Of("IOSC01 RJTD 170700\r\r\nBUFR");
  // After the word BUFR come a length of three bytes, highest first, and the edition: 0, 0, 200 is
  // 200 bytes, and 4 is edition 4. Only the first 8 bytes of that message are here, so the start
  // alone must be enough. In the text case below, the characters "4 m" and "e" stand in those
  // places.
  for (int b : {0, 0, 200, 4}) bufr.push_back(static_cast<std::uint8_t>(b));
  // A file's first bytes and the kind expected. The netCDF strings carry an explicit length of 8
  // because they hold zeros, at which a plain literal would end: three letters, a version byte and
  // four zeros.
  struct Case {
    const char* name;
    Bytes bytes;
    FileKind kind;
  } cases[] = {
      {"empty", {}, FileKind::kEmpty},
      {"sound record", record, FileKind::kRecord},
      {"damaged record", damaged, FileKind::kRecord},
      {"classic netCDF", Of(std::string("CDF\x01\0\0\0\0", 8)), FileKind::kNetcdf},
      {"64-bit data netCDF", Of(std::string("CDF\x05\0\0\0\0", 8)), FileKind::kNetcdf},
      {"netCDF-4", Of("\x89HDF\r\n\x1a\n and the rest"), FileKind::kNetcdf},
      {"BUFR after a GTS heading", bufr, FileKind::kBufr},
      {"the word BUFR in text", Of("BUFR4 messages are described in the manual\n"),
       FileKind::kUnknown},
      {"older EDF", Of("// This is a MK21 EXPORT DATA FILE  (EDF)\r\n//\r\n"), FileKind::kEdfExport},
      {"newer EDF", Of("// MK21 EXPORT DATA FILE  (EDF)\n"), FileKind::kEdfExport},
      {".prf banner", Of("// OVRA MK21 Data File\n"), FileKind::kPrfExport},
      {".prf label", Of("Launch Date            : 20240321\n"), FileKind::kPrfExport},
      {".prf data marker", Of("// Data\n12.5 18.25\n"), FileKind::kPrfExport},
      {"a label that is no .prf label", Of("Launch Date : 20240321\n"), FileKind::kUnknown},
      {"WOD18 cast", Of(kWodCast), FileKind::kWodAscii},
      {"IQuOD cast", Of("Q3373813393621JP5371812000 1 4332370664345883-7741342433-150 2110101\n"),
       FileKind::kWodAscii},
      {"no WOD version character", Of("D41303567064US5112031934 8 7442103744261935\n"),
       FileKind::kUnknown},
      {"ODF text", Of("ODF_HEADER,\n  FILE_SPECIFICATION = 'XBT_1992020_10_1_',\n"),
       FileKind::kUnknown},
  };
  // The second argument says that the bytes are the whole file, not just its head.
  for (const Case& c : cases)
    EXPECT_EQ(DetectFileKind(c.bytes, true).kind, c.kind) << c.name;
  EXPECT_TRUE(DetectFileKind(record, true).record.sound);
  // Damage does not change the kind: the table above expects kRecord for these bytes too, and only
  // the check that comes with it tells the two apart.
  EXPECT_FALSE(DetectFileKind(damaged, true).record.sound);
  EXPECT_TRUE(DetectFileKind(damaged, true).record.tagChecked);
}

TEST(DetectFileKind, FilesOfNoKindAreTextOrBytes) {
  Bytes noise(600);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 151 + 7);
  // Files of no kind, with whether they pass for text. In the Latin-1 case the literal is split
  // before the C, since C is a hex digit and would otherwise become part of the escape \xB0.
  struct Case {
    const char* name;
    Bytes bytes;
    bool text;
  } cases[] = {
      {"ODF text", Of("ODF_HEADER,\n  COUNTRY_INSTITUTE_CODE = 1810,\n"), true},
      {"UTF-16 with its mark", Of(std::string("\xFF\xFEO\0D\0F\0", 8)), true},
      {"Latin-1 text", Of("Temp\xE9rature de l'eau: 12.5 \xB0""C\n"), true},
      {"noise", noise, false},
      {"all ones", Bytes(300, 0xFF), false},
  };
  for (const Case& c : cases) {
    const Detection found = DetectFileKind(c.bytes, true);
    EXPECT_EQ(found.kind, FileKind::kUnknown) << c.name;
    EXPECT_EQ(found.text, c.text) << c.name;
    // Even a file of no kind must say why it is not a record.
    EXPECT_FALSE(found.record.reason.empty()) << c.name;
  }
}

TEST(DetectFileKind, GzipIsLookedInto) {
#ifndef XBT_HAVE_ZLIB
  // The skip returns from the test. The rest has to be left out by the preprocessor as well,
  // because Gzipped exists only with zlib.
  GTEST_SKIP() << "no zlib";
#else
  const Detection wod = DetectFileKind(Gzipped(kWodCast), true);
  EXPECT_EQ(wod.kind, FileKind::kWodAscii);
  EXPECT_TRUE(wod.compressed);
  // The compression is reported even when the text inside is of no known kind.
  const Detection other = DetectFileKind(Gzipped("some other text\n"), true);
  EXPECT_EQ(other.kind, FileKind::kUnknown);
  EXPECT_TRUE(other.compressed);
  // Cut short: what inflates is still looked at.
  Bytes cut = Gzipped(kWodCast + kWodCast + kWodCast);
  // Half the stream has lost its end and the gzip trailer with its checksum, so inflating cannot
  // finish properly; the kind must come from the beginning of the text.
  cut.resize(cut.size() / 2);
  EXPECT_EQ(DetectFileKind(cut, true).kind, FileKind::kWodAscii);
#endif
}

TEST(DetectFileKind, AFileLongerThanAnyRecordIsNone) {
  const Bytes record = SoundRecord();
  // One byte more than the longest record, with a sound record laid over its start. Only the
  // length, and the false passed below, can tell the reader that this is no record.
  Bytes head(kMaxRecordBytes + 1, 0x41);
  std::copy(record.begin(), record.end(), head.begin());
  EXPECT_NE(DetectFileKind(head, false).kind, FileKind::kRecord);
}

TEST(NamedAsAnotherKind, EndingsOfOtherFormats) {
  // Case does not matter, and an ending still counts with .gz after it, as in w.dat.gz.
  for (const char* name : {"a.prf", "A.EDF", "x.nc", "m.bufr", "w.dat", "w.dat.gz"})
    EXPECT_TRUE(NamedAsAnotherKind(name)) << name;
  // An ending needs its dot, so "nc" alone is none, and only the last one counts: edf.bin ends in
  // .bin.
  for (const char* name : {"drop.bin", "drop", "nc", "edf.bin"})
    EXPECT_FALSE(NamedAsAnotherKind(name)) << name;
}

// The real files of the shared data, read in place.
TEST(DetectFileKind, RealFilesOfTheSharedData) {
  namespace fs = std::filesystem;
  // Every entry of a folder is expected to be of the one kind given, so a stray file put there
  // fails the test.
  struct Folder {
    const char* folder;
    FileKind kind;
  } folders[] = {
      {"xbt/edf_mk21", FileKind::kEdfExport},   {"xbt/edf_other_probes", FileKind::kEdfExport},
      {"xbt/mqnc_imos", FileKind::kNetcdf},     {"xbt/imos_fv01", FileKind::kNetcdf},
      {"bufr", FileKind::kBufr},                {"xbt/odf", FileKind::kUnknown},
      {"xbt/ubt", FileKind::kUnknown},
  };
  std::size_t seen = 0;
  for (const Folder& f : folders) {
    const fs::path folder = testing::RealDataPath(f.folder);
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const auto bytes = testing::ReadBytes(entry.path().string());
      const bool whole = bytes.size() <= kMaxRecordBytes;
      // At most one byte beyond the longest record is passed, enough to show that the file is
      // longer. A file of kMaxRecordBytes + 500 bytes gives kMaxRecordBytes + 1 of them and whole
      // false; one of 100 bytes gives all 100 and true.
      const std::span<const std::uint8_t> head(bytes.data(),
                                               std::min(bytes.size(), kMaxRecordBytes + 1));
      const Detection found = DetectFileKind(head, whole);
      EXPECT_EQ(found.kind, f.kind) << entry.path();
      if (f.kind == FileKind::kUnknown) {
        EXPECT_TRUE(found.text) << entry.path();
      }
      ++seen;
    }
  }
  const fs::path wod = testing::RealDataPath("wod");
  if (fs::is_directory(wod)) {
    for (const auto& entry : fs::directory_iterator(wod)) {
      const auto bytes = testing::ReadBytes(entry.path().string());
      const std::span<const std::uint8_t> head(bytes.data(),
                                               std::min(bytes.size(), kMaxRecordBytes + 1));
      // This folder mixes two kinds, so here the ending says what to expect; the detector itself
      // is given only bytes.
      const FileKind expected =
          entry.path().extension() == ".nc" ? FileKind::kNetcdf : FileKind::kWodAscii;
      EXPECT_EQ(DetectFileKind(head, bytes.size() <= kMaxRecordBytes).kind, expected)
          << entry.path();
      ++seen;
    }
  }
  // seen counts the files of both loops, so the test is skipped only when neither found one.
  if (seen == 0) GTEST_SKIP() << "no shared data under " << testing::RealDataPath("");
}

}  // namespace
}  // namespace xbt::formats
