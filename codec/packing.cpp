// Packing a report into the compact binary record.
//
// Bit positions count from 1: position p lies in byte (p - 1) / 8 at the bit
// of weight 2^(7 - (p - 1) % 8), so position 1 is the most significant bit of
// byte 0. Every field is written most significant bit first.
//
// A record is, with no gaps: the ten header elements, the report's own
// elements in list order, the profile in the form its type of data names,
// then one bits up to the next byte boundary. A field of all ones is a
// missing value.
//
//   type of data  replication factor  count        profile
//   1             1                   samples n    every sample, 12 bits each
//   2             1                   levels m/2   levels 1, 3, 5, ... (2, 4, 6 m)
//   3             2                   points q     depth 14 bits + temperature 12
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "descriptors/raw_value.h"
#include "reports/xbt_report.h"

namespace xbt {

namespace {

// Writes fields into a record most significant bit first, a whole field at a
// time: the bits gather in a word and leave it four bytes at a time.
class RecordWriter {
 public:
  // Writes into the `length` bytes from `record` and never past them.
  RecordWriter(std::uint8_t* record, std::size_t length) : out_(record), end_(record + length) {}

  // The low `width` bits of value, width from 1 to 32.
  void Put(std::uint32_t value, int width) {
    const std::uint64_t bits = value & (~std::uint64_t{0} >> (64 - width));
    // Fewer than 32 bits wait in the word, so it takes a whole field; bits
    // above the waiting ones are stale and never leave it.
    word_ = (word_ << width) | bits;
    pending_ += width;
    written_ += width;
    if (pending_ >= 32) {
      pending_ -= 32;
      Emit(static_cast<std::uint32_t>(word_ >> pending_), 4);
    }
  }

  // Lays down an element's field as its bit image gives it. Numeric fields
  // of 1 to 32 bits (every sample's) go in directly, here; the others go
  // through PutOtherElement.
  void PutElement(Descriptor& element) {
    const int width = element.GetWidth();
    if (!element.IsText() && width >= 1 && width <= 32) {
      Put(static_cast<std::uint32_t>(element.GetRaw()), width);
      return;
    }
    PutOtherElement(element);
  }

  // Whole-character text fields go in directly; any other definition goes
  // bit by bit through the element's own bit image.
  [[gnu::noinline]] void PutOtherElement(Descriptor& element) {
    const int width = element.GetWidth();
    if (element.IsText() && width % 8 == 0 && width / 8 <= kValueAreaSize) {
      // A bounded string copy: bytes up to the first NUL, then NUL padding.
      // Bytes 0xFF are copied like any other, so a missing text packs as ones.
      const ValueArea value = element.GetValue();
      bool ended = false;
      for (int i = 0; i < width / 8; ++i) {
        ended = ended || value[static_cast<std::size_t>(i)] == 0x00;
        Put(ended ? 0u : value[static_cast<std::size_t>(i)], 8);
      }
      return;
    }
    // Past the image (a text wider than the value area) the field is zeros.
    const std::uint8_t* image = element.BuildPackedValue();
    for (int k = 1; k <= width; ++k)
      Put(k <= 8 * kValueAreaSize && XbtReport::GetBit(k, image) ? 1u : 0u, 1);
  }

  // Pads the last byte with one bits; the number of bits written before.
  int Finish() {
    if (pending_ > 0) {
      // The waiting bits at the top of a word, ones after them.
      const int free = 32 - pending_;
      const auto waiting = static_cast<std::uint32_t>(word_) & ((std::uint32_t{1} << pending_) - 1);
      const std::uint32_t padded = (waiting << free) | ((std::uint32_t{1} << free) - 1);
      Emit(padded, (pending_ + 7) / 8);
      pending_ = 0;
    }
    return static_cast<int>(written_);
  }

 private:
  // The first `count` bytes of `bits`, most significant first, as far as the
  // record reaches.
  void Emit(std::uint32_t bits, int count) {
    if (count == 4 && end_ - out_ >= 4) {
      out_[0] = static_cast<std::uint8_t>(bits >> 24);
      out_[1] = static_cast<std::uint8_t>(bits >> 16);
      out_[2] = static_cast<std::uint8_t>(bits >> 8);
      out_[3] = static_cast<std::uint8_t>(bits);
      out_ += 4;
      return;
    }
    for (int i = 0; i < count && out_ != end_; ++i)
      *out_++ = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
  }

