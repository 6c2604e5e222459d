// Any bytes checked as a packed record, as `xbt verify` checks a file:
//   - the check reads only the bytes it is given (the input is copied to a
//     buffer of exactly its length, so a read past it is a sanitizer error);
//   - it gives a reason exactly when the record is not sound, and names a
//     type of data 1, 2 or 3 whenever it is sound;
//   - it checks a tag only for a full-resolution record whose layout holds;
//     a record it calls unsound after checking the tag differs only in the
//     tag, and still unpacks whole;
//   - a sound record unpacks whole, and packing the report with its own type
//     of data gives a record of the same length and layout (its bytes may
//     differ where the record holds a value the report cannot: one out of
//     its element's range, text after a zero byte, a year from 3900);
//   - a record Pack made that way, of full resolution or every second
//     metre, unpacks and packs back to its very bytes, stored tag included
//     (profile points colder than 0 °C move one raw step at each packing,
//     so a record of points is only held to its length);
//   - the answer depends on the bytes alone: checking again agrees.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/record_check.h"
#include "fuzz/fuzz_check.h"
#include "reports/xbt_report.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where a full-resolution record stores its unique tag (bits from 1).
constexpr int kTagBit = 437;
constexpr int kTagWidth = 32;

xbt::PackedReport RecordOf(const Bytes& bytes) {
  return {static_cast<std::int32_t>(bytes.size()), bytes.data()};
}

Bytes Packed(xbt::XbtReport& report, int type) {
  const xbt::PackedReport record = report.Pack(type);
  return Bytes(record.bytes, record.bytes + record.length);
}

bool SameCheck(const xbt::RecordCheck& a, const xbt::RecordCheck& b) {
  return a.sound == b.sound && a.reason == b.reason && a.typeOfData == b.typeOfData &&
         a.tagChecked == b.tagChecked && a.storedTag == b.storedTag &&
         a.computedTag == b.computedTag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A heap block of exactly `size` bytes: a read past it is caught.
  const auto owned = std::make_unique<std::uint8_t[]>(size);
  for (std::size_t i = 0; i < size; ++i) owned[i] = data[i];
  const xbt::RecordCheck check = xbt::CheckRecord(size ? owned.get() : nullptr, size);

  XBT_FUZZ_CHECK(check.sound == check.reason.empty(), "a reason exactly when unsound");
  XBT_FUZZ_CHECK(check.typeOfData == -1 || (check.typeOfData >= 1 && check.typeOfData <= 3),
                 "type of data out of range");
  XBT_FUZZ_CHECK(!check.sound || check.typeOfData != -1, "sound record without a type");
  XBT_FUZZ_CHECK(!check.sound || (size > 0 && size <= xbt::kMaxRecordBytes),
                 "sound record of impossible length");
  XBT_FUZZ_CHECK(!check.tagChecked || check.typeOfData == 1, "tag checked in a record of type 2 or 3");
  XBT_FUZZ_CHECK(!check.sound || check.typeOfData != 1 || check.tagChecked,
                 "sound full-resolution record without a checked tag");
  XBT_FUZZ_CHECK(SameCheck(check, xbt::CheckRecord(owned.get(), size)), "check not repeatable");

  const Bytes input(data, data + size);
  if (check.tagChecked && !check.sound) {
    // Only the tag is wrong: the record unpacks, and storing the computed
    // tag in its field makes it sound.
    XBT_FUZZ_CHECK(check.storedTag != check.computedTag, "unsound with agreeing tags");
    auto report = std::make_unique<xbt::XbtReport>();
    XBT_FUZZ_CHECK(report->Unpack(RecordOf(input)), "a record wrong only in its tag did not unpack");
    Bytes mended = input;
    for (int k = 0; k < kTagWidth; ++k) {
      const int bit = kTagBit - 1 + k;  // from 0, most significant first
      const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
      const bool one = ((check.computedTag >> (kTagWidth - 1 - k)) & 1u) != 0;
      std::uint8_t& byte = mended[static_cast<std::size_t>(bit / 8)];
      byte = static_cast<std::uint8_t>(one ? byte | mask : byte & ~mask);
    }
    XBT_FUZZ_CHECK(xbt::CheckRecord(mended.data(), mended.size()).sound,
                   "storing the computed tag did not make the record sound");
  }
  if (!check.sound) return 0;

  auto report = std::make_unique<xbt::XbtReport>();
  XBT_FUZZ_CHECK(report->Unpack(RecordOf(input)), "a sound record did not unpack whole");
  const Bytes once = Packed(*report, check.typeOfData);
  // A header with a missing call sign, position, date or time packs to
  // nothing; the check does not look at values.
  if (once.empty()) {
    XBT_FUZZ_CHECK(!report->IsHeaderComplete(), "a complete header packed to nothing");
    return 0;
  }
  // A value the report cannot hold (out of its element's range, text after
  // a zero byte, a year of 3900 or later) comes back changed, so the bytes
  // may differ; the layout may not.
  XBT_FUZZ_CHECK(once.size() == size, "a sound record packed to another length");
  const xbt::RecordCheck onceCheck = xbt::CheckRecord(once.data(), once.size());
  XBT_FUZZ_CHECK(onceCheck.sound || onceCheck.tagChecked, "a record Pack made has a bad layout");
  XBT_FUZZ_CHECK(onceCheck.typeOfData == check.typeOfData, "packing changed the type of data");
  XBT_FUZZ_CHECK(once != input || onceCheck.sound, "the same bytes checked differently");
  // A record of values the report holds packs back to its very bytes, the
  // stored tag included.
  auto again = std::make_unique<xbt::XbtReport>();
  XBT_FUZZ_CHECK(again->Unpack(RecordOf(once)), "a record Pack made did not unpack");
  const Bytes twice = Packed(*again, check.typeOfData);
  XBT_FUZZ_CHECK(twice.size() == size, "a packed record packed to another length");
  if (check.typeOfData != 3) XBT_FUZZ_CHECK(twice == once, "a packed record packed differently");
  return 0;
}
