#include "formats/netcdf/classic_extent.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace xbt::netcdf {

namespace {

constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint32_t kDimensionTag = 0x0A;
constexpr std::uint32_t kVariableTag = 0x0B;
constexpr std::uint32_t kAttributeTag = 0x0C;

// Bytes of one value of a classic type; 0 for a type the format lacks.
std::uint64_t TypeSize(std::uint32_t type) {
  switch (type) {
    case 1: case 2: case 7: return 1;   // byte, char, ubyte
    case 3: case 8: return 2;           // short, ushort
    case 4: case 5: case 9: return 4;   // int, float, uint
    case 6: case 10: case 11: return 8; // double, int64, uint64
    default: return 0;
  }
}

std::uint64_t Padded(std::uint64_t n) { return n > kHuge - 3 ? kHuge : (n + 3) / 4 * 4; }

std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kHuge / a) return kHuge;
  return a * b;
}

std::uint64_t Plus(std::uint64_t a, std::uint64_t b) { return b > kHuge - a ? kHuge : a + b; }

// A cursor over the header's bytes that fails, and stays failed, at the
// file's end.
class Cursor {
 public:
  Cursor(const ByteReader& read, std::uint64_t size, int version)
      : read_(read), size_(size), wide_(version == 5), offsetBytes_(version == 1 ? 4 : 8) {}

  bool ok() const { return ok_; }
  std::uint64_t at() const { return at_; }

  std::uint64_t Unsigned(std::size_t bytes) {
    unsigned char b[8] = {};
    if (!Take(bytes, b)) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | b[i];
    return value;
  }
  std::uint32_t Word() { return static_cast<std::uint32_t>(Unsigned(4)); }
  std::uint64_t Count() { return Unsigned(wide_ ? 8 : 4); }
  std::uint64_t Offset() { return Unsigned(offsetBytes_); }
  // Moves past `bytes` bytes, which must lie within the file.
  void Skip(std::uint64_t bytes) {
    if (!ok_ || bytes > size_ - at_) {
      ok_ = false;
      return;
    }
    at_ += bytes;
  }
  void SkipName() { Skip(Padded(Count())); }
  void Fail() { ok_ = false; }
  // The number of entries a list holds: its tag must be `tag` (or 0 for an
  // absent list, whose count is 0); each entry takes at least four bytes,
  // so a count past the file's end fails here.
  std::uint64_t List(std::uint32_t tag) {
    const std::uint32_t found = Word();
    const std::uint64_t count = Count();
    if (!ok_) return 0;
    if ((found != tag && found != 0) || (found == 0 && count != 0) ||
        count > (size_ - at_) / 4) {
      ok_ = false;
      return 0;
    }
    return count;
  }
  void SkipAttributes() {
    const std::uint64_t count = List(kAttributeTag);
    for (std::uint64_t a = 0; a < count && ok_; ++a) {
      SkipName();
      const std::uint64_t size = TypeSize(Word());
      const std::uint64_t values = Count();
      if (size == 0) Fail();
      Skip(Padded(Times(size, values)));
    }
  }

 private:
  bool Take(std::size_t bytes, unsigned char* into) {
    if (!ok_ || bytes > size_ - at_ || !read_(at_, bytes, into)) {
      ok_ = false;
      return false;
    }
    at_ += bytes;
    return true;
  }

  const ByteReader& read_;
  std::uint64_t size_;
  bool wide_;
  std::size_t offsetBytes_;
  std::uint64_t at_ = 0;
  bool ok_ = true;
};

struct Variable {
  std::uint64_t size = 0;  // bytes of one record's part, or of the whole variable
  std::uint64_t begin = 0;
  bool record = false;
};

}  // namespace

ClassicExtent ClassicExtentOf(const ByteReader& read, std::uint64_t fileSize) {
  ClassicExtent extent;
  unsigned char magic[4] = {};
  if (fileSize < 4 || !read(0, 4, magic) || magic[0] != 'C' || magic[1] != 'D' || magic[2] != 'F' ||
      (magic[3] != 1 && magic[3] != 2 && magic[3] != 5))
    return extent;
  extent.classic = true;
  const int version = magic[3];
  Cursor in(read, fileSize, version);
  in.Skip(4);
  const std::uint64_t numrecs = in.Count();
  const bool streaming = version == 5 ? numrecs == kHuge : numrecs == 0xFFFFFFFFu;

  std::vector<std::uint64_t> lengths;
  const std::uint64_t dims = in.List(kDimensionTag);
  for (std::uint64_t d = 0; d < dims && in.ok(); ++d) {
    in.SkipName();
    lengths.push_back(in.Count());
  }
  in.SkipAttributes();
  std::vector<Variable> variables;
  const std::uint64_t vars = in.List(kVariableTag);
  for (std::uint64_t v = 0; v < vars && in.ok(); ++v) {
    in.SkipName();
    const std::uint64_t rank = in.Count();
    if (rank > (fileSize - in.at()) / 4) in.Fail();
    Variable var;
    std::uint64_t values = 1;
    for (std::uint64_t r = 0; r < rank && in.ok(); ++r) {
      const std::uint64_t dim = in.Count();
      if (dim >= lengths.size()) {
        in.Fail();  // a dimension the file does not have
        break;
      }
      if (r == 0 && lengths[dim] == 0) var.record = true;
      else values = Times(values, lengths[dim]);
    }
    in.SkipAttributes();
    const std::uint64_t size = TypeSize(in.Word());
    in.Count();  // vsize: capped for large variables, so worked out here instead
    var.begin = in.Offset();
    if (size == 0) in.Fail();
    var.size = Times(values, size);
    variables.push_back(var);
  }
  if (!in.ok()) {
    extent.reason = "ends before its last entry, or names what the file lacks";
    return extent;
  }
  extent.readable = true;
  extent.leastSize = in.at();
  std::uint64_t recordSize = 0;
  std::size_t recordVariables = 0;
  for (const Variable& var : variables)
    if (var.record) {
      ++recordVariables;
      recordSize = Plus(recordSize, Padded(var.size));
    }
  if (recordVariables == 1)
    for (const Variable& var : variables)
      if (var.record) recordSize = var.size;
  // Record variables hold data only once there are records: before the
  // first, a file ends where the fixed data end.
  for (const Variable& var : variables) {
    std::uint64_t end = 0;
    if (!var.record) end = Plus(var.begin, var.size);
    else if (!streaming && numrecs > 0)
      end = Plus(Plus(var.begin, Times(numrecs - 1, recordSize)), var.size);
    extent.leastSize = std::max(extent.leastSize, end);
  }
  return extent;
}

}  // namespace xbt::netcdf
