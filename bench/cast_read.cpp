// The readers of outside formats timed by bench/harness.py, and the year of
// WOD casts they read.
//
//   xbt_cast_read make-wod OUT.wod.gz COUNT   (untimed) COUNT XBT casts of one
//                       year written as WOD native ASCII, gzip-compressed:
//                       from 80 to 1,400 levels each (a few at every metre,
//                       most at the levels an archive keeps), with WOD flags,
//                       the secondary headers of an XBT and a correction state
//   xbt_cast_read make-bufr OUT.bufr WOD COUNT  (untimed) the first COUNT casts
//                       of a WOD file as 3 15 004 messages, each with a ship,
//                       a Deep Blue probe and a GTS heading before it
//   xbt_cast_read wod FILE          (timed) every cast read, nothing else
//   xbt_cast_read wod-qc FILE       (timed) every cast read and quality-
//                       controlled
//   xbt_cast_read wod-cf FILE OUT.nc  (timed) every cast read, quality-
//                       controlled and written into one CF cruise file (the
//                       automatic flags beside the file's)
//   xbt_cast_read bufr FILE         (timed) every 3 15 004 message read
//   xbt_cast_read inflate FILE      (timed) the floor of reading WOD: the file
//                       decompressed and its bytes scanned (lines counted,
//                       digits summed), nothing parsed
//
// Each timed mode prints what it saw (casts, levels) on one line, so that
// the harness can tell the programs read the same.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cast/cast.h"
#include "formats/bufr/bufr_message.h"
#include "formats/bufr/bufr_reader.h"
#include "formats/netcdf/netcdf_layout.h"
#include "formats/wod/wod_cast.h"
#include "formats/wod/wod_reader.h"
#include "qc/quality_control.h"

namespace {

// A small generator, the same sequence on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  double Uniform() {  // [0, 1)
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }

 private:
  std::uint64_t state_;
};

xbt::Cast YearCast(int k, int count, Random& random) {
  xbt::Cast cast;
  xbt::CastMetadata& m = cast.meta;
  m.wodUniqueCast = 20000000 + k;
  m.country = k % 3 == 0 ? "AU" : k % 3 == 1 ? "US" : "JP";
  m.codes.push_back({"cruise", std::to_string(900000 + k / 40)});
  const int day = 1 + k * 365 / count;  // day of the year
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0, left = day;
  while (left > kDays[month]) left -= kDays[month++];
  m.time = {2015, month + 1, left, static_cast<int>(random.Uniform() * 24),
            static_cast<int>(random.Uniform() * 60), 0.0};
  m.latitude = std::round((-60.0 + 120.0 * random.Uniform()) * 1000.0) / 1000.0;
  m.longitude = std::round((-180.0 + 360.0 * random.Uniform()) * 1000.0) / 1000.0;
  m.wodProbeType = 2;
  m.recorderCode = k % 2 == 0 ? 6 : 72;
  m.codes.push_back({"3", std::to_string(7000 + k % 50)});
  m.codes.push_back({"4", std::to_string(300 + k % 20)});
  m.codes.push_back({"29", "2"});
  m.codes.push_back({"33", k % 4 == 0 ? "0" : "1"});
  m.codes.push_back({"54", k % 4 == 0 ? "-1" : "0"});
  m.codes.push_back({"v1.5", std::to_string(200 + k % 30)});

  // A few full-resolution drops at every ~0.65 m, most at the levels kept.
  const bool full = k % 10 == 0;
  const std::size_t levels = full ? 1200 + static_cast<std::size_t>(random.Uniform() * 200)
                                  : 80 + static_cast<std::size_t>(random.Uniform() * 170);
  const double step = full ? 0.65 : 900.0 / static_cast<double>(levels);
  const double surface = 10.0 + 20.0 * random.Uniform();
  const double thermocline = 60.0 + 140.0 * random.Uniform();
  cast.levels.depth.resize(levels);
  cast.levels.temperature.resize(levels);
  for (std::size_t i = 0; i < levels; ++i) {
    const double depth = std::round(step * static_cast<double>(i) * 100.0) / 100.0;
    const double t = surface -
                     (surface - 4.0) * (0.5 + 0.5 * std::tanh((depth - thermocline) / 80.0)) -
                     depth / 600.0 + 0.02 * (random.Uniform() - 0.5);
    cast.levels.depth[i] = depth;
    cast.levels.temperature[i] = std::round(t * 1000.0) / 1000.0;
  }
  std::vector<std::uint8_t> flags(levels, 0);
  if (levels > 100 && k % 7 == 0) flags[levels - 1] = 3;
  cast.levels.flags.push_back({"depth", xbt::FlagScheme::kWod, xbt::FlagSource::kAutomatic, "",
                               std::vector<std::uint8_t>(levels, 0)});
  cast.levels.flags.push_back(
      {"temperature", xbt::FlagScheme::kWod, xbt::FlagSource::kAutomatic, "", flags});
  m.profileFlag = 0;
  m.profileFlagScheme = xbt::FlagScheme::kWod;
  return cast;
}

