#include "bathy/bulletin.h"

#include <cctype>
#include <cstddef>
#include <utility>
#include <vector>

namespace xbt {

namespace {

constexpr char kStartOfHeading = '\x01';
constexpr char kEndOfText = '\x03';
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Without its leading blanks: the rest of a line whose end is trimmed already.
std::string_view TrimmedStart(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool AllOf(std::string_view text, int (*test)(int)) {
  for (char c : text)
    if (test(static_cast<unsigned char>(c)) == 0) return false;
  return true;
}

int IsUpperLetter(int c) { return c >= 'A' && c <= 'Z' ? 1 : 0; }
int IsDigit(int c) { return c >= '0' && c <= '9' ? 1 : 0; }

// "TTAAii CCCC YYGGgg [BBB]": data type and area letters with two digits,
// the centre's four letters, day and time, and an optional amendment mark,
// separated by spaces, on a line trimmed at both ends. A heading is a few
// short words, so no word is read past the width it must have: the check
// looks at a bounded stretch of the line, never the whole of a long one.
// `examined` counts the bytes looked at.
bool IsAbbreviatedHeading(std::string_view line, std::size_t& examined) {
  struct Word {
    std::size_t width;
    std::size_t letters;  // the first `letters` are capital letters, the rest digits
  };
  static constexpr Word kWords[] = {{6, 4}, {4, 4}, {6, 0}, {3, 3}};
  std::size_t at = 0;
  std::size_t words = 0;
  while (at < line.size()) {
    for (; at < line.size() && line[at] == ' '; ++at) ++examined;
    if (at == line.size() || words == 4) break;
    // The word's characters, each checked as it is reached; then a space or
    // the end of the line.
    const Word& word = kWords[words];
    for (std::size_t k = 0; k < word.width; ++k, ++at) {
      ++examined;
      if (at == line.size()) return false;
      const int c = static_cast<unsigned char>(line[at]);
      if ((k < word.letters ? IsUpperLetter(c) : IsDigit(c)) == 0) return false;
    }
    if (at < line.size() && line[at] != ' ') return false;
    ++words;
  }
  return at == line.size() && (words == 3 || words == 4);
}

// The identifiers that open a message: FM 63 BATHY and its older editions.
bool StartsMessage(std::string_view line) {
  return line.starts_with("JJVV") || line.starts_with("JJYY") || line.starts_with("JJXX");
}

bool IsFrameLine(std::string_view line) {
  return line.starts_with("ZCZC") || line == "NNNN";
}

// The channel sequence number that follows the start of a bulletin.
bool IsSequenceNumber(std::string_view line) {
  return !line.empty() && line.size() <= 5 && AllOf(line, IsDigit);
}

class Splitter {
 public:
  // Each raw line is trimmed once; the text after a message's "=" is read on
  // from there, so a long line of many messages is looked at byte by byte a
  // bounded number of times.
  void Line(std::string_view raw, int number) {
    std::string_view line = Trimmed(raw);
    examined_ += raw.size();
    // A blank line inside a message is kept when more text follows, so that
    // the lines of a message count as those of the bulletin.
    if (line.empty() && open_) ++blankLines_;
    while (!line.empty()) {
      // Text after a message's "=" is read as a line of its own, so a frame
      // or heading that follows it on the same line is no message either.
      if (IsFrameLine(line) || IsAbbreviatedHeading(line, examined_)) {
        Close();
        return;
      }
      if (open_ && StartsMessage(line)) Close();
      if (!open_) {
        if (IsSequenceNumber(line)) return;
        open_ = true;
        current_ = BulletinMessage{{}, number};
      } else {
        current_.text.append(1 + blankLines_, '\n');
        blankLines_ = 0;
      }
      const std::size_t end = line.find('=');
      examined_ += end == std::string_view::npos ? line.size() : end + 1;
      if (end == std::string_view::npos) {
        current_.text += line;
        return;
      }
      current_.text += line.substr(0, end + 1);
      Close();
      const std::string_view rest = TrimmedStart(line.substr(end + 1));
      examined_ += line.size() - end - 1 - rest.size();
      line = rest;
    }
  }

  // Ends the message being read, if any.
  void Close() {
    if (open_) messages_.push_back(std::move(current_));
    open_ = false;
    current_ = {};
    blankLines_ = 0;
  }

  std::vector<BulletinMessage> Take() {
    Close();
    return std::move(messages_);
  }

  std::size_t Examined() const { return examined_; }

 private:
  bool open_ = false;
  int blankLines_ = 0;  // blank lines since the last line of the open message
  BulletinMessage current_;
  std::vector<BulletinMessage> messages_;
  std::size_t examined_ = 0;
};

}  // namespace

std::vector<BulletinMessage> SplitBulletin(std::string_view bulletin) {
  std::size_t examined = 0;
  return SplitBulletin(bulletin, examined);
}

std::vector<BulletinMessage> SplitBulletin(std::string_view bulletin, std::size_t& examined) {
  Splitter splitter;
  int number = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bulletin.size(); ++i) {
    const bool end = i == bulletin.size();
    const char c = end ? '\n' : bulletin[i];
    if (c != '\n' && c != kStartOfHeading && c != kEndOfText) continue;
    splitter.Line(bulletin.substr(start, i - start), number);
    // The transmission bytes end any message they interrupt.
    if (c != '\n') splitter.Close();
    if (c == '\n') ++number;
    start = i + 1;
  }
  examined = splitter.Examined();
  return splitter.Take();
}

}  // namespace xbt
