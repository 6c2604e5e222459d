// Any bytes read as a packed record, packed again with each type of data and
// read back: a record Pack made always unpacks whole, and after one pass
// Unpack -> Pack changes nothing more. The one known exception: a profile
// point colder than 0 °C packs one raw step (0.01 °C) warmer at every pass,
// because packing rounds the temperature half up, toward +infinity.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "reports/xbt_report.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Packed(xbt::XbtReport& report, int type) {
  const xbt::PackedReport record = report.Pack(type);
  return Bytes(record.bytes, record.bytes + record.length);
}

xbt::PackedReport RecordOf(const Bytes& bytes) {
  return {static_cast<std::int32_t>(bytes.size()), bytes.data()};
}

// Points of two passes: the same depths, and the same temperatures except
// those below 0 °C, which are one raw step warmer in `later`.
void CheckPointsOfLaterPass(const xbt::XbtReport& earlier, const xbt::XbtReport& later) {
  XBT_FUZZ_CHECK(later.inflections.size() == earlier.inflections.size(), "point count");
  for (std::size_t k = 0; k < earlier.inflections.size(); ++k) {
    const xbt::DepTemp a = earlier.inflections[k];
    const xbt::DepTemp b = later.inflections[k];
    XBT_FUZZ_CHECK(a.depth == b.depth, "point depth changed");
    // A lost temperature (-9999.0) stays lost.
    if (a.temperature >= 0.0f || a.temperature == static_cast<float>(xbt::kMissingValue)) {
      XBT_FUZZ_CHECK(a.temperature == b.temperature, "point temperature changed");
    } else {
      const double step = static_cast<double>(b.temperature) - a.temperature;
      XBT_FUZZ_CHECK(step > 0.0099 && step < 0.0101, "cold point moved other than one step");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);
  auto source = std::make_unique<xbt::XbtReport>();
  source->Unpack(RecordOf(input));

  for (int type = 1; type <= 3; ++type) {
    const Bytes first = Packed(*source, type);
    if (first.empty()) {
      XBT_FUZZ_CHECK(!source->IsHeaderComplete(), "complete header packed to nothing");
      continue;
    }
    auto once = std::make_unique<xbt::XbtReport>();
    XBT_FUZZ_CHECK(once->Unpack(RecordOf(first)), "a packed record did not unpack whole");
    const Bytes second = Packed(*once, type);
    auto twice = std::make_unique<xbt::XbtReport>();
    XBT_FUZZ_CHECK(twice->Unpack(RecordOf(second)), "a repacked record did not unpack whole");
    const Bytes third = Packed(*twice, type);

    XBT_FUZZ_CHECK(third.size() == second.size(), "record length changed after one pass");
    if (type != 3) {
      XBT_FUZZ_CHECK(third == second, "record changed after one pass");
      continue;
    }
    CheckPointsOfLaterPass(*once, *twice);
    // Everything but the points: pack both without them.
    once->inflections.clear();
    twice->inflections.clear();
    XBT_FUZZ_CHECK(Packed(*once, 3) == Packed(*twice, 3), "elements changed after one pass");
  }
  return 0;
}
