/*
 * Tells a file's kind from its leading bytes by trying one test after another and returning at the
 * first that fits. Order therefore decides between kinds whose marks overlap, and a new test must
 * be placed with that in mind. The record check runs before the other tests and its result goes
 * out with every answer, whatever the kind. The helpers keep no state and look at the caller's
 * bytes through views, without copying them.
 */
#include "formats/any/file_kind.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "converter/edf_reader.h"
#include "formats/bufr/bufr_reader.h"
#include "formats/wod/wod_reader.h"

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

// The lines of the first bytes, LF, CR LF or CR CR LF ended.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line feed ends with the text; start then becomes size + 1, which ends
    // the loop. So "a\nb" gives "a" and "b", and "a\n" gives "a" alone.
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

// Text: no control byte but tab, line ends and form feed, and nine bytes in
// ten ASCII (Latin-1 and UTF-8 text of a language written in Latin letters);
// or UTF-16 with its byte-order mark.
bool IsText(std::span<const std::uint8_t> head) {
  // The byte-order mark must be tested first: UTF-16 holds zero bytes for plain Latin letters, and
  // the loop below would reject them as control bytes.
  if (StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF")) return true;
  const std::size_t n = std::min(head.size(), kLookedAt);
  std::size_t ascii = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = head[i];
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
    ascii += c < 0x80;
  }
  // Whole-number form of ascii / n >= 0.9: of 10 bytes, 9 ASCII pass (90 >= 90) and 8 fail (80 <
  // 90).
  return ascii * 10 >= n * 9;
}

// Only the name is folded to lower case, so the ending must be given in lower case.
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
  // For a partial head the length passed is one more than the largest record, not the head's own,
  // so that the opening bytes of a longer file are not judged as a complete record.
  found.record = whole ? CheckRecord(head.data(), head.size())
                       : CheckRecord(head.data(), kMaxRecordBytes + 1);
  // Returns a copy of found, so the other fields must be set before this is called.
  const auto is = [&](FileKind kind) {
    found.kind = kind;
    return found;
  };
  if (found.record.sound) return is(FileKind::kRecord);
  if (IsNetcdf(head)) return is(FileKind::kNetcdf);
  if (IsGzip(head)) {
    // Set before the WOD test, so gzip data holding something else comes back as kUnknown with
    // compressed still true.
    found.compressed = true;
    return is(wod::LooksLikeWod(AsText(head)) ? FileKind::kWodAscii : FileKind::kUnknown);
  }
  if (bufr::LooksLikeBufr(AsText(head))) return is(FileKind::kBufr);
  const std::string_view text = AsText(head.first(std::min(head.size(), kLookedAt)));
  if (DetectEdfLayout(text) != EdfLayout::kNone) return is(FileKind::kEdfExport);
  if (IsPrf(text)) return is(FileKind::kPrfExport);
  if (wod::LooksLikeWod(text)) return is(FileKind::kWodAscii);
  // Waits until here because a wrong tag is weaker evidence than another format's own marks.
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
