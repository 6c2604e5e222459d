#include "descriptors/descriptor.h"

#include <cstring>

namespace xbt {

namespace {

// Copies text into a fixed field, cutting it so that a terminator always fits.
template <std::size_t N>
void CopyName(char (&field)[N], const char* text) {
  std::size_t n = std::strlen(text);
  if (n > N - 1) n = N - 1;
  std::memcpy(field, text, n);
  std::memset(field + n, 0, N - n);
}

}  // namespace

Descriptor::Descriptor() {
  value_.fill(0xFF);
  packedValue_.fill(0xFF);
}

void Descriptor::Define(int fxy, int count, int reference, int minimum,
                        int width, int maximum, int scale, const char* name,
                        const char* unit) {
  fxy_ = fxy;
  count_ = count;
  reference_ = reference;
  minimum_ = minimum;
  width_ = width;
  maximum_ = maximum;
  scale_ = scale;
  CopyName(name_, name);
  CopyName(unit_, unit);
  isSet_ = false;
  value_.fill(0xFF);
}

bool Descriptor::IsText() const { return std::strcmp(unit_, kTextUnit) == 0; }

std::int32_t Descriptor::GetRaw() const {
  std::int32_t raw;
  std::memcpy(&raw, value_.data(), sizeof raw);
  return raw;
}

void Descriptor::StoreRaw(std::int32_t raw, bool accepted) {
  if (!accepted) raw = -1;
  std::memcpy(value_.data(), &raw, sizeof raw);
  isSet_ = accepted;
}

void Descriptor::SetValue(int raw) {
  value_.fill(0xFF);
  if (IsText()) return;  // a number never lands in a text field
  StoreRaw(raw, raw >= minimum_ && raw <= maximum_);
}

void Descriptor::SetUnsignedValue(unsigned raw) {
  value_.fill(0xFF);
  if (IsText()) return;
  const auto lo = static_cast<unsigned>(minimum_);
  const auto hi = static_cast<unsigned>(maximum_);
  StoreRaw(static_cast<std::int32_t>(raw), raw >= lo && raw <= hi);
}

void Descriptor::SetText(const char* text) {
  value_.fill(0xFF);
  isSet_ = false;
  int n = width_ / 8;
  if (n > kValueAreaSize) n = kValueAreaSize;
  int i = 0;
  for (; i < n && text[i] != '\0'; ++i) value_[i] = static_cast<std::uint8_t>(text[i]);
  for (; i < n; ++i) value_[i] = 0x00;
  isSet_ = true;
}

void Descriptor::StoreCode(int code, bool accepted) { StoreRaw(code, accepted); }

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
