// Conversion of computed quantities to raw values.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "descriptor.h"

namespace xbt {

// Truncates toward zero, as every conversion of a physical value to a raw
// value does. A value beyond the int32 range, or not a number, gives INT32_MIN,
// which the range of every element rejects.
constexpr std::int32_t TruncateToRaw(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// 10^scale as std::pow(10.0, scale) gives it, looked up for the scales of
// the catalogue and computed for any other.
inline double PowerOfTen(int scale) {
  constexpr int kLowest = -30;
  constexpr int kHighest = 30;
  static const auto table = [] {
    std::array<double, kHighest - kLowest + 1> powers{};
    for (int s = kLowest; s <= kHighest; ++s)
      powers[static_cast<std::size_t>(s - kLowest)] = std::pow(10.0, s);
    return powers;
  }();
  if (scale < kLowest || scale > kHighest) return std::pow(10.0, scale);
  return table[static_cast<std::size_t>(scale - kLowest)];
}

// The nearest whole number, halves away from zero: std::llround's value,
// without its call for the values a profile holds. A finite double below
// 2^52 in magnitude less its whole part is exact, so the half is judged
// exactly; beyond, and for what is no number, std::llround answers.
inline long long RoundHalfAway(double value) {
  if (!(std::fabs(value) < 4503599627370496.0)) return std::llround(value);
  auto whole = static_cast<long long>(value);
  const double rest = value - static_cast<double>(whole);
  if (rest >= 0.5) ++whole;
  else if (rest <= -0.5) --whole;
  return whole;
}

// raw = trunc(value * 10^scale + 0.5 with the sign of value) - reference: the
// value rounded to the element's resolution, halves away from zero, so that a
// negative value is rounded as its magnitude is (-1.234 gives -123
// hundredths, -2.53 keeps -253) and reads back as the same value.
inline std::int32_t RawNearest(double value, const Descriptor& element) {
  const double scaled = value * PowerOfTen(element.GetScale()) + std::copysign(0.5, value);
  return TruncateToRaw(std::trunc(scaled) - element.GetReference());
}

// Knots to a speed element's unit: metres per nautical mile over seconds per
// hour, scaled by the element's decimal scale.
inline double KnotFactor(const Descriptor& element) {
  return 1852.0 / (std::pow(10.0, -element.GetScale()) * 3600.0);
}

// The raw value a speed element stores for `knots`: converted in single
// precision and rounded half up.
inline std::int32_t KnotsToRaw(float knots, const Descriptor& element) {
  const float x = static_cast<float>(knots * KnotFactor(element));
  return TruncateToRaw(static_cast<double>(x) + 0.5);
}

// The physical value of a raw value under `element`'s definition: (raw +
// reference) / 10^scale with the raw value read as unsigned, rounded to
// single precision. A missing element is not tested for: its all-ones raw
// value converts to a huge value (about 4.29e7 degrees for a sea
// temperature), so callers that may meet one test for it first. A
// PhysicalScale reads the definition once, for the many values of one kind
// of element (the samples of a profile).
struct PhysicalScale {
  explicit PhysicalScale(const Descriptor& element)
      : reference(element.GetReference()), power(PowerOfTen(element.GetScale())) {}
  float Of(std::int32_t raw) const {
    const double wide = static_cast<std::uint32_t>(raw);
    return static_cast<float>((wide + reference) / power);
  }
  double reference;
  double power;
};

inline float PhysicalValueOf(std::int32_t raw, const Descriptor& element) {
  return PhysicalScale(element).Of(raw);
}

// The same for the raw value that `element` stores, with its definition.
inline float PhysicalValue(const Descriptor& element) {
  return PhysicalValueOf(element.GetRaw(), element);
}

}  // namespace xbt
