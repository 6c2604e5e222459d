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
#include <array>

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

}  // namespace

// Every report carries the same parameters, so the table of the first one
// serves all: it is computed once and copied. Other parameters get their own.
void XbtReport::BuildCrcTable() {
  static const CrcTableFor usual = ComputeTable(*this);
  crcTable = usual.Fits(*this) ? usual.table : ComputeTable(*this).table;
}

std::uint32_t XbtReport::CrcFromTable(const std::uint8_t* bytes, int length) const {
  std::uint32_t c = crcInitDirect;
  if (crcReflectIn != 0) c = Reflect(c, static_cast<int>(crcOrder));
  for (int i = 0; i < length; ++i) {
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
