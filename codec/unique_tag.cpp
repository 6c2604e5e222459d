// The unique tag: the CRC-32 of the report's own full-resolution record,
// computed while the record's tag field (bits 437-468) holds all ones. A
// reader verifies a record by setting those 32 bits to one and computing the
// CRC-32 of the whole record; the result equals the tag.
//
// The CRC engine is parameterised by the report's crc* members. With the
// values the report carries (width 32, polynomial 0x04C11DB7, initial value
// and final XOR 0xFFFFFFFF, input and output reflected) it computes the
// CRC-32 of HDLC, IEEE 802.3, ZIP and gzip: check value 0xCBF43926 over the
// nine characters "123456789".
#include <algorithm>
#include <array>
#include <atomic>

#include "reports/xbt_report.h"

namespace xbt {

std::uint32_t XbtReport::ComputeUniqueTag(bool* ok) {
  *ok = true;
  if (GetTypeOfData() != 1) {
    *ok = false;
    return 0;
  }
  SetUniqueTag(0xFFFFFFFFu);  // out of range: the tag field packs as ones
  ComputeInflectionPoints();  // the full-resolution record does not carry them
  const PackedReport record = Pack(1);
  return ComputeCrc(record.bytes, record.length);
}

namespace {

// Stores the tag and gives the tagged type-1 record. The record packed for
// the tag, still in packedBuffer, differs from the tagged record in the tag
// field alone, which holds ones: clearing the tag's zero bits turns it into
// the tagged record. The field follows the header and the report's elements
// before it. Without a record to patch the report is packed afresh by `pack`.
template <typename PackAfresh>
PackedReport StoreTag(XbtReport& report, std::uint32_t tag, bool ok, const PackAfresh& pack) {
  report.SetUniqueTag(tag);
  if (!ok || report.packedBuffer.empty()) return pack();
  const auto field = std::find(report.reportList.begin(), report.reportList.end(),
                               &report.uniqueTag);
  const int width = report.uniqueTag.GetWidth();
  long long at = 0;
  for (const Descriptor* element : report.headerList) at += element->GetWidth();
  for (auto element = report.reportList.begin(); element != field; ++element)
    at += (*element)->GetWidth();
  if (field == report.reportList.end() || width < 1 || width > 32 ||
      at + width > static_cast<long long>(report.packedBuffer.size()) * 8)
    return pack();
  const auto raw = static_cast<std::uint32_t>(report.uniqueTag.GetRaw());
  for (int k = 0; k < width; ++k)
    XbtReport::SetBit(static_cast<int>(at) + 1 + k, ((raw >> (width - 1 - k)) & 1u) != 0,
                      report.packedBuffer.data());
  return {static_cast<std::int32_t>(report.packedBuffer.size()), report.packedBuffer.data()};
}

}  // namespace

PackedReport XbtReport::TagAndPack() {
  bool ok = false;
  const std::uint32_t tag = ComputeUniqueTag(&ok);
  return StoreTag(*this, tag, ok, [this] { return Pack(1); });
}

PackedReport XbtReport::TagAndPackRecord() {
  return TagAndPackRecord(nullptr);
}

PackedReport XbtReport::TagAndPackRecord(std::span<const std::int32_t> sampleRaws) {
  return TagAndPackRecord(&sampleRaws);
}

PackedReport XbtReport::TagAndPackRecord(const std::span<const std::int32_t>* sampleRaws) {
  const bool ok = GetTypeOfData() == 1;
  std::uint32_t tag = 0;
  const auto pack = [&] { return PackFrom(1, sampleRaws); };
  if (ok) {
    // ComputeUniqueTag's steps but the inflection points, which the
    // type-1 record does not carry.
    SetUniqueTag(0xFFFFFFFFu);
    const PackedReport record = pack();
    tag = ComputeCrc(record.bytes, record.length);
  }
  return StoreTag(*this, tag, ok, pack);
}

std::uint32_t XbtReport::ComputeCrc(const std::uint8_t* bytes, int length) {
  crcMask = ((1u << (crcOrder - 1)) - 1) * 2 + 1;
  crcHighBit = 1u << (crcOrder - 1);
  BuildCrcTable();
  if (crcDirect == 0) {
    // Run the non-direct initial value through the register to get the
    // value the table algorithm starts from.
    std::uint32_t c = crcInit;
    for (std::uint32_t i = 0; i < crcOrder; ++i) {
      const bool top = (c & crcHighBit) != 0;
      c <<= 1;
      if (top) c ^= crcPolynomial;
    }
    crcInitDirect = c & crcMask;
  } else {
    crcInitDirect = crcInit;
  }
  return CrcFromTable(bytes, length);
}

namespace {

// The table for one set of parameters, as BuildCrcTable computes it.
struct CrcTableFor {
  std::uint32_t order;
  std::uint32_t polynomial;
  std::uint32_t reflectIn;
  std::uint32_t mask;
  std::uint32_t highBit;
  std::array<std::uint32_t, 256> table;

