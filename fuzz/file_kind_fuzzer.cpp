// Any bytes told apart as a file's kind, as the reader of any file does
// before it reads:
//   - the detection reads only the bytes it is given (the input is copied to
//     a buffer of exactly its length, so a read past it is a sanitizer error);
//   - no bytes are empty and empty bytes are nothing else;
//   - a record is a sound one or one whose tag alone is wrong, and a sound
//     record is always taken as one;
//   - a compressed file starts with the gzip signature, a netCDF file with
//     its own;
//   - bytes of no kind carry why they are no record;
//   - the answer depends on the bytes alone: detecting again agrees.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "formats/any/file_kind.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto owned = std::make_unique<std::uint8_t[]>(size);
  if (size > 0) std::memcpy(owned.get(), data, size);
  const std::span<const std::uint8_t> bytes(owned.get(), size);
  using xbt::formats::FileKind;
  const xbt::formats::Detection found = xbt::formats::DetectFileKind(bytes, true);

  XBT_FUZZ_CHECK((found.kind == FileKind::kEmpty) == (size == 0), "empty exactly for no bytes");
  XBT_FUZZ_CHECK(found.kind != FileKind::kRecord || found.record.sound || found.record.tagChecked,
                 "a record neither sound nor wrong in its tag alone");
  XBT_FUZZ_CHECK(!found.record.sound || found.kind == FileKind::kRecord,
                 "a sound record taken as something else");
  XBT_FUZZ_CHECK(!found.compressed || (size >= 2 && data[0] == 0x1F && data[1] == 0x8B),
                 "compressed without the gzip signature");
  XBT_FUZZ_CHECK(found.kind != FileKind::kNetcdf ||
                     (size >= 4 && (std::memcmp(data, "CDF", 3) == 0 || data[0] == 0x89)),
                 "netCDF without its signature");
  XBT_FUZZ_CHECK(found.kind != FileKind::kUnknown || !found.record.reason.empty(),
                 "no kind, and no reason why it is no record");
  const xbt::formats::Detection again = xbt::formats::DetectFileKind(bytes, true);
  XBT_FUZZ_CHECK(again.kind == found.kind && again.compressed == found.compressed &&
                     again.text == found.text && again.record.reason == found.record.reason,
                 "detection not repeatable");
  return 0;
}
