// The physical value of a stored temperature element (a sample or a level).
#pragma once

#include <cmath>
#include <cstdint>

#include "descriptors/descriptor.h"

namespace xbt::profile {

// (raw + reference) / 10^scale with the raw value read as unsigned. A missing
// element is not tested for: its all-ones raw value converts to about
// 4.29e7 degrees, far above the 35.5 that filter and end detection treat as
// out of range, which is how they drop it.
inline float PhysicalValue(const Descriptor& element) {
  const double raw = static_cast<std::uint32_t>(element.GetRaw());
  return static_cast<float>((raw + element.GetReference()) /
                            std::pow(10.0, element.GetScale()));
}

}  // namespace xbt::profile
