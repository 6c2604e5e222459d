// The element classes of the catalogue. Each class is a descriptor whose
// default constructor applies one row of descriptors/catalogue.def; the seven
// code-table elements are declared in descriptors/code_tables.h.
#pragma once

#include <cstdint>

#include "descriptor.h"

namespace xbt {

namespace definitions {
#define XBT_ELEMENT(kind, Class, fxy, reference, minimum, width, maximum, \
                    scale, name, unit)                                    \
  inline constexpr ElementDefinition Class{fxy,     reference, minimum, width, \
                                           maximum, scale,     name,    unit,  \
                                           1,       IsTextUnit(unit)};
#include "catalogue.def"
#undef XBT_ELEMENT
}  // namespace definitions

// Every definition, in catalogue order.
inline constexpr ElementDefinition kCatalogue[] = {
#define XBT_ELEMENT(kind, Class, ...) definitions::Class,
#include "catalogue.def"
#undef XBT_ELEMENT
};
inline constexpr int kCatalogueSize =
    static_cast<int>(sizeof kCatalogue / sizeof kCatalogue[0]);

namespace detail {
// All ones in `width` bits marks a missing value, so no numeric maximum may
// reach it (the maximum is read as unsigned, as the unsigned set reads it);
// text fields hold whole characters and fit the value area.
constexpr bool RowIsSound(const ElementDefinition& d) {
  if (d.text) return d.width % 8 == 0 && d.width / 8 <= kValueAreaSize;
  if (d.width < 1 || d.width > 32) return false;
  const std::uint64_t allOnes = (std::uint64_t{1} << d.width) - 1;
  const auto lo = static_cast<std::uint32_t>(d.minimum);
  const auto hi = static_cast<std::uint32_t>(d.maximum);
  return hi < allOnes && lo <= hi;
}
constexpr bool CatalogueIsSound() {
  for (const ElementDefinition& d : kCatalogue)
    if (!RowIsSound(d)) return false;
  return true;
}
}  // namespace detail
static_assert(kCatalogueSize == 113, "the catalogue holds 113 definitions");
static_assert(detail::CatalogueIsSound(),
              "a catalogue row has a maximum at the missing value or a bad width");

// The plain element classes, one per "plain" row. Each refers to its row.
#define XBT_CLASS_plain(Class)                            \
  class Class : public Descriptor {                       \
   public:                                                \
    Class() : Descriptor(definitions::Class) {}           \
  };
#define XBT_CLASS_coded(Class)
#define XBT_ELEMENT(kind, Class, ...) XBT_CLASS_##kind(Class)
#include "catalogue.def"
#undef XBT_ELEMENT
#undef XBT_CLASS_plain
#undef XBT_CLASS_coded

}  // namespace xbt
