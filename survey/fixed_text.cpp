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
constexpr std::array<std::uint64_t, kMaxFastPrecision + 1> kPowersOfTen{1,      10,      100,
                                                                        1000,   10000,   100000,
                                                                        1000000};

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
  const double magnitude = std::abs(value);
  if (!(magnitude < 0x1p40) || precision < 0 || precision > kMaxFastPrecision || width < 0) {
    AppendByPrintf(out, value, precision, width);
    return;
  }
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
  const Wide scaled =
      static_cast<Wide>(mantissa) * kPowersOfTen[static_cast<std::size_t>(precision)];
  std::uint64_t units = 0;
  if (shift < 100) {  // scaled < 2^73: beyond that shift the value rounds to 0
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
  for (int decimal = 0; decimal < precision; ++decimal) {
    *--at = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (precision > 0) *--at = '.';
  do {
    *--at = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (std::signbit(value)) *--at = '-';
  const auto length = static_cast<int>(end - at);
  if (width > length) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(at, end);
}

}  // namespace xbt::survey
