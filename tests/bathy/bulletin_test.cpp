// Cutting GTS bulletins into BATHY messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bathy/bulletin.h"

namespace xbt {
namespace {

std::vector<std::string> Texts(std::string_view bulletin) {
  std::vector<std::string> texts;
  for (const BulletinMessage& m : SplitBulletin(bulletin)) texts.push_back(m.text);
  return texts;
}

TEST(SplitBulletin, HeadingsFramesAndControlBytesAreNotMessages) {
  const std::string bulletin =
      "\x01\r\r\n"
      "001\r\r\n"
      "SOVX01 KWBC 151200 RRA\r\r\n"
      "JJVV 15124 1200/ 745123 012346 88888 05211\r\r\n"
      "00215 48207 ABCD=\r\r\n"
      "JJVV 16124 0930/ 145000 020000 88888 04211 00180 KXYZ=\r\r\n"
      "\x03";
  const std::vector<BulletinMessage> messages = SplitBulletin(bulletin);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text,
            "JJVV 15124 1200/ 745123 012346 88888 05211\n00215 48207 ABCD=");
  EXPECT_EQ(messages[0].line, 4);
  EXPECT_EQ(messages[1].text, "JJVV 16124 0930/ 145000 020000 88888 04211 00180 KXYZ=");
  EXPECT_EQ(messages[1].line, 6);
}

TEST(SplitBulletin, MessagesEndAtTheirEqualsSignOrWhereTheNextBegins) {
  struct Case {
    const char* what;
    std::string bulletin;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"telex frame", "ZCZC 123\nSOVD82 EDZW 011200\nJJVV 1 2 A=\nNNNN\n", {"JJVV 1 2 A="}},
      {"two on one line", "JJVV 1 A= JJVV 2 B=", {"JJVV 1 A=", "JJVV 2 B="}},
      {"cut off by the next", "JJVV 1 2\nJJVV 3 B=\n", {"JJVV 1 2", "JJVV 3 B="}},
      {"cut off by a heading", "JJVV 1 2\nSOVX01 KWBC 151200\nJJVV 3 B=", {"JJVV 1 2", "JJVV 3 B="}},
      {"cut off by ETX", std::string("JJVV 1 2\x03JJVV 3 B="), {"JJVV 1 2", "JJVV 3 B="}},
      // The next bulletin's sequence number is no line of the message cut off.
      {"ETX then a bulletin", std::string("JJVV 1 2\r\r\n\x03\x01\r\r\n048\r\r\nJJVV 3 B="),
       {"JJVV 1 2", "JJVV 3 B="}},
      {"SOH then a bulletin", std::string("JJVV 1 2\x01\r\r\n048\r\r\nJJVV 3 B="),
       {"JJVV 1 2", "JJVV 3 B="}},
      {"five-digit sequence number", "\x01\r\r\n00048\r\r\nJJVV 1 A=", {"JJVV 1 A="}},
      {"six digits are no sequence number", "\x01\n000048\nJJVV 1 A=", {"000048", "JJVV 1 A="}},
      {"older editions", "JJYY 1 2\nJJXX 3 4\nJJVV 5 C=", {"JJYY 1 2", "JJXX 3 4", "JJVV 5 C="}},
      {"no end at all", "JJVV 1 2 3", {"JJVV 1 2 3"}},
      {"frame after the equals sign", "JJVV 1 A=ZCZC 101\nJJVV 2 B= NNNN", {"JJVV 1 A=", "JJVV 2 B="}},
      {"heading after the equals sign", "JJVV 1 A= SOVX02 EGRR 231200\n", {"JJVV 1 A="}},
      {"garbage is a message", "SOVX01 KWBC 151200\nHELLO 12=\n", {"HELLO 12="}},
      {"nothing but headings", "\x01\n001\nSOVX01 KWBC 151200\n\n\x03", {}},
      {"empty", "", {}},
      {"lone CR CR LF lines", "\r\r\n\r\r\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(c.bulletin), c.messages) << c.what;
}

// Blank lines inside a message are kept, so that a line of a message is
// found in the bulletin by counting; those after its last line are not.
TEST(SplitBulletin, BlankLinesWithinAMessageKeepTheLineCount) {
  const std::vector<BulletinMessage> messages =
      SplitBulletin("SOVX01 KWBC 151200\r\n\r\nJJYY 1 2\r\n \r\n\r\n3 4\r\n\r\n\r\nNNNN\r\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "JJYY 1 2\n\n\n3 4");
  EXPECT_EQ(messages[0].line, 3);
}

TEST(SplitBulletin, TakesAnyBytes) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) % 256);
  std::size_t total = 0;
  for (const BulletinMessage& m : SplitBulletin(bytes)) total += m.text.size();
  EXPECT_LE(total, 2 * bytes.size());
}

// However the messages of a long line run, each byte is looked at a bounded
// number of times: the text after each "=" is not split into words again.
TEST(SplitBulletin, AOneLineBulletinIsLookedAtLinearly) {
  const std::string message = "JJVV 21034 2207/ 747188 032505 88888 04206 02124 VLMJ=";
  struct Case {
    const char* what;
    std::string unit;
  } cases[] = {
      {"messages", message},
      {"equals signs", "="},
      {"message starts", "JJVV="},
      {"heading words before more", "SOVX01 KWBC 151200 RRA X="},
      {"long runs of spaces", std::string(4000, ' ') + "SOVX01" + std::string(4000, ' ') + "="},
  };
  constexpr std::size_t kSize = 1 << 20;
  for (const Case& c : cases) {
    std::string line;
    while (line.size() < kSize) line += c.unit;
    std::size_t examined = 0;
    const std::vector<BulletinMessage> messages = SplitBulletin(line, examined);
    EXPECT_EQ(messages.size(), (line.size() + c.unit.size() - 1) / c.unit.size()) << c.what;
    EXPECT_LE(examined, 3 * line.size()) << c.what;
  }
}

}  // namespace
}  // namespace xbt
