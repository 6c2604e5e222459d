#include "survey/fixed_text.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace xbt::survey {

namespace {

// The mantissa times a power of ten needs up to 73 bits.
__extension__ typedef unsigned __int128 Wide;

constexpr int kMaxFastPrecision = 6;
// Up to this precision the mantissa times the power of ten fits 64 bits.
constexpr int kMaxNarrowPrecision = 3;
constexpr std::array<std::uint64_t, kMaxFastPrecision + 1> kPowersOfTen{1,      10,      100,
                                                                        1000,   10000,   100000,
                                                                        1000000};

// "00" to "99", two digits at a time halve the divisions.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the last two decimal digits of `units` just before `at` and drops
// them from `units`; the new start of the text.
char* PutPair(char* at, std::uint64_t& units) {
  const std::size_t pair = static_cast<std::size_t>(units % 100);
  units /= 100;
  at -= 2;
  at[0] = kDigitPairs[2 * pair];
  at[1] = kDigitPairs[2 * pair + 1];
  return at;
}

void AppendByPrintf(std::string& out, double value, int precision, int width) {
  char buffer[512];
  const int length = std::snprintf(buffer, sizeof buffer, "%*.*f", width, precision, value);
  if (length <= 0) return;
  if (static_cast<std::size_t>(length) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(length));
    return;
  }
  // Up to 309 integer digits and the decimals: only a huge value comes here.
  std::string wide(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(wide.data(), wide.size(), "%*.*f", width, precision, value);
  wide.pop_back();
  out += wide;
}

}  // namespace

void AppendFixed(std::string& out, double value, int precision, int width) {
  char text[48];
  if (width <= 32) {
    if (char* const end = FormatFixed(text, text + sizeof text, value, precision, width)) {
      out.append(text, end);
      return;
    }
  }
  AppendByPrintf(out, value, precision, width);
}

char* FormatFixed(char* out, char* outEnd, double value, int precision, int width) {
  const double magnitude = std::abs(value);
  if (!(magnitude < 0x1p40) || precision < 0 || precision > kMaxFastPrecision || width < 0)
    return nullptr;
  // magnitude = mantissa × 2^-shift exactly, the mantissa below 2^53; the
  // value in units of the last decimal is mantissa × 10^precision × 2^-shift,
  // whose integer part and remainder decide the rounding as printf does on
  // the exact value (to nearest, ties to even).
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fractionBits = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t mantissa = biased == 0 ? fractionBits : fractionBits | std::uint64_t{1} << 52;
  // 13 or more below 2^40; subnormals scale as the smallest normal exponent.
  const int shift = 1075 - (biased == 0 ? 1 : biased);
  std::uint64_t units = 0;
  const std::uint64_t power = kPowersOfTen[static_cast<std::size_t>(precision)];
  if (precision <= kMaxNarrowPrecision) {
    // scaled < 2^53 × 10^3 < 2^63: a shift of 64 or more leaves a value below
    // half a unit, which rounds to 0.
    const std::uint64_t scaled = mantissa * power;
    if (shift < 64) {
      units = scaled >> shift;
      const std::uint64_t remainder = scaled - (units << shift);
      const std::uint64_t half = std::uint64_t{1} << (shift - 1);
      if (remainder > half || (remainder == half && (units & 1) != 0)) ++units;
    }
  } else if (shift < 100) {  // scaled < 2^73: beyond that shift the value rounds to 0
    const Wide scaled = static_cast<Wide>(mantissa) * power;
    units = static_cast<std::uint64_t>(scaled >> shift);
    const Wide remainder = scaled - (static_cast<Wide>(units) << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (remainder > half || (remainder == half && (units & 1) != 0)) ++units;
  }
  // The text from its last digit back: the decimals, the point, at least
  // one integer digit, the sign.
  char text[32];
  char* const end = text + sizeof text;
  char* at = end;
  int decimals = precision;
  for (; decimals >= 2; decimals -= 2) at = PutPair(at, units);
  if (decimals == 1) {
    *--at = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (precision > 0) *--at = '.';
  while (units >= 100) at = PutPair(at, units);
  if (units >= 10)
    at = PutPair(at, units);
  else
    *--at = static_cast<char>('0' + units);
  if (std::signbit(value)) *--at = '-';
  const auto length = static_cast<int>(end - at);
  const int padding = width > length ? width - length : 0;
  if (outEnd - out < padding + length) return nullptr;
  for (int i = 0; i < padding; ++i) *out++ = ' ';
  for (const char* c = at; c != end; ++c) *out++ = *c;
  return out;
}

}  // namespace xbt::survey
