// Body-line numbers against the real std::snprintf with the same format: the
// integer path must give the same bytes for every value, ties and signs
// included, and hand everything else to snprintf itself.
#include "survey/fixed_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace xbt::survey {
namespace {

std::string ByPrintf(double value, int precision, int width) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%*.*f", width, precision, value);
  return buffer;
}

std::string ByAppendFixed(double value, int precision, int width) {
  std::string out = "|";  // what is appended must not disturb what was there
  AppendFixed(out, value, precision, width);
  return out.substr(1);
}

// The text written into a buffer, where it is written at all.
std::string ByFormatFixed(double value, int precision, int width, const std::string& otherwise) {
  char buffer[64];
  const char* const end = FormatFixed(buffer, buffer + sizeof buffer, value, precision, width);
  return end == nullptr ? otherwise : std::string(static_cast<const char*>(buffer), end);
}

::testing::AssertionResult SameAsPrintf(double value, int precision, int width) {
  const std::string want = ByPrintf(value, precision, width);
  std::string got = ByAppendFixed(value, precision, width);
  if (got == want) got = ByFormatFixed(value, precision, width, want);
  if (got == want) return ::testing::AssertionSuccess();
  char exact[64];
  std::snprintf(exact, sizeof exact, "%a", value);
  return ::testing::AssertionFailure() << "%" << width << "." << precision << "f of " << exact
                                       << ": got \"" << got << "\", want \"" << want << "\"";
}

// A buffer one byte short of the text takes none of it.
TEST(FormatFixed, WritesOnlyWhatFits) {
  char buffer[16];
  EXPECT_EQ(FormatFixed(buffer, buffer + 8, 123.456, 2, 9), nullptr);
  char* const end = FormatFixed(buffer, buffer + 9, 123.456, 2, 9);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(buffer, end), "   123.46");
  EXPECT_EQ(FormatFixed(buffer, buffer + 3, -1.5, 0), buffer + 2);
  EXPECT_EQ(std::string(buffer, buffer + 2), "-2");
  EXPECT_EQ(FormatFixed(buffer, buffer + 16, 1e300, 2), nullptr);
}

TEST(AppendFixed, EdgeCasesMatchPrintf) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double cases[] = {
      0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.125, 0.005, 0.015, 1.005, -0.001,
      -0.0049, 9.9999995, 99.5, 999999.9999995, 1541.2345, 1536.005, 0.68,
      std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::min(), 1e-300,
      0x1p40 - 0x1p-12, -(0x1p40 - 0x1p-12), 0x1p40, 1e15, 1e300, -1e308, kInf, -kInf,
      std::numeric_limits<double>::quiet_NaN()};
  for (const double value : cases)
    for (int precision = 0; precision <= 9; ++precision)
      for (const int width : {0, 1, 7, 12, -9}) EXPECT_TRUE(SameAsPrintf(value, precision, width));
}

// Random values in every form that rounds awkwardly: any bit pattern of the
// magnitudes profiles hold, exact binary ties at the last decimal, decimal
// halves (never exact in binary) and their neighbours one ulp away.
TEST(AppendFixed, RandomValuesMatchPrintf) {
  std::mt19937_64 random(20260116);
  std::uniform_real_distribution<double> exponent(-30.0, 41.0);
  std::uniform_int_distribution<long long> integer(-20000000, 20000000);
  int failures = 0;
  for (int i = 0; i < 40000 && failures < 10; ++i) {
    const int precision = i % 7;
    const double scale = std::pow(10.0, precision);
    const double values[] = {
        std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(random),
                   static_cast<int>(exponent(random))) * (i % 2 == 0 ? 1.0 : -1.0),
        std::ldexp(static_cast<double>(integer(random)), -(precision + 1)),
        (static_cast<double>(integer(random)) + 0.5) / scale,
        std::nextafter((static_cast<double>(integer(random)) + 0.5) / scale, 0.0),
        std::nextafter((static_cast<double>(integer(random)) + 0.5) / scale, 1e9),
    };
    for (const double value : values)
      for (const int width : {0, 10}) {
        const auto same = SameAsPrintf(value, precision, width);
        EXPECT_TRUE(same);
        if (!same) ++failures;
      }
  }
}

}  // namespace
}  // namespace xbt::survey
