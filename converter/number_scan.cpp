#include "converter/number_scan.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace xbt {

namespace {

constexpr int kMostDigits = 9;

// The white space that a conversion skips: space, and tab to carriage return.
bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The digit's value, or a value above 9 for any other character.
unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

const char* SkipSpace(const char* p) {
  while (IsScanSpace(*p)) ++p;
  return p;
}

// Up to 7 digits the whole number of digits m is below 2^24 and so is
// 10^k for every k up to 7: both are floats exactly, and one float division,
// rounded to nearest as every float operation is, gives the float nearest to
// m / 10^k, which is what the scan gives. Longer numbers go to from_chars,
// which gives the nearest float as well.
constexpr int kExactDigits = 7;
constexpr float kPowersOfTen[kExactDigits + 1] = {1e0f, 1e1f, 1e2f, 1e3f,
                                                  1e4f, 1e5f, 1e6f, 1e7f};
static_assert(FLT_EVAL_METHOD == 0, "float operations must round to float");

// Reads a number of the plain form [-]digits[.digits] with at most 9 digits
// from p and returns the character after it; nullptr when the text is not of
// that form or the scan would read on (an exponent, a hexadecimal number,
// "1." and anything else it may read differently). Without `value` the
// number is only passed over: every number of that form converts.
inline const char* ReadPlain(const char* p, float* value) {
  const char* const start = p;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  // More than 9 digits wrap the sum, but such a number is refused below.
  std::uint32_t digitsValue = 0;
  const char* const digits = p;
  for (unsigned d; (d = DigitValue(*p)) <= 9; ++p) digitsValue = digitsValue * 10 + d;
  const char* const point = p;
  if (point == digits) return nullptr;
  long fractionDigits = 0;
  if (*p == '.') {
    for (unsigned d; (d = DigitValue(*++p)) <= 9;) digitsValue = digitsValue * 10 + d;
    fractionDigits = p - point - 1;
    if (fractionDigits == 0) return nullptr;
  }
  if ((point - digits) + fractionDigits > kMostDigits) return nullptr;
  const char next = static_cast<char>(*p | 0x20);  // folds 'E' and 'X' onto 'e' and 'x'
  if (next == 'e' || next == 'x' || *p == '.') return nullptr;
  if (value == nullptr) return p;
  if ((point - digits) + fractionDigits <= kExactDigits) {
    const float magnitude = static_cast<float>(digitsValue) / kPowersOfTen[fractionDigits];
    *value = negative ? -magnitude : magnitude;
    return p;
  }
  const auto [end, error] = std::from_chars(start, p, *value);
  if (error != std::errc() || end != p) return nullptr;
  return p;
}

}  // namespace

int ScanTwoFloats(const char* text, float& first, float& second) {
  float a = 0.0f;
  float b = 0.0f;
  const char* p = ReadPlain(SkipSpace(text), &a);
  if (p != nullptr) p = ReadPlain(SkipSpace(p), &b);
  if (p == nullptr) return std::sscanf(text, "%f%f", &first, &second);
  first = a;
  second = b;
  return 2;
}

int ScanSecondOfTwoFloats(const char* text, float& second) {
  float b = 0.0f;
  const char* p = ReadPlain(SkipSpace(text), nullptr);
  if (p != nullptr) p = ReadPlain(SkipSpace(p), &b);
  if (p == nullptr) {
    float first = 0.0f;
    return std::sscanf(text, "%f%f", &first, &second);
  }
  second = b;
  return 2;
}

}  // namespace xbt
