// The decoder on texts nobody wrote: random bytes, random group sequences and
// damaged copies of the worked example. Every text must decode without
// reading outside its input (the sanitizer build checks that) and leave the
// report as the decoder's own rules say.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "reports/xbt_report.h"
#include "tests/bathy/bathy_testing.h"

namespace xbt {
namespace {

using testing::ExpectSameElements;
using testing::kReferenceYear;
using testing::kWorkedExampleMessage;

constexpr std::string_view kSeparators = " \t\r\n";

// Decodes `text` and checks what must hold for any text: the groups start at
// "JJVV" and hold no separators, the points are never marked as selected,
// and the groups joined by single spaces decode to the same report.
void DecodeAndCheck(const std::string& text) {
  SCOPED_TRACE(::testing::PrintToString(text));
  XbtReport report;
  const bool result = report.DecodeBathy(text, kReferenceYear);
  EXPECT_FALSE(report.inflectionsDone);
  EXPECT_LE(report.GetCallSign().size(), 9u);
  if (text.find("JJVV") == std::string::npos) {
    EXPECT_FALSE(result);
    EXPECT_TRUE(report.textGroups.empty());
    return;
  }
  ASSERT_FALSE(report.textGroups.empty());
  EXPECT_TRUE(report.textGroups.front().starts_with("JJVV"));
  if (result) {
    EXPECT_GE(report.textGroups.size(), 5u);
  }
  std::string joined;
  for (const std::string& group : report.textGroups) {
    EXPECT_FALSE(group.empty());
    EXPECT_EQ(group.find_first_of(kSeparators), std::string::npos);
    joined += group + " ";
  }

  XbtReport again;
  EXPECT_EQ(again.DecodeBathy(joined, kReferenceYear), result);
  ExpectSameElements(again, report);
  ASSERT_EQ(again.inflections.size(), report.inflections.size());
  for (std::size_t k = 0; k < report.inflections.size(); ++k) {
    EXPECT_EQ(again.inflections[k].depth, report.inflections[k].depth);
    // NaN compares unequal to itself; compare the bits.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(again.inflections[k].temperature),
              std::bit_cast<std::uint32_t>(report.inflections[k].temperature));
  }
}

TEST(BathyRobustness, RandomBytes) {
  // Bytes that matter to the decoder, and some that should not.
  constexpr char kAlphabet[] = "0123456789/ =\r\n\t89JVA6zx\0\xff\x80-+.e";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  std::mt19937 engine(20040305);
  for (int n = 0; n < 3000; ++n) {
    std::string text = n % 2 == 0 ? "JJVV " : "";
    const std::size_t length = engine() % 160;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[engine() % alphabet.size()];
    DecodeAndCheck(text);
  }
}

TEST(BathyRobustness, RandomGroupSequences) {
  const std::string pool[] = {
      "88888", "88887", "8888",  "66666", "99999", "99901", "999",   "999-5", "05211",
      "02215", "05512", "05500", "05///", "1////", "2////", "21812", "13500", "ABCD=",
      "abcd",  "=",     "X",     "41012", "4015/", "12712", "05nan", "41inf", "-5123",
      "1407/", "745123", "74512/", "012346", "JJVV", "00000", "99999999999999999999",
  };
  const std::string opening = "JJVV 05034 1407/ 745123 012346";
  std::mt19937 engine(1407);
  for (int n = 0; n < 3000; ++n) {
    std::string text = opening;
    const std::size_t count = engine() % 24;
    for (std::size_t i = 0; i < count; ++i)
      text += std::string(1, kSeparators[engine() % kSeparators.size()]) +
              pool[engine() % std::size(pool)];
    DecodeAndCheck(text);
  }
}

TEST(BathyRobustness, DamagedWorkedExamples) {
  const std::string message = "SOTX40 " + kWorkedExampleMessage;
  constexpr char kReplacements[] = "\0 /=9A\xff";
  const std::string replacements(kReplacements, sizeof kReplacements - 1);
  for (std::size_t i = 0; i < message.size(); ++i) {
    DecodeAndCheck(message.substr(0, i));
    DecodeAndCheck(message.substr(0, i) + message.substr(i + 1));
    for (char c : replacements) {
      std::string damaged = message;
      damaged[i] = c;
      DecodeAndCheck(damaged);
    }
  }
}

TEST(BathyRobustness, MessageCutInsideTheOpeningGroupsFails) {
  const std::string message = kWorkedExampleMessage;
  const std::size_t openingEnd = message.find(" 12712");
  for (std::size_t i = 0; i < openingEnd; ++i) {
    XbtReport report;
    EXPECT_FALSE(report.DecodeBathy(message.substr(0, i), kReferenceYear)) << i;
  }
}

}  // namespace
}  // namespace xbt
