// Reading the numbers of recorder text exactly as the standard conversions
// read them, quickly for the plain numbers that recorders write: the two
// numbers of a sample line as the formatted scan reads them with "%f%f",
// and a plain decimal as std::from_chars reads it.
#pragma once

#include <cstdint>

namespace xbt {

// A plain decimal [-]digits[.digits] of at most 15 digits at `p`, read as
// std::from_chars reads those characters: digits and divisor are exact
// doubles, so their one division rounds as the conversion of the whole text
// does. Returns where the digits end and sets `value`; nullptr, `value` left
// as it is, for any other text ("5." and "." included). Whether what follows
// ends the number (an exponent would not) is for the caller to judge.
inline const char* ScanPlainDecimal(const char* p, const char* end, double& value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const auto digitOf = [](char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';  // above 9 if no digit
  };
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  const char* const first = p;
  std::uint64_t digits = 0;
  for (unsigned digit; p != end && (digit = digitOf(*p)) < 10; ++p) digits = digits * 10 + digit;
  long count = p - first;
  long decimals = 0;
  if (p != end && *p == '.') {
    const char* const point = ++p;
    for (unsigned digit; p != end && (digit = digitOf(*p)) < 10; ++p) digits = digits * 10 + digit;
    decimals = p - point;
    if (decimals == 0) return nullptr;
    count += decimals;
  }
  // More than 15 digits may have wrapped the sum; they go the long way.
  if (count == 0 || count > 15) return nullptr;
  const double magnitude = static_cast<double>(digits) / kPowers[decimals];
  value = negative ? -magnitude : magnitude;
  return p;
}

// Returns what std::sscanf(text, "%f%f", &first, &second) returns and leaves
// `first` and `second` as it leaves them (in the C locale, which the
// converter never leaves). Lines whose two numbers are both of the plain form
// [-]digits[.digits] with at most 9 digits, each ending where the scan would
// end it, are read with std::from_chars, which rounds to the nearest float as
// the scan does; every other line goes through std::sscanf itself.
int ScanTwoFloats(const char* text, float& first, float& second);

// The same for a caller that has no use for the first number: its extent is
// found, but it is converted only when the line goes through std::sscanf.
int ScanSecondOfTwoFloats(const char* text, float& second);

}  // namespace xbt
