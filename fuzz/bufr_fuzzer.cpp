// Any bytes read as a file of BUFR messages through ecCodes. Checked: an
// input refused only with a reason; a note never empty; every cast handed
// over has columns that fit, and written again as a message it reads back
// with the same levels.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bufr/bufr_message.h"
#include "formats/bufr/bufr_reader.h"
#include "fuzz/fuzz_check.h"

namespace {

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

bool HasDepth(const xbt::CastLevels& levels) {
  for (double depth : levels.depth)
    if (!std::isnan(depth)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const xbt::ReadOutcome outcome = xbt::bufr::ReadBufrBytes(
      bytes,
      [](xbt::Cast& cast) {
        XBT_FUZZ_CHECK(xbt::CheckColumns(cast.levels).empty(), "columns that do not fit");
        std::vector<std::uint8_t> message;
        std::string reason;
        XBT_FUZZ_CHECK(xbt::bufr::EncodeBufrMessage(cast, {}, message, reason),
                       "a cast read cannot be written again");
        std::vector<xbt::Cast> back;
        xbt::bufr::ReadBufrBytes(
            std::string_view(reinterpret_cast<const char*>(message.data()), message.size()),
            [&](xbt::Cast& again) { return back.push_back(std::move(again)), true; }, nullptr);
        XBT_FUZZ_CHECK(back.size() == 1, "a message written does not read back as one cast");
        if (!HasDepth(cast.levels)) return true;
        XBT_FUZZ_CHECK(back[0].levels.size() == cast.levels.size(), "levels lost on the way");
        for (std::size_t i = 0; i < cast.levels.size(); ++i) {
          XBT_FUZZ_CHECK(Same(back[0].levels.depth[i], cast.levels.depth[i]), "a depth changed");
          XBT_FUZZ_CHECK(Same(back[0].levels.temperature[i], cast.levels.temperature[i]),
                         "a temperature changed");
        }
        return true;
      },
      [](const std::string& note) { XBT_FUZZ_CHECK(!note.empty(), "a note without words"); });
  if (!outcome.ok) XBT_FUZZ_CHECK(!outcome.reason.empty(), "refused without a reason");
  return 0;
}
