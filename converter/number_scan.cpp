#include "converter/number_scan.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The white space of a scan within one line of a file's text: a line feed
// ends the line instead.
bool IsSpaceWithinLine(char c) { return c == ' ' || (c >= '\t' && c <= '\r' && c != '\n'); }

}  // namespace

namespace {

inline const char* ReadSampleLine(const char* line, const char* end, float& second) {
  // The scan of the line as cut out skips the same white space, which can
  // hold no line feed there: a carriage return before the line feed is cut
  // off with it, but a number read here never reaches either.
  const char* p = line;
  while (IsSpaceWithinLine(*p)) ++p;
  p = ReadPlain(p, nullptr);
  if (p == nullptr) return nullptr;
  while (IsSpaceWithinLine(*p)) ++p;
  float value = 0.0f;
  p = ReadPlain(p, &value);
  if (p == nullptr) return nullptr;
  // Both numbers are read; what follows them on the line changes nothing.
  const char* lineFeed = p;
  if (*lineFeed != '\n') {
    // The byte after a carriage return is readable: at worst the NUL at `end`.
    if (lineFeed[0] == '\r' && lineFeed[1] == '\n')
      ++lineFeed;
    else
      lineFeed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
  }
  if (lineFeed == nullptr) return nullptr;
  second = value;
  return lineFeed;
}

}  // namespace

const char* ScanSampleLineInPlace(const char* line, const char* end, float& second) {
  return ReadSampleLine(line, end, second);
}

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;

// The words of the 16 bytes from p, in the host's byte order, as the
// layout's words are built.
void LoadWords(const char* p, std::uint64_t (&words)[2]) { std::memcpy(words, p, 16); }

// The line from `line` (of `length` bytes up to and with its line feed, at
// most 16), which ReadSampleLine has read, as a layout: false when its
// temperature has more digits than the exact division takes.
bool LearnShape(const char* line, int length, SampleLineShape& shape) {
  const char* p = line;
  while (IsSpaceWithinLine(*p)) ++p;
  p += *p == '-';
  while (DigitValue(*p) <= 9) ++p;
  if (*p == '.')
    for (++p; DigitValue(*p) <= 9;) ++p;
  while (IsSpaceWithinLine(*p)) ++p;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  const char* const first = p;
  while (DigitValue(*p) <= 9) ++p;
  const int whole = static_cast<int>(p - first);
  int fraction = 0;
  if (*p == '.') {
    const char* const point = p;
    for (++p; DigitValue(*p) <= 9;) ++p;
    fraction = static_cast<int>(p - point - 1);
  }
  if (whole + fraction > kExactDigits) return false;
  unsigned char fixed[16] = {};
  unsigned char fixedMask[16] = {};
  unsigned char digitMask[16] = {};
  for (int i = 0; i < length; ++i) {
    if (DigitValue(line[i]) <= 9) {
      digitMask[i] = 0x80;
    } else {
      fixed[i] = static_cast<unsigned char>(line[i]);
      fixedMask[i] = 0xFF;
    }
  }
  std::memcpy(shape.fixedBytes, fixed, 16);
  std::memcpy(shape.fixedMask, fixedMask, 16);
  std::memcpy(shape.digitMask, digitMask, 16);
  shape.length = length;
  shape.digits = whole + fraction;
  for (int i = 0; i < shape.digits; ++i)
    shape.digitAt[i] = static_cast<std::uint8_t>((first - line) + i + (i < whole ? 0 : 1));
  shape.fraction = fraction;
  shape.negative = negative;
  return true;
}

// The line at `p` has the layout: its fixed characters where the layout
// has them and digits where it has digits. A byte of the sum below carries
// into the next one only from a byte that is itself no digit, so no byte is
// taken for a digit that is none.
bool HasShape(const std::uint64_t (&words)[2], const SampleLineShape& shape) {
  std::uint64_t wrong = 0;
  for (int k = 0; k < 2; ++k) {
    const std::uint64_t digits = words[k] ^ (0x30 * kEveryByte);  // a digit byte becomes 0..9
    wrong |= (words[k] ^ shape.fixedBytes[k]) & shape.fixedMask[k];
    wrong |= ((digits + 0x76 * kEveryByte) | digits) & shape.digitMask[k];
  }
  return wrong == 0;
}

// The temperature of a line of the layout, as ReadPlain reads it.
float ShapedTemperature(const char* line, const SampleLineShape& shape) {
  std::uint32_t digits = 0;
  for (int i = 0; i < shape.digits; ++i) digits = digits * 10 + DigitValue(line[shape.digitAt[i]]);
  const float magnitude = static_cast<float>(digits) / kPowersOfTen[shape.fraction];
  return shape.negative ? -magnitude : magnitude;
}

}  // namespace

const char* ScanSampleLinesInPlace(const char* text, const char* end, float* out,
                                   std::size_t most, std::size_t& count, SampleLineShape& shape) {
  std::size_t n = 0;
  const char* next = text;
  while (n < most && next < end) {
    if (shape.length > 0 && shape.length <= end - next) {
      std::uint64_t words[2];
      LoadWords(next, words);
      if (HasShape(words, shape)) {
        out[n++] = ShapedTemperature(next, shape);
        next += shape.length;
        continue;
      }
    }
    const char* const lineFeed = ReadSampleLine(next, end, out[n]);
    if (lineFeed == nullptr) break;
    const long length = lineFeed + 1 - next;
    if (length <= SampleLineShape::kMostBytes && !LearnShape(next, static_cast<int>(length), shape))
      shape.length = 0;
    ++n;
    next = lineFeed + 1;
  }
  count = n;
  return next;
}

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
