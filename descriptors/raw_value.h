// Conversion of computed quantities to raw values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "descriptors/descriptor.h"

namespace xbt {

// Truncates toward zero, as every conversion of a physical value to a raw
// value does. A value beyond the int32 range, or not a number, gives INT32_MIN,
// which the range of every element rejects.
constexpr std::int32_t TruncateToRaw(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// raw = trunc(value * 10^scale + 0.5) - reference: the value rounded half up
// to the element's resolution (truncation toward zero, so negative halves go
// up as well: -1.234 gives -122 hundredths).
inline std::int32_t RawHalfUp(double value, const Descriptor& element) {
  const double scaled = value * std::pow(10.0, element.GetScale()) + 0.5;
  return TruncateToRaw(std::trunc(scaled) - element.GetReference());
}

}  // namespace xbt