  bool Fits(const XbtReport& r) const {
    return order == r.crcOrder && polynomial == r.crcPolynomial &&
           reflectIn == r.crcReflectIn && mask == r.crcMask && highBit == r.crcHighBit;
  }
};

CrcTableFor ComputeTable(const XbtReport& r) {
  const std::uint32_t order = r.crcOrder;
  const std::uint32_t polynomial = r.crcPolynomial;
  const std::uint32_t reflectIn = r.crcReflectIn;
  const std::uint32_t mask = r.crcMask;
  const std::uint32_t highBit = r.crcHighBit;
  CrcTableFor built{order, polynomial, reflectIn, mask, highBit, {}};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = reflectIn != 0 ? XbtReport::Reflect(i, 8) : i;
    c <<= order - 8;
    for (int bit = 0; bit < 8; ++bit) {
      const bool top = (c & highBit) != 0;
      c <<= 1;
      if (top) c ^= polynomial;
    }
    if (reflectIn != 0) c = XbtReport::Reflect(c, static_cast<int>(order));
    built.table[i] = c & mask;
  }
  return built;
}

// The table of a reflected 32-bit CRC extended to eight tables, so that
// eight bytes at a time go through the register: table k gives the effect of
// a byte followed by k zero bytes. Equal, byte for byte, to eight steps of
// the one-table loop.
struct SlicedTables {
  std::array<std::array<std::uint32_t, 256>, 8> table;

  explicit SlicedTables(const std::array<std::uint32_t, 256>& first) {
    table[0] = first;
    for (std::size_t k = 1; k < table.size(); ++k)
      for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t before = table[k - 1][i];
        table[k][i] = (before >> 8) ^ first[before & 0xFFu];
      }
  }

  // Runs the whole eight-byte blocks of the bytes through the register c;
  // returns how many bytes that took.
  int Run(std::uint32_t& c, const std::uint8_t* bytes, int length) const {
    int i = 0;
    for (; length - i >= 8; i += 8) {
      const std::uint8_t* b = bytes + i;
      const std::uint32_t low = c ^ (std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                     std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
      c = table[7][low & 0xFFu] ^ table[6][(low >> 8) & 0xFFu] ^ table[5][(low >> 16) & 0xFFu] ^
          table[4][low >> 24] ^ table[3][b[4]] ^ table[2][b[5]] ^ table[1][b[6]] ^ table[0][b[7]];
    }
    return i;
  }
};

// The eight tables of the usual parameters, once the first report has built
// its table; until then every CRC takes one byte a step.
std::atomic<const SlicedTables*> usualSliced{nullptr};

}  // namespace

// Every report carries the same parameters, so the table of the first one
// serves all: it is computed once and copied. Other parameters get their own.
void XbtReport::BuildCrcTable() {
  static const CrcTableFor usual = ComputeTable(*this);
  if (usual.reflectIn != 0 && usual.order == 32) {
    static const SlicedTables sliced(usual.table);
    usualSliced.store(&sliced, std::memory_order_release);
  }
  crcTable = usual.Fits(*this) ? usual.table : ComputeTable(*this).table;
}

std::uint32_t XbtReport::CrcFromTable(const std::uint8_t* bytes, int length) const {
  std::uint32_t c = crcInitDirect;
  if (crcReflectIn != 0) c = Reflect(c, static_cast<int>(crcOrder));
  int i = 0;
  // The usual reflected 32-bit table takes eight bytes a step.
  const SlicedTables* sliced = usualSliced.load(std::memory_order_acquire);
  if (sliced != nullptr && crcReflectIn != 0 && crcOrder == 32 && crcTable == sliced->table[0])
    i = sliced->Run(c, bytes, length);
  for (; i < length; ++i) {
    const std::uint32_t x = bytes[i];
    if (crcReflectIn != 0)
      c = (c >> 8) ^ crcTable[(c & 0xFFu) ^ x];
    else
      c = (c << 8) ^ crcTable[((c >> (crcOrder - 8)) & 0xFFu) ^ x];
  }
  if (crcReflectOut != crcReflectIn) c = Reflect(c, static_cast<int>(crcOrder));
  return (c ^ crcXorOut) & crcMask;
}

std::uint32_t XbtReport::Reflect(std::uint32_t value, int n) {
  std::uint32_t result = 0;
  std::uint32_t j = 1;
  for (std::uint32_t i = 1u << (n - 1); i != 0; i >>= 1, j <<= 1)
    if ((value & i) != 0) result |= j;
  return result;
}

}  // namespace xbt
