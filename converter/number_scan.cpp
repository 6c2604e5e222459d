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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
const char* ReadPlain(const char* p, float* value) {
  const char* start = p;
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint32_t digitsValue = 0;
  const char* digits = p;
  for (; IsDigit(*p) && p - digits <= kMostDigits; ++p)
    digitsValue = digitsValue * 10 + static_cast<std::uint32_t>(*p - '0');
  int count = static_cast<int>(p - digits);
  if (count == 0) return nullptr;
  int fractionDigits = 0;
  if (*p == '.') {
    const char* fraction = ++p;
    for (; IsDigit(*p) && count + (p - fraction) <= kMostDigits; ++p)
      digitsValue = digitsValue * 10 + static_cast<std::uint32_t>(*p - '0');
    fractionDigits = static_cast<int>(p - fraction);
    if (fractionDigits == 0) return nullptr;
    count += fractionDigits;
  }
  if (count > kMostDigits || IsDigit(*p)) return nullptr;
  if (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X' || *p == '.') return nullptr;
  if (value == nullptr) return p;
  if (count <= kExactDigits) {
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
