#include "descriptors/descriptor.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "descriptors/catalogue.h"

namespace xbt {

namespace {

// The definition of a descriptor that has not been defined: the seven
// integers 0, name and unit empty.
constexpr ElementDefinition kBlank{0, 0, 0, 0, 0, 0, "", "", 0, false};

// Field sizes of a definition's texts, terminator included.
constexpr std::size_t kNameField = 80;
constexpr std::size_t kUnitField = 18;

std::string Cut(const char* text, std::size_t field) {
  return std::string(text, strnlen(text, field - 1));
}

bool SameDefinition(const ElementDefinition& a, const ElementDefinition& b) {
  return a.fxy == b.fxy && a.reference == b.reference && a.minimum == b.minimum &&
         a.width == b.width && a.maximum == b.maximum && a.scale == b.scale &&
         a.count == b.count && std::strcmp(a.name, b.name) == 0 &&
         std::strcmp(a.unit, b.unit) == 0;
}

// A definition made through Define, with its texts: kept for the life of the
// program so that elements can refer to it. A deque never moves what it holds.
struct KeptDefinition {
  std::string name;
  std::string unit;
  ElementDefinition definition;
};

const ElementDefinition& Keep(const ElementDefinition& wanted) {
  for (const ElementDefinition& row : kCatalogue)
    if (SameDefinition(row, wanted)) return row;
  static std::mutex guard;
  static std::deque<KeptDefinition> kept;
  const std::lock_guard<std::mutex> lock(guard);
  for (const KeptDefinition& k : kept)
    if (SameDefinition(k.definition, wanted)) return k.definition;
  KeptDefinition& k = kept.emplace_back(KeptDefinition{wanted.name, wanted.unit, wanted});
  k.definition.name = k.name.c_str();
  k.definition.unit = k.unit.c_str();
  return k.definition;
}

}  // namespace

Descriptor::Descriptor() : definition_(&kBlank) {}

Descriptor::Descriptor(const Descriptor& other)
    : definition_(other.definition_),
      areas_(other.areas_ ? std::make_unique<Areas>(*other.areas_) : nullptr),
      head_(other.head_),
      isSet_(other.isSet_) {}

Descriptor& Descriptor::operator=(const Descriptor& other) {
  if (this != &other) {
    definition_ = other.definition_;
    if (!other.areas_)
      areas_.reset();
    else if (areas_)
      *areas_ = *other.areas_;
    else
      areas_ = std::make_unique<Areas>(*other.areas_);
    head_ = other.head_;
    isSet_ = other.isSet_;
  }
  return *this;
}

void Descriptor::Define(int fxy, int count, int reference, int minimum, int width,
                        int maximum, int scale, const char* name, const char* unit) {
  const std::string cutName = Cut(name, kNameField);
  const std::string cutUnit = Cut(unit, kUnitField);
  const ElementDefinition wanted{fxy,   reference,       minimum,         width,
                                 maximum, scale,         cutName.c_str(), cutUnit.c_str(),
                                 count, IsTextUnit(cutUnit.c_str())};
  UseDefinition(Keep(wanted));
}

void Descriptor::UseDefinition(const ElementDefinition& definition) {
  definition_ = &definition;
  isSet_ = false;
  head_ = -1;
  DropLongValue();
}

Descriptor::Areas& Descriptor::GetAreas() {
  if (!areas_) areas_ = std::make_unique<Areas>();
  return *areas_;
}

ValueArea Descriptor::GetValue() const {
  if (areas_ && areas_->valueInUse) return areas_->value;
  ValueArea value;
  value.fill(0xFF);
  std::memcpy(value.data(), &head_, sizeof head_);
  return value;
}

void Descriptor::SetUnsignedValue(unsigned raw) {
  DropLongValue();
  head_ = -1;
  if (IsText()) return;
  const auto lo = static_cast<unsigned>(GetMinimum());
  const auto hi = static_cast<unsigned>(GetMaximum());
  StoreRaw(static_cast<std::int32_t>(raw), raw >= lo && raw <= hi);
}

void Descriptor::SetText(const char* text) {
  int n = GetWidth() / 8;
  if (n > kValueAreaSize) n = kValueAreaSize;
  ValueArea area;
  std::uint8_t* value = area.data();
  std::uint8_t head[sizeof head_];
  const bool fitsHead = n <= static_cast<int>(sizeof head_);
  if (fitsHead) {
    DropLongValue();
    value = head;
  }
  std::memset(value, 0xFF, fitsHead ? sizeof head : area.size());
  int i = 0;
  for (; i < n && text[i] != '\0'; ++i) value[i] = static_cast<std::uint8_t>(text[i]);
  for (; i < n; ++i) value[i] = 0x00;
  std::memcpy(&head_, value, sizeof head_);
  if (!fitsHead) {
    Areas& areas = GetAreas();
    areas.value = area;
    areas.valueInUse = true;
  }
  isSet_ = true;
}

void Descriptor::StoreCode(int code, bool accepted) {
  DropLongValue();
  StoreRaw(code, accepted);
}

void CodeTableDescriptor::Build(std::span<const CodeTable> table,
                                const ElementDefinition& definition) {
  entries_ = table;
  UseDefinition(definition);
}

void CodeTableDescriptor::SetListedCode(int code) {
  bool listed = false;
  for (const CodeTable& entry : entries_)
    if (entry.code == code) {
      listed = true;
      break;
    }
  StoreCode(code, listed);
}

CodeTable CodeTableDescriptor::FindCode(int code) const {
  for (const CodeTable& entry : entries_)
    if (entry.code == code) return entry;
  return {-1, ""};
}

CodeTable CodeTableDescriptor::GetEntry(int index) const {
  if (index < 0 || index >= GetEntryCount()) return {-1, ""};
  return entries_[static_cast<std::size_t>(index)];
}

}  // namespace xbt
