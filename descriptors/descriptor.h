// Element descriptors: one field of a report, modelled on a BUFR Table B
// entry (descriptor number, reference value, decimal scale, bit width, name,
// unit) together with the range of raw values it accepts and its current value.
//
// Value area (60 bytes):
//   missing        all 60 bytes 0xFF, isSet false (after construction/Define)
//   numeric        bytes 0..3 the raw value as a host-order int32, rest 0xFF;
//                  a rejected set stores -1, which reads the same as missing
//   text           bytes 0..width/8-1 as a bounded string copy leaves them
//                  (characters, then 0x00 padding, no terminator when full),
//                  rest 0xFF
// The raw value of a numeric element is value * 10^scale - reference.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace xbt {

struct ElementDefinition;

inline constexpr int kValueAreaSize = 60;
using ValueArea = std::array<std::uint8_t, kValueAreaSize>;

// The unit that marks a text element.
inline constexpr const char kTextUnit[] = "CCITT IA5";

class Descriptor {
 public:
  Descriptor();

  // Stores the definition and leaves the value missing.
  void Define(int fxy, int count, int reference, int minimum, int width,
              int maximum, int scale, const char* name, const char* unit);

  // Signed numeric set: raw values from minimum to maximum are accepted,
  // anything else leaves the element missing. Ignored on text elements.
  void SetValue(int raw);
  // The same with unsigned comparisons, for raw values above 2^31 - 1.
  void SetUnsignedValue(unsigned raw);
  // Copies at most width/8 characters; pads with 0x00 when shorter.
  void SetText(const char* text);

  bool IsSet() const { return isSet_; }
  ValueArea GetValue() const { return value_; }
  // Bytes 0..3 of the value area as int32: the raw value, or -1 when missing.
  std::int32_t GetRaw() const;

  int GetFxy() const { return fxy_; }
  int GetCount() const { return count_; }
  int GetReference() const { return reference_; }
  int GetMinimum() const { return minimum_; }
  int GetWidth() const { return width_; }
  int GetMaximum() const { return maximum_; }
  int GetScale() const { return scale_; }
  const char* GetName() const { return name_; }
  const char* GetUnit() const { return unit_; }
  bool IsText() const;

  // Writes the element's bit image into the packed value and returns it:
  // bits 1..width hold the field exactly as the packed record carries it.
  const std::uint8_t* BuildPackedValue();

 protected:
  // Stores a code accepted by a code table's validated set.
  void StoreCode(int code, bool accepted);

 private:
  void StoreRaw(std::int32_t raw, bool accepted);

  std::int32_t fxy_ = 0;
  std::int32_t count_ = 0;
  std::int32_t reference_ = 0;
  std::int32_t minimum_ = 0;
  std::int32_t width_ = 0;
  std::int32_t maximum_ = 0;
  std::int32_t scale_ = 0;
  char name_[80] = {};
  char unit_[18] = {};
  ValueArea value_;
  ValueArea packedValue_;
  bool isSet_ = false;
};

// One entry of a code table: a code and the static text that explains it.
struct CodeTable {
  std::int16_t code;
  const char* text;
};

// A descriptor whose values are codes of a table, with lookups into it.
class CodeTableDescriptor : public Descriptor {
 public:
  CodeTableDescriptor() = default;

  // First entry with this code, or {-1, ""}.
  CodeTable FindCode(int code) const;
  // Entry at index, or {-1, ""} outside 0..count-1.
  CodeTable GetEntry(int index) const;
  int GetEntryCount() const { return static_cast<int>(entries_.size()); }

 protected:
  // Fills the table, then applies the catalogue row: the order in which every
  // code-table element is built.
  void Build(std::span<const CodeTable> table, const ElementDefinition& definition);
  // The validated set: a code of the table is stored, any other code leaves
  // the element missing.
  void SetListedCode(int code);

 private:
  std::vector<CodeTable> entries_;
};

}  // namespace xbt
