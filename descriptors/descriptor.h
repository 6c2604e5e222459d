// Element descriptors: one field of a report, modelled on a BUFR Table B
// entry (descriptor number, reference value, decimal scale, bit width, name,
// unit) together with the range of raw values it accepts and its current value.
//
// The definition of an element lives once per element class (a catalogue
// row with static storage); an element refers to it and carries only its own
// value. A profile of n samples therefore costs n small values, not n copies
// of the definition.
//
// Value area (60 bytes, as GetValue returns it):
//   missing        all 60 bytes 0xFF, isSet false (after construction/Define)
//   numeric        bytes 0..3 the raw value as a host-order int32, rest 0xFF;
//                  a rejected set stores -1, which reads the same as missing
//   text           bytes 0..width/8-1 as a bounded string copy leaves them
//                  (characters, then 0x00 padding, no terminator when full),
//                  rest 0xFF
// Bytes 0..3 are held in the element itself; a value that reaches past them
// (a text of more than four characters) keeps its whole area in a block of
// its own, as does the packed image once it is built.
// The raw value of a numeric element is value * 10^scale - reference.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace xbt {

inline constexpr int kValueAreaSize = 60;
using ValueArea = std::array<std::uint8_t, kValueAreaSize>;

// The unit that marks a text element.
inline constexpr const char kTextUnit[] = "CCITT IA5";

constexpr bool IsTextUnit(const char* unit) {
  const char* t = kTextUnit;
  while (*unit != '\0' && *unit == *t) ++unit, ++t;
  return *unit == *t;
}

// One definition: the arguments of Descriptor::Define, with the count last
// (1 in every catalogue row) and whether the unit marks a text element.
struct ElementDefinition {
  int fxy;
  int reference;
  int minimum;
  int width;
  int maximum;
  int scale;
  const char* name;
  const char* unit;
  int count;
  bool text;
};

class Descriptor {
 public:
  Descriptor();
  Descriptor(const Descriptor& other);
  Descriptor& operator=(const Descriptor& other);
  Descriptor(Descriptor&&) noexcept = default;
  Descriptor& operator=(Descriptor&&) noexcept = default;
  ~Descriptor() = default;

  // Stores the definition and leaves the value missing. The name is cut to
  // 79 characters and the unit to 17; the definition is kept once per
  // distinct definition for the life of the program.
  void Define(int fxy, int count, int reference, int minimum, int width,
              int maximum, int scale, const char* name, const char* unit);

  // Signed numeric set: raw values from minimum to maximum are accepted,
  // anything else leaves the element missing. Ignored on text elements.
  void SetValue(int raw) {
    DropLongValue();
    head_ = -1;
    if (IsText()) return;  // a number never lands in a text field
    StoreRaw(raw, raw >= GetMinimum() && raw <= GetMaximum());
  }
  // The same with unsigned comparisons, for raw values above 2^31 - 1.
  void SetUnsignedValue(unsigned raw);
  // Copies at most width/8 characters; pads with 0x00 when shorter.
  void SetText(const char* text);

  bool IsSet() const { return isSet_; }
  ValueArea GetValue() const;
  // Bytes 0..3 of the value area as int32: the raw value, or -1 when missing.
  std::int32_t GetRaw() const { return head_; }

  int GetFxy() const { return definition_->fxy; }
  int GetCount() const { return definition_->count; }
  int GetReference() const { return definition_->reference; }
  int GetMinimum() const { return definition_->minimum; }
  int GetWidth() const { return definition_->width; }
  int GetMaximum() const { return definition_->maximum; }
  int GetScale() const { return definition_->scale; }
  const char* GetName() const { return definition_->name; }
  const char* GetUnit() const { return definition_->unit; }
  bool IsText() const { return definition_->text; }

  // Writes the element's bit image into the packed value and returns it:
  // bits 1..width hold the field exactly as the packed record carries it.
  // The image stays valid until the next call or the element's end.
  const std::uint8_t* BuildPackedValue();

 protected:
  // An element of a catalogue class: it refers to the class's definition,
  // which has static storage, and starts missing.
  explicit Descriptor(const ElementDefinition& definition) : definition_(&definition) {}
  void UseDefinition(const ElementDefinition& definition);
  // Stores a code accepted by a code table's validated set.
  void StoreCode(int code, bool accepted);

 private:
  // The value area when it reaches past byte 3, and the packed image.
  struct Areas {
    ValueArea value;
    ValueArea packed;
    bool valueInUse = false;
  };

  void StoreRaw(std::int32_t raw, bool accepted) {
    head_ = accepted ? raw : -1;
    isSet_ = accepted;
  }
  void DropLongValue() {
    if (areas_) areas_->valueInUse = false;
  }
  Areas& GetAreas();

  const ElementDefinition* definition_;
  std::unique_ptr<Areas> areas_;
  std::int32_t head_ = -1;  // bytes 0..3 of the value area
  bool isSet_ = false;
};

// One entry of a code table: a code and the static text that explains it.
struct CodeTable {
  std::int16_t code;
  const char* text;
};

// A descriptor whose values are codes of a table, with lookups into it. The
// table is static and shared by every element of the class.
class CodeTableDescriptor : public Descriptor {
 public:
  CodeTableDescriptor() = default;

  // First entry with this code, or {-1, ""}.
  CodeTable FindCode(int code) const;
  // Entry at index, or {-1, ""} outside 0..count-1.
  CodeTable GetEntry(int index) const;
  int GetEntryCount() const { return static_cast<int>(entries_.size()); }

 protected:
  // Takes the table, then the catalogue row: the order in which every
  // code-table element is built.
  void Build(std::span<const CodeTable> table, const ElementDefinition& definition);
  // The validated set: a code of the table is stored, any other code leaves
  // the element missing.
  void SetListedCode(int code);

 private:
  std::span<const CodeTable> entries_;
};

}  // namespace xbt
