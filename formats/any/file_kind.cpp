#include "formats/any/file_kind.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "converter/edf_reader.h"

namespace xbt::formats {

namespace {

constexpr std::size_t kLookedAt = 64 * 1024;  // bytes of a file's start looked at for its text kinds

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && AsText(bytes).substr(0, prefix.size()) == prefix;
}

bool IsNetcdf(std::span<const std::uint8_t> head) {
  if (head.size() >= 4 && StartsWith(head, "CDF") && (head[3] == 1 || head[3] == 2 || head[3] == 5))
    return true;
  return StartsWith(head, std::string_view("\x89HDF\r\n\x1a\n", 8));
}

bool IsGzip(std::span<const std::uint8_t> head) {
  return head.size() >= 2 && head[0] == 0x1F && head[1] == 0x8B;
}

// Section 0 of a BUFR message: "BUFR", the message's length in three bytes
// (at least sections 0 and 5, 12 bytes) and the edition.
bool IsBufr(std::span<const std::uint8_t> head) {
  const std::string_view text = AsText(head.first(std::min(head.size(), kLookedAt)));
  for (std::size_t at = text.find("BUFR"); at != std::string_view::npos;
       at = text.find("BUFR", at + 1)) {
    if (at + 8 > head.size()) return false;
    const std::size_t length = std::size_t{head[at + 4]} << 16 | std::size_t{head[at + 5]} << 8 |
                               std::size_t{head[at + 6]};
    const int edition = head[at + 7];
    if (length >= 12 && edition >= 2 && edition <= 4) return true;
  }
  return false;
}

// The lines of the first bytes, LF, CR LF or CR CR LF ended.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (each(line)) return;
    start = end + 1;
  }
}

bool IsPrf(std::string_view text) {
  static constexpr std::string_view kMarks[] = {
      "// OVRA MK21 Data File",   "// Data",
      "Launch Date            :", "Launch Time            :",
      "Launch Latitude        :", "Launch Longitude       :",
      "Probe Type             :",
  };
  bool found = false;
  ForEachLine(text, [&](std::string_view line) {
    for (std::string_view mark : kMarks)
      if (line.starts_with(mark)) found = true;
    return found;
  });
  return found;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The opening fields of a cast's primary header, on its first line.
bool IsWodAscii(std::string_view text) {
  const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
  if (end > 80) return false;
  const std::string_view line = text.substr(0, end);
  std::size_t at = 0;
  if (line.empty() || std::string_view("ABCQ").find(line[0]) == std::string_view::npos) return false;
  at = 1;
  // A sized integer: one digit n of 1..9, then n digits.
  const auto sized = [&] {
    if (at >= line.size() || !IsDigit(line[at]) || line[at] == '0') return false;
    const std::size_t n = static_cast<std::size_t>(line[at] - '0');
    if (at + 1 + n > line.size()) return false;
    for (std::size_t i = at + 1; i <= at + n; ++i)
      if (!IsDigit(line[i])) return false;
    at += 1 + n;
    return true;
  };
  // A fixed-width integer, right-justified: leading blanks, then digits.
  const auto number = [&](std::size_t digits, int least, int most) {
    if (at + digits > line.size()) return false;
    int value = 0;
    std::size_t i = at;
    while (i + 1 < at + digits && line[i] == ' ') ++i;
    for (; i < at + digits; ++i) {
      if (!IsDigit(line[i])) return false;
      value = value * 10 + (line[i] - '0');
    }
    at += digits;
    return value >= least && value <= most;
  };
  if (!sized() || !sized()) return false;  // bytes in the cast, unique cast number
  at += 2;                                 // the country code
  return sized() && number(4, 0, 9999) && number(2, 1, 12) && number(2, 0, 31);
}

// The start of what a gzip stream holds; empty when it does not inflate.
std::vector<std::uint8_t> Inflated(std::span<const std::uint8_t> head) {
  std::vector<std::uint8_t> out(4096);
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
  stream.next_in = const_cast<Bytef*>(head.data());
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(head.size(), kLookedAt));
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_SYNC_FLUSH);
  out.resize(status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR ? stream.total_out
                                                                                : 0);
  inflateEnd(&stream);
  return out;
}

// Text: no control byte but tab, line ends and form feed, and nine bytes in
// ten ASCII (Latin-1 and UTF-8 text of a language written in Latin letters);
// or UTF-16 with its byte-order mark.
bool IsText(std::span<const std::uint8_t> head) {
  if (StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF")) return true;
  const std::size_t n = std::min(head.size(), kLookedAt);
  std::size_t ascii = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = head[i];
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
    ascii += c < 0x80;
  }
  return ascii * 10 >= n * 9;
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = name[name.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

const char* FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::kEmpty: return "empty";
    case FileKind::kRecord: return "record";
    case FileKind::kEdfExport: return "edf";
    case FileKind::kPrfExport: return "prf";
    case FileKind::kNetcdf: return "netcdf";
    case FileKind::kBufr: return "bufr";
    case FileKind::kWodAscii: return "wod-ascii";
    case FileKind::kUnknown: return "unknown";
  }
  return "unknown";
}

bool HoldsSeveralCasts(FileKind kind) {
  return kind == FileKind::kNetcdf || kind == FileKind::kBufr || kind == FileKind::kWodAscii;
}

Detection DetectFileKind(std::span<const std::uint8_t> head, bool whole) {
  Detection found;
  if (head.empty() && whole) {
    found.kind = FileKind::kEmpty;
    found.record = CheckRecord(nullptr, 0);
    return found;
  }
  found.record = whole ? CheckRecord(head.data(), head.size())
                       : CheckRecord(head.data(), kMaxRecordBytes + 1);
  const auto is = [&](FileKind kind) {
    found.kind = kind;
    return found;
  };
  if (found.record.sound) return is(FileKind::kRecord);
  if (IsNetcdf(head)) return is(FileKind::kNetcdf);
  if (IsGzip(head)) {
    found.compressed = true;
    return is(IsWodAscii(AsText(Inflated(head))) ? FileKind::kWodAscii : FileKind::kUnknown);
  }
  if (IsBufr(head)) return is(FileKind::kBufr);
  const std::string_view text = AsText(head.first(std::min(head.size(), kLookedAt)));
  if (DetectEdfLayout(text) != EdfLayout::kNone) return is(FileKind::kEdfExport);
  if (IsPrf(text)) return is(FileKind::kPrfExport);
  if (IsWodAscii(text)) return is(FileKind::kWodAscii);
  if (found.record.tagChecked) return is(FileKind::kRecord);  // damaged: its tag alone is wrong
  found.text = IsText(head);
  return is(FileKind::kUnknown);
}

bool NamedAsAnotherKind(std::string_view name) {
  for (std::string_view ending : {".prf", ".edf", ".nc", ".bufr", ".dat", ".gz"})
    if (EndsWithIgnoringCase(name, ending)) return true;
  return false;
}

}  // namespace xbt::formats