int MakeWod(const char* path, int count) {
  gzFile out = gzopen(path, "wb6");
  if (out == nullptr) return 2;
  Random random(20150101);
  std::string text;
  std::size_t levels = 0;
  for (int k = 0; k < count; ++k) {
    const xbt::Cast cast = YearCast(k, count, random);
    std::vector<std::string> notes;
    std::string reason;
    text.clear();
    if (!xbt::wod::AppendWodCast(cast, text, notes, reason)) {
      std::fprintf(stderr, "xbt_cast_read: cast %d: %s\n", k, reason.c_str());
      return 1;
    }
    levels += cast.levels.size();
    if (gzwrite(out, text.data(), static_cast<unsigned>(text.size())) !=
        static_cast<int>(text.size()))
      return 2;
  }
  gzclose(out);
  std::printf("%d casts, %zu levels\n", count, levels);
  return 0;
}

int MakeBufr(const char* path, const char* wod, int count) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 2;
  xbt::bufr::BufrEncoder encoder;
  int written = 0;
  std::string reason;
  const xbt::ReadOutcome outcome = xbt::wod::ReadWodFile(
      wod,
      [&](xbt::Cast& cast) {
        cast.meta.callSign = "VLMJ";
        cast.meta.shipName = "RV INVESTIGATOR";
        cast.meta.probeCode = 52;
        cast.meta.recorderCode = 72;
        std::vector<std::uint8_t> message;
        if (!encoder.Encode(cast, {}, message, reason)) return false;
        std::fputs("\x01\r\r\n001\r\r\nIOSS01 AMMC 162000\r\r\n", out);
        std::fwrite(message.data(), 1, message.size(), out);
        std::fputs("\r\r\n\x03", out);
        return ++written < count;
      },
      nullptr);
  if (!outcome.ok || !reason.empty()) {
    std::fprintf(stderr, "xbt_cast_read: %s%s\n", outcome.reason.c_str(), reason.c_str());
    return 1;
  }
  std::printf("%d messages\n", written);
  return std::fclose(out) == 0 ? 0 : 2;
}

struct Totals {
  std::size_t casts = 0, levels = 0, notes = 0, flagged = 0;
};

int Print(const xbt::ReadOutcome& outcome, const Totals& totals) {
  if (!outcome.ok) {
    std::fprintf(stderr, "xbt_cast_read: %s\n", outcome.reason.c_str());
    return 2;
  }
  std::printf("%zu casts, %zu levels, %zu notes%s\n", totals.casts, totals.levels, totals.notes,
              totals.flagged > 0
                  ? (", " + std::to_string(totals.flagged) + " levels flagged").c_str()
                  : "");
  return 0;
}