  std::uint8_t* out_;
  std::uint8_t* end_;
  std::uint64_t word_ = 0;
  int pending_ = 0;  // bits in the word not yet written out, fewer than 32
  long long written_ = 0;
};

// Makes the buffer `length` bytes of ones; false, with the buffer empty, when
// there is no memory for the record (Pack then gives the empty record).
bool FillWithOnes(std::vector<std::uint8_t>& buffer, std::size_t length) {
  try {
    buffer.assign(length, 0xFF);
  } catch (const std::bad_alloc&) {
    buffer.clear();
    return false;
  }
  return true;
}

int WidthSum(const std::vector<Descriptor*>& list) {
  int bits = 0;
  for (const Descriptor* element : list) bits += element->GetWidth();
  return bits;
}

}  // namespace

const std::uint8_t* Descriptor::BuildPackedValue() {
  ValueArea& packed = GetAreas().packed;
  packed.fill(0x00);
  const int width = GetWidth();
  if (IsText()) {
    // A bounded string copy: bytes up to the first NUL, then NUL padding.
    // Bytes 0xFF are copied like any other, so a missing text packs as ones.
    const ValueArea value = GetValue();
    const int n = (width + 7) / 8;
    for (int i = 0; i < n && i < kValueAreaSize && value[i] != 0x00; ++i)
      packed[i] = value[i];
    return packed.data();
  }
  // The low `width` bits of the raw value, moved to the top of a big-endian
  // 32-bit word.
  const auto raw = static_cast<std::uint32_t>(GetRaw());
  const std::uint32_t shifted = width >= 32 ? raw : raw << (32 - width);
  for (int i = 0; i < 4; ++i) packed[i] = static_cast<std::uint8_t>(shifted >> (24 - 8 * i));
  return packed.data();
}

bool XbtReport::GetBit(int position, const std::uint8_t* block) {
  const int index = (position - 1) / 8;
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> ((position - 1) % 8));
  return (block[index] & mask) != 0;
}

void XbtReport::SetBit(int position, bool bit, std::uint8_t* block) {
  if (bit) return;  // the block was filled with ones
  const int index = (position - 1) / 8;
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> ((position - 1) % 8));
  block[index] = static_cast<std::uint8_t>(block[index] & ~mask);
}

bool XbtReport::IsHeaderComplete() const {
  return callSign.IsSet() && latitude.IsSet() && longitude.IsSet() &&
         obsYear.IsSet() && obsMonth.IsSet() && obsDay.IsSet() &&
         obsHour.IsSet() && obsMinute.IsSet();
}

PackedReport XbtReport::PackFrom(int dataType, const std::span<const std::int32_t>* sampleRaws) {
  bitPosition = 0;
  packedBuffer.clear();
  if (!IsHeaderComplete()) return {};
  if (dataType < 1 || dataType > 3) return {};

  const int sampleWidth = temperatureElement.GetWidth();
  long long profileBits = 0;
  switch (dataType) {
    case 1: {
      const auto n = static_cast<long long>(sampleRaws != nullptr ? sampleRaws->size()
                                                                  : samples.size());
      replicationFactor.SetValue(1);
      replicationCount.SetValue(TruncateToRaw(static_cast<double>(n)));
      profileBits = n * sampleWidth;
      break;
    }
    case 2: {
      const auto half = static_cast<long long>(levels.size() / 2);
      replicationFactor.SetValue(1);
      replicationCount.SetValue(TruncateToRaw(static_cast<double>(half)));
      profileBits = half * sampleWidth;
      break;
    }
    default: {
      const auto q = static_cast<long long>(inflections.size());
      replicationFactor.SetValue(2);
      replicationCount.SetValue(TruncateToRaw(static_cast<double>(q)));
      profileBits = q * (depthElement.GetWidth() + sampleWidth);
      break;
    }
  }
  typeOfData.SetValue(dataType);

  const long long total = WidthSum(headerList) + WidthSum(reportList) + profileBits;
  const auto length = static_cast<std::size_t>((total + 7) / 8);
  if (!FillWithOnes(packedBuffer, length)) return {};
  RecordWriter writer(packedBuffer.data(), packedBuffer.size());

  for (Descriptor* element : headerList) writer.PutElement(*element);
  for (Descriptor* element : reportList) writer.PutElement(*element);

  switch (dataType) {
    case 1:
      if (sampleRaws == nullptr) {
        for (FXY22042S& sample : samples) writer.PutElement(sample);
      } else {
        // A raw value as an element holds it: -1, all ones, when missing.
        for (const std::int32_t raw : *sampleRaws)
          writer.Put(static_cast<std::uint32_t>(raw), sampleWidth);
      }
      break;
    case 2:
      for (std::size_t i = 1; i < levels.size(); i += 2) writer.PutElement(levels[i]);
      break;
    default: {
      // The depth goes in as whole metres, without the element's scale.
      const FXY22042S fresh;
      for (const DepTemp& point : inflections) {
        depthElement.SetValue(point.depth);
        temperatureElement.SetValue(RawNearest(point.temperature, fresh));
        writer.PutElement(depthElement);
        writer.PutElement(temperatureElement);
      }
      break;
    }
  }
  bitPosition = writer.Finish();
  return {static_cast<std::int32_t>(length), packedBuffer.data()};
}

PackedReport XbtReport::Pack(int dataType) { return PackFrom(dataType, nullptr); }

PackedReport XbtReport::PackSamples(std::span<const std::int32_t> sampleRaws) {
  return PackFrom(1, &sampleRaws);
}

}  // namespace xbt
