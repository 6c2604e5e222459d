// Reading the numbers of recorder text exactly as the standard conversions
// read them, quickly for the plain numbers that recorders write: the two
// numbers of a sample line as the formatted scan reads them with "%f%f",
// and a plain decimal as std::from_chars reads it.
#pragma once

#include <cstddef>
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

// A sample line read where it stands in a file's text, before its line end
// is cut off: the line from `line` to the first line feed. When its two
// numbers are both of the plain form that ScanSecondOfTwoFloats reads
// without std::sscanf, sets `second` to the number that ScanSecondOfTwoFloats
// gives for the line (a carriage return before the line feed dropped, the
// line ended at its first NUL) and returns the line feed. nullptr, `second`
// left as it is, for any other line and for a line with no line feed before
// `end`; the caller then cuts the line out and reads it the long way. The
// byte at `end` must be readable and a NUL.
const char* ScanSampleLineInPlace(const char* line, const char* end, float& second);

// The layout of a sample line read the long way: each of its bytes up to
// the line feed either a digit or a fixed character, and where the
// temperature's digits lie. A line of the same layout is read as that line
// was, digit for digit, without a scan: one comparison of its bytes with
// the layout, and the temperature from its known place.
struct SampleLineShape {
  static constexpr int kMostBytes = 16;
  std::uint64_t fixedBytes[2] = {};  // the fixed characters, 0 elsewhere
  std::uint64_t fixedMask[2] = {};   // 0xFF under each fixed character
  std::uint64_t digitMask[2] = {};   // 0x80 under each digit
  int length = 0;                    // bytes up to and with the line feed; 0: none
  int digits = 0;                    // the temperature's digits, at most 7
  std::uint8_t digitAt[8] = {};      // where each lies in the line, in order
  int fraction = 0;                  // of them after the point (0: no point)
  bool negative = false;
};

// Consecutive sample lines from `text` read as ScanSampleLineInPlace reads
// each, at most `most` of them: their second numbers go to `out`, their
// count to `count`. Returns where the reading stopped: the first line that
// ScanSampleLineInPlace does not read, or `end`, or the line after the
// `most`-th. Lines of the layout in `shape` are read by it; a line read the
// long way becomes the shape when it is short enough. The text must be
// followed by SampleLineShape::kMostBytes readable bytes from `end`, the
// first of them a NUL.
const char* ScanSampleLinesInPlace(const char* text, const char* end, float* out,
                                   std::size_t most, std::size_t& count, SampleLineShape& shape);

}  // namespace xbt