// Quality control of a cast: its levels' flags in a column of their own.
std::size_t Check(xbt::Cast& cast) {
  xbt::qc::Profile profile;
  profile.depth = cast.levels.depth;
  profile.temperature = cast.levels.temperature;
  profile.latitude = cast.meta.latitude;
  profile.longitude = cast.meta.longitude;
  profile.year = cast.meta.time.year;
  profile.month = cast.meta.time.month;
  profile.day = cast.meta.time.day;
  profile.hour = cast.meta.time.hour;
  profile.minute = cast.meta.time.minute;
  xbt::qc::Result result = xbt::qc::Check(profile);
  std::size_t flagged = 0;
  for (const std::uint8_t flag : result.flag) flagged += flag == 3 || flag == 4;
  cast.levels.flags.push_back({"temperature", xbt::FlagScheme::kIode, xbt::FlagSource::kAutomatic,
                               xbt::netcdf::kAutomaticFlagsOrigin, std::move(result.flag)});
  return flagged;
}

// Reads every cast of a WOD file; with `qc` checks each, and with `cruise`
// writes each into that CF cruise file too.
int ReadWod(const char* path, bool qc, const char* cruise = nullptr) {
  Totals totals;
  xbt::netcdf::CruiseWriter writer;
  std::string reason;
  if (cruise != nullptr && !writer.Open(cruise, {"xbt_cast_read wod-cf", ""}, reason)) {
    std::fprintf(stderr, "xbt_cast_read: %s: %s\n", cruise, reason.c_str());
    return 2;
  }
  const xbt::ReadOutcome outcome = xbt::wod::ReadWodFile(
      path,
      [&](xbt::Cast& cast) {
        ++totals.casts;
        totals.levels += cast.levels.size();
        if (qc) totals.flagged += Check(cast);
        return cruise == nullptr || writer.Add(cast, nullptr, reason);
      },
      [&](const std::string&) { ++totals.notes; });
  if (cruise != nullptr && (!reason.empty() || !writer.Finish(reason))) {
    std::fprintf(stderr, "xbt_cast_read: %s: %s\n", cruise, reason.c_str());
    return 2;
  }
  return Print(outcome, totals);
}

int ReadBufr(const char* path) {
  Totals totals;
  const xbt::ReadOutcome outcome = xbt::bufr::ReadBufrFile(
      path,
      [&](xbt::Cast& cast) {
        ++totals.casts;
        totals.levels += cast.levels.size();
        return true;
      },
      [&](const std::string&) { ++totals.notes; });
  return Print(outcome, totals);
}

int Inflate(const char* path) {
  gzFile in = gzopen(path, "rb");
  if (in == nullptr) return 2;
  gzbuffer(in, 1 << 16);
  std::vector<char> buffer(1 << 16);
  std::size_t lines = 0, bytes = 0;
  std::uint64_t digits = 0;
  int got = 0;
  while ((got = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    bytes += static_cast<std::size_t>(got);
    for (int i = 0; i < got; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      lines += c == '\n';
      if (c >= '0' && c <= '9') digits += static_cast<std::uint64_t>(c - '0');
    }
  }
  gzclose(in);
  std::printf("%zu bytes, %zu lines, digits summing to %llu\n", bytes, lines,
              static_cast<unsigned long long>(digits));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make-wod" && argc == 4) return MakeWod(argv[2], std::atoi(argv[3]));
  if (mode == "make-bufr" && argc == 5) return MakeBufr(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "wod" && argc == 3) return ReadWod(argv[2], false);
  if (mode == "wod-qc" && argc == 3) return ReadWod(argv[2], true);
  if (mode == "wod-cf" && argc == 4) return ReadWod(argv[2], true, argv[3]);
  if (mode == "bufr" && argc == 3) return ReadBufr(argv[2]);
  if (mode == "inflate" && argc == 3) return Inflate(argv[2]);
  std::fprintf(stderr,
               "usage: xbt_cast_read make-wod OUT.wod.gz COUNT | make-bufr OUT.bufr WOD COUNT | "
               "wod FILE | wod-qc FILE | wod-cf FILE OUT.nc | bufr FILE | inflate FILE\n");
  return 2;
}
