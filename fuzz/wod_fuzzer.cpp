// Any bytes read as WOD native ASCII (the first byte odd: gzip-compressed
// first, so that the inflating reader sees whole streams too). Checked: an
// input refused only with a reason; every cast handed over has columns that
// fit; a cast written back as WOD reads back as one cast with the same
// depths and temperatures; a cast's text that parses writes out as text that
// parses and writes out the same again.
#include <zlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/wod/wod_cast.h"
#include "formats/wod/wod_format.h"
#include "formats/wod/wod_reader.h"
#include "fuzz/fuzz_check.h"

namespace {

std::string Gzipped(std::string_view plain) {
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&stream, plain.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view plain(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string compressed = (data[0] & 1) ? Gzipped(plain) : std::string();
  const std::string_view bytes = (data[0] & 1) ? std::string_view(compressed) : plain;

  const xbt::ReadOutcome outcome = xbt::wod::ReadWodBytes(
      bytes,
      [](xbt::Cast& cast) {
        XBT_FUZZ_CHECK(xbt::CheckColumns(cast.levels).empty(), "columns that do not fit");
        std::string file, reason;
        std::vector<std::string> notes;
        if (!xbt::wod::AppendWodCast(cast, file, notes, reason)) {
          XBT_FUZZ_CHECK(!reason.empty(), "a cast refused without a reason");
          return true;
        }
        std::vector<xbt::Cast> back;
        xbt::wod::ReadWodBytes(
            file, [&](xbt::Cast& again) { return back.push_back(std::move(again)), true; },
            nullptr);
        XBT_FUZZ_CHECK(back.size() == 1, "a cast written does not read back as one cast");
        XBT_FUZZ_CHECK(back[0].levels.size() == cast.levels.size(), "levels lost on the way");
        for (std::size_t i = 0; i < cast.levels.size(); ++i) {
          XBT_FUZZ_CHECK(Same(back[0].levels.depth[i], cast.levels.depth[i]), "a depth changed");
          if (!std::isnan(cast.levels.depth[i]))
            XBT_FUZZ_CHECK(Same(back[0].levels.temperature[i], cast.levels.temperature[i]),
                           "a temperature changed");
        }
        return true;
      },
      [](const std::string& note) { XBT_FUZZ_CHECK(!note.empty(), "a note without words"); });
  if (!outcome.ok) XBT_FUZZ_CHECK(!outcome.reason.empty(), "refused without a reason");

  xbt::wod::ScanWodBytes(
      bytes,
      [](std::string_view text, const xbt::wod::CastPlace&) {
        xbt::wod::WodCast cast;
        xbt::wod::WodError error;
        if (!xbt::wod::ParseWodCast(text, cast, error)) {
          XBT_FUZZ_CHECK(!error.what.empty() && error.offset <= text.size(),
                         "a failure without its place");
          return true;
        }
        std::string once, twice, reason;
        XBT_FUZZ_CHECK(xbt::wod::FormatWodCast(cast, once, reason), "a parsed cast unwritable");
        xbt::wod::WodCast again;
        XBT_FUZZ_CHECK(xbt::wod::ParseWodCast(once, again, error), "a written cast unreadable");
        XBT_FUZZ_CHECK(xbt::wod::FormatWodCast(again, twice, reason) && twice == once,
                       "writing a cast twice differs");
        return true;
      },
      nullptr);
  return 0;
}
