// The quick reading of sample lines against the standard formatted scan
// itself: a table of awkward lines, and random lines by the hundred thousand
// (set XBT_SCAN_TRIALS for more).
#include "converter/number_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace xbt {
namespace {

// A value no scan produces, so that an untouched variable shows.
float Untouched() {
  const std::uint32_t bits = 0x7FC12345;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

struct Scan {
  int result;
  float first;
  float second;
};

Scan Standard(const std::string& line) {
  Scan s{0, Untouched(), Untouched()};
  s.result = std::sscanf(line.c_str(), "%f%f", &s.first, &s.second);
  return s;
}

Scan Quick(const std::string& line) {
  Scan s{0, Untouched(), Untouched()};
  s.result = ScanTwoFloats(line.c_str(), s.first, s.second);
  return s;
}

// Only the second number, for the reader that does not use the first.
Scan QuickSecond(const std::string& line) {
  Scan s{0, Untouched(), Untouched()};
  s.result = ScanSecondOfTwoFloats(line.c_str(), s.second);
  return s;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Same result and the same bits in both variables (-0.0 and 0.0 differ),
// from both quick readings.
::testing::AssertionResult SameAsStandard(const std::string& line) {
  const Scan want = Standard(line);
  const Scan got = Quick(line);
  const Scan second = QuickSecond(line);
  if (want.result == got.result && SameBits(want.first, got.first) &&
      SameBits(want.second, got.second) && want.result == second.result &&
      SameBits(want.second, second.second))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "line \"" << line << "\": sscanf " << want.result << " " << want.first << " "
         << want.second << ", quick " << got.result << " " << got.first << " " << got.second
         << ", second only " << second.result << " " << second.second;
}

TEST(ScanTwoFloats, AwkwardLinesReadAsTheStandardScanReadsThem) {
  const char* const lines[] = {
      "12.5 18.25", "0.0\t27.61", "  1304.2\t35.50", "12.5-3", "12.5\t-3.25 trailing",
      "-0.0 -0", "00012.500 0018.2", "999999999 999999999", "123456789 1.23456789",
      "1234567890 2", "1.234567891 2", "0.0000000001 2", "+1 2", "1 +2", "1e3 2", "1E3 2",
      "1 2e1", "1e 2", "1e+ 2", "1.5e-3 2", "0x1p3 2", "0X10 2", "1 0x1", "0 x1", "10x 2",
      "inf 2", "nan 2", "-inf 1", "1 infinity", "1. 2", "1 2.", ".5 2", "-.5 2", "- 1 2",
      "--1 2", "1..2 3", "1.2.3 4", "1,5 2", "1e40 2", "3.5e38 1", "1e-50 1", "", "   ",
      "12.5", "12.5 ", "12.5 abc", "abc 12.5", "12.5-", "12.5 -", "\v\f\r\n1\t2",
      "1\n2", "7 8 9", "0 0", "-1-2", "5.-3", "3.4028235e38 1",
  };
  for (const char* line : lines) EXPECT_TRUE(SameAsStandard(line));

  // What the table means, for the lines that matter most.
  float a = 0.0f;
  float b = 0.0f;
  EXPECT_EQ(ScanTwoFloats("12.5-3", a, b), 2);
  EXPECT_EQ(a, 12.5f);
  EXPECT_EQ(b, -3.0f);
  EXPECT_EQ(ScanTwoFloats("  0.7\t27.60", a, b), 2);
  EXPECT_EQ(a, 0.7f);
  EXPECT_EQ(b, 27.6f);
  a = b = 5.0f;
  EXPECT_EQ(ScanTwoFloats("12.5", a, b), 1);
  EXPECT_EQ(a, 12.5f);
  EXPECT_EQ(b, 5.0f);
}

// Lines made to look like sample lines most of the time, and to stray from
// them in every way the scan may care about the rest of the time.
std::string RandomLine(std::mt19937_64& random) {
  static constexpr char kAwkward[] = "0123456789.-+eExXpPinfaINFA \t\r\n\v\f,;/#\xA0";
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
  auto digits = [&](int most) {
    std::string d;
    for (int i = pick(most + 1); i > 0; --i) d.push_back(static_cast<char>('0' + pick(10)));
    return d;
  };
  auto plainNumber = [&]() {
    std::string n;
    if (pick(3) == 0) n += '-';
    n += digits(7);
    if (pick(4) != 0) n += "." + digits(4);
    return n;
  };
  auto separator = [&]() {
    static const char* const kSpaces[] = {" ", "\t", "  ", "", " \t ", "\v"};
    return std::string(kSpaces[pick(6)]);
  };
  std::string line;
  if (pick(2) == 0) {
    line = separator() + plainNumber() + separator() + plainNumber();
    if (pick(3) == 0) line += separator() + plainNumber();
  }
  // Stray characters inserted anywhere, or a whole line of them.
  for (int i = pick(line.empty() ? 16 : 3); i > 0; --i) {
    const auto at = static_cast<std::size_t>(pick(static_cast<int>(line.size()) + 1));
    line.insert(at, 1, kAwkward[pick(static_cast<int>(sizeof kAwkward) - 1)]);
  }
  return line;
}

TEST(ScanTwoFloats, RandomLinesReadAsTheStandardScanReadsThem) {
  long trials = 300000;
  if (const char* wanted = std::getenv("XBT_SCAN_TRIALS")) trials = std::strtol(wanted, nullptr, 10);
  std::mt19937_64 random(20240318);
  long twoNumbers = 0;
  for (long i = 0; i < trials; ++i) {
    const std::string line = RandomLine(random);
    ASSERT_TRUE(SameAsStandard(line)) << "trial " << i;
    float a = 0.0f;
    float b = 0.0f;
    if (std::sscanf(line.c_str(), "%f%f", &a, &b) == 2) ++twoNumbers;
  }
  // The random lines reach both numbers often enough to mean something.
  EXPECT_GT(twoNumbers, trials / 5);
}

// The sample lines of a text as the converter takes them from its read
// buffer: read in place where the quick reading takes them, a line it
// leaves cut out and read by ScanSecondOfTwoFloats. Each line read in
// place must give what the standard scan gives for the cut-out line.
struct InPlaceReading {
  long inPlace = 0;  // lines read in place
  long lines = 0;
};

::testing::AssertionResult ReadsAsTheStandardScan(const std::string& text, InPlaceReading& tally,
                                                 SampleLineShape& shape) {
  std::string buffer = text;
  const std::size_t size = buffer.size();
  buffer.append(SampleLineShape::kMostBytes, '\0');
  const char* const end = buffer.data() + size;
  const char* next = buffer.data();
  float read[8];
  while (next < end) {
    std::size_t count = 0;
    const char* const stop = ScanSampleLinesInPlace(next, end, read, 8, count, shape);
    for (std::size_t i = 0; i < count; ++i) {
      const char* const lineFeed = static_cast<const char*>(std::memchr(next, '\n', end - next));
      if (lineFeed == nullptr) return ::testing::AssertionFailure() << "a line without its end read";
      std::string line(next, lineFeed);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const Scan want = Standard(line);
      if (want.result != 2 || !SameBits(want.second, read[i]))
        return ::testing::AssertionFailure()
               << "line \"" << line << "\": sscanf " << want.result << " " << want.second
               << ", in place " << read[i];
      next = lineFeed + 1;
      ++tally.inPlace;
      ++tally.lines;
    }
    if (next != stop) return ::testing::AssertionFailure() << "stopped elsewhere than the lines read";
    if (count == 8) continue;
    // The line the quick reading left: cut out, whatever it holds.
    const char* const lineFeed = static_cast<const char*>(std::memchr(next, '\n', end - next));
    if (lineFeed == nullptr) break;
    next = lineFeed + 1;
    ++tally.lines;
  }
  return ::testing::AssertionSuccess();
}

TEST(ScanSampleLinesInPlace, AwkwardLinesReadAsTheStandardScanReadsThem) {
  // Pairs of lines: the first sets the layout, the second has it but for
  // one byte, or has it whole with other digits.
  const char* const texts[] = {
      "0.2\t12.56\r\n0.4\t11.59\r\n", "0.2\t12.56\r\n0.4\t11.5e\r\n",
      "0.2\t12.56\r\n0.4\t-1.59\r\n", "0.2\t12.56\r\n0.4\t11.59\n\n",
      "0.2\t12.56\n0.4\t11.59.\n", "0.2\t12.56\n0.4\t11\27159\n",
      "1 2\n3 4\n5 6\n", "1 2\n3 4", "1 2\r\n3 4\r", "-1.5 -2.25\n-3.5 -4.75\n",
      "1 2\0x\n3 4\0y\n", "1 2\n3\0004\n", "12.5 1234567\n12.5 7654321\n",
      "12.5 12345678\n12.5 87654321\n", "123456789.5 1\n", "  1\t2\v\n  3\t4\v\n",
      "1\r2\n3\r4\n", "1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n", "\n\n1 2\n",
      "0.0 9.99\n0.1 10.0\n0.2 9.98\n", "1.0 2.0x\n1.0 2.0X\n1.0 2.0E\n",
  };
  InPlaceReading tally;
  for (const char* text : texts) {
    SampleLineShape shape;
    EXPECT_TRUE(ReadsAsTheStandardScan(text, tally, shape)) << text;
  }
  std::string withNul("1 2\n3 4\0\n5 6\n", 14);
  SampleLineShape shape;
  EXPECT_TRUE(ReadsAsTheStandardScan(withNul, tally, shape));
}

// Runs of lines of one layout with random digits, as a drop's lines are,
// broken now and then by a line of another layout or a random line.
TEST(ScanSampleLinesInPlace, RandomRunsReadAsTheStandardScanReadsThem) {
  std::mt19937_64 random(20270104);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
  auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d.push_back(static_cast<char>('0' + pick(10)));
    return d;
  };
  InPlaceReading tally;
  SampleLineShape shape;  // kept from text to text, as a reader keeps it from file to file
  for (int text = 0; text < 3000; ++text) {
    const int depthWhole = 1 + pick(5);
    const int depthFraction = pick(3);
    const int whole = 1 + pick(3);
    const int fraction = pick(5);
    static const char* const kSeparators[] = {"\t", " ", "  ", "\t "};
    const std::string separator = kSeparators[pick(4)];
    const std::string lineEnd = pick(2) == 0 ? "\r\n" : "\n";
    std::string lines;
    for (int i = pick(30); i >= 0; --i) {
      std::string line = (pick(8) == 0 ? "-" : "") + digits(depthWhole) +
                         (depthFraction > 0 ? "." + digits(depthFraction) : "") + separator +
                         (pick(6) == 0 ? "-" : "") + digits(whole) +
                         (fraction > 0 ? "." + digits(fraction) : "");
      if (pick(10) == 0) line = RandomLine(random);
      if (pick(20) == 0 && !line.empty()) {
        static constexpr char kAwkward[] = "0123456789.-+eExX \t\r\v\f,\xA0";
        line[static_cast<std::size_t>(pick(static_cast<int>(line.size())))] =
            kAwkward[pick(static_cast<int>(sizeof kAwkward) - 1)];
      }
      lines += line + lineEnd;
    }
    if (pick(4) == 0) lines.erase(lines.size() - static_cast<std::size_t>(pick(3)));
    ASSERT_TRUE(ReadsAsTheStandardScan(lines, tally, shape)) << "text " << text;
  }
  // Most lines are read in place, as real drops' are.
  EXPECT_GT(tally.inPlace, tally.lines * 3 / 5);
}

}  // namespace
}  // namespace xbt
