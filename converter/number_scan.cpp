#include "converter/number_scan.h"

#include <charconv>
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

// Reads a number of the plain form [-]digits[.digits] with at most 9 digits
// from p and returns the character after it; nullptr when the text is not of
// that form or the scan would read on (an exponent, a hexadecimal number,
// "1." and anything else it may read differently).
const char* ReadPlain(const char* p, float& value) {
  const char* start = p;
  if (*p == '-') ++p;
  const char* digits = p;
  while (IsDigit(*p)) ++p;
  int count = static_cast<int>(p - digits);
  if (count == 0) return nullptr;
  if (*p == '.') {
    const char* fraction = ++p;
    while (IsDigit(*p)) ++p;
    if (p == fraction) return nullptr;
    count += static_cast<int>(p - fraction);
  }
  if (count > kMostDigits) return nullptr;
  if (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X' || *p == '.') return nullptr;
  const auto [end, error] = std::from_chars(start, p, value);
  if (error != std::errc() || end != p) return nullptr;
  return p;
}

}  // namespace

int ScanTwoFloats(const char* text, float& first, float& second) {
  float a = 0.0f;
  float b = 0.0f;
  const char* p = ReadPlain(SkipSpace(text), a);
  if (p != nullptr) p = ReadPlain(SkipSpace(p), b);
  if (p == nullptr) return std::sscanf(text, "%f%f", &first, &second);
  first = a;
  second = b;
  return 2;
}

}  // namespace xbt
