/*
 * Turns a file or a block of bytes, plain or gzip, into casts handed one at a time to a callback.
 * Bytes arrive in chunks through Decoded, which looks at the first chunk and adds an inflater when
 * it starts as gzip does. Scanner then finds where a cast starts, collects as many characters as
 * its count says and passes the text on. The Scan functions stop there; the Read functions also
 * parse and convert each text. A callback that returns false ends the run, and trouble met once a
 * first cast has been found becomes a note, not a failed outcome.
 */
#include "formats/wod/wod_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cast/byte_input.h"
#include "formats/wod/wod_cast.h"
#include "formats/wod/wod_format.h"

namespace xbt::wod {

namespace {

constexpr std::size_t kChunk = 1 << 16;

bool IsGzip(std::string_view bytes) {
  // The casts to unsigned matter: where char is signed, the byte 0x8b is negative and would never
  // equal the constant.
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// ---- bytes in, in chunks

// The first chunk of another input looked at first, then handed on.
class PeekedInput : public ByteInput {
 public:
  PeekedInput(std::unique_ptr<ByteInput> input, std::string_view first)
      : input_(std::move(input)), first_(first) {}
  std::string_view Next(std::string& error) override {
    // The view is cleared as it is handed on, so the chunk goes out once and later calls reach the
    // wrapped input.
    if (!first_.empty()) {
      const std::string_view chunk = first_;
      first_ = {};
      return chunk;
    }
    return input_->Next(error);
  }

 private:
  std::unique_ptr<ByteInput> input_;
  std::string_view first_;
};

// gzip (or zlib) data inflated, member after member.
class GzipInput : public ByteInput {
 public:
  explicit GzipInput(std::unique_ptr<ByteInput> input) : input_(std::move(input)), out_(kChunk) {
    // 15 is the largest window and the added 32 makes zlib tell gzip from zlib headers by itself.
    // The stream must be zeroed before this call, which its member initializer does.
    ok_ = inflateInit2(&stream_, 15 + 32) == Z_OK;
  }
  ~GzipInput() override {
    if (ok_) inflateEnd(&stream_);
  }
  // The zlib state belongs to one object: a copy would call inflateEnd on the same state a second
  // time.
  GzipInput(const GzipInput&) = delete;
  GzipInput& operator=(const GzipInput&) = delete;

  // The returned view points into out_ and holds only until the next call, which overwrites it.
  std::string_view Next(std::string& error) override {
    if (!ok_) {
      error = "zlib cannot start inflating";
      return {};
    }
    // An empty view means the end to the caller, so a round that yields no output, such as one
    // that reads only a header, must go round again.
    while (true) {
      // The next chunk is asked for only when zlib has used up the last one, because next_in
      // points straight into that chunk.
      if (stream_.avail_in == 0 && !inputDone_) {
        const std::string_view chunk = input_->Next(error);
        if (!error.empty()) return {};
        if (chunk.empty()) {
          inputDone_ = true;
        } else {
          stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
          stream_.avail_in = static_cast<uInt>(chunk.size());
        }
      }
      if (stream_.avail_in == 0 && inputDone_) {
        if (!memberEnded_ && consumed_ > 0)
          error = "the compressed data end before their last member does";
        return {};
      }
      stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
      stream_.avail_out = static_cast<uInt>(out_.size());
      const uInt before = stream_.avail_in;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      consumed_ += before - stream_.avail_in;
      const std::size_t produced = out_.size() - stream_.avail_out;
      if (status == Z_STREAM_END) {
        // Another member may follow; bytes after the last are ignored only
        // when they are no gzip member at all.
        memberEnded_ = true;
        if (inflateReset(&stream_) != Z_OK) {
          error = "zlib cannot start the next member";
          return {};
        }
      } else if (status == Z_OK || status == Z_BUF_ERROR) {
        // Output or leftover input after a member's end shows that another member has begun, so
        // running out of input now counts as a cut-off file.
        if (produced > 0 || stream_.avail_in > 0) memberEnded_ = false;
      } else if (memberEnded_ && produced == 0 && status == Z_DATA_ERROR) {
        error = "bytes after the last compressed member are no gzip data; left out";
        return {};
      } else {
        error = std::string("the compressed data are damaged (zlib: ") +
                (stream_.msg != nullptr ? stream_.msg : "error") + ")";
        return {};
      }
      if (produced > 0) return {out_.data(), produced};
    }
  }

 private:
  std::unique_ptr<ByteInput> input_;
  z_stream stream_{};
  std::vector<char> out_;
  bool ok_ = false;
  bool inputDone_ = false;
  bool memberEnded_ = false;
  std::size_t consumed_ = 0;
};

// The input, inflated when it starts as gzip does.
std::unique_ptr<ByteInput> Decoded(std::unique_ptr<ByteInput> input, std::string& error) {
  // Only this first chunk is tested for gzip. A read error here stays in `error`, which Scan
  // checks before using the returned input.
  const std::string_view first = input->Next(error);
  auto peeked = std::make_unique<PeekedInput>(std::move(input), first);
  if (IsGzip(first)) return std::make_unique<GzipInput>(std::move(peeked));
  return peeked;
}

// ---- characters to casts

class Scanner {
 public:
  Scanner(ByteInput& input, const CastTextSink& take, const NoteSink& notes)
      : input_(input), take_(take), notes_(notes) {}

  ReadOutcome Run() {
    ReadOutcome outcome;
    // 0 stands for no open run, which is free to use because lines count from 1.
    std::size_t skippedFrom = 0;  // first line of a run of lines that start no cast
    while (true) {
      SkipBlanks();
      if (AtEnd()) break;
      const std::size_t line = line_, column = column_;
      std::size_t length = 0;
      if (!ReadHead(length)) {
        // Only the first line that isn't blank decides whether the input is refused; after one
        // cast head has been found, lines that start no cast are skipped and noted.
        if (outcome.casts == 0 && place_.number == 0) {
          outcome.ok = false;
          outcome.reason = error_.empty() ? "not WOD native ASCII: line " + std::to_string(line) +
                                                " does not start a cast"
                                          : error_;
          return outcome;
        }
        if (skippedFrom == 0) skippedFrom = line;
        // ReadHead stops before the line end, so this drops just the rest of the same line.
        SkipLine();
        continue;
      }
      if (skippedFrom != 0) {
        Note("lines " + std::to_string(skippedFrom) + " to " + std::to_string(line - 1) +
             " skipped: they start no cast");
        skippedFrom = 0;
      }
      // Numbers follow the heads found, so a cast that is cut off or later fails to parse still
      // uses up its number.
      place_.number += 1;
      place_.line = line;
      place_.column = column;
      if (!Collect(length)) {
        if (!error_.empty()) {
          Note("cast " + std::to_string(place_.number) + " (line " + std::to_string(line) +
               "): " + error_);
        } else {
          Note("cast " + std::to_string(place_.number) + " (line " + std::to_string(line) +
               "): the file ends after " + std::to_string(text_.size()) + " of its " +
               std::to_string(length) + " characters");
        }
        return outcome;
      }
      ++outcome.casts;
      // text_ and place_ are reused for the next cast, so the callback must copy what it wants to
      // keep. The cast is counted before the call, even when the callback then stops the run.
      if (!take_(text_, place_)) return outcome;
    }
    if (skippedFrom != 0)
      Note("lines " + std::to_string(skippedFrom) + " to " + std::to_string(line_) +
           " skipped: they start no cast");
    if (!error_.empty()) {
      if (outcome.casts == 0 && place_.number == 0) {
        outcome.ok = false;
        outcome.reason = error_;
      } else {
        Note("after cast " + std::to_string(place_.number) + ": " + error_);
      }
    } else if (outcome.casts == 0 && place_.number == 0) {
      outcome.ok = false;
      outcome.reason = "no WOD cast: the input is empty or blank";
    }
    return outcome;
  }

 private:
  void Note(const std::string& line) {
    if (notes_) notes_(line);
  }

  bool Fill() {
    if (at_ < chunk_.size()) return true;
    // Once the input has returned an empty chunk it is not asked again, and error_ keeps what that
    // last call reported.
    if (done_) return false;
    chunk_ = input_.Next(error_);
    at_ = 0;
    if (chunk_.empty()) done_ = true;
    return !chunk_.empty();
  }

  bool AtEnd() { return !Fill(); }

  // One character of the input, the line and column kept up to date.
  void Advance(char c) {
    ++at_;
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if (c != '\r') {
      ++column_;
    }
  }

  void SkipBlanks() {
    while (Fill()) {
      const char c = chunk_[at_];
      // This also eats the spaces that pad a cast's last line: a cast of 200 characters ends at
      // column 40 of its third line, leaving 40 spaces and the line end.
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\0') return;
      Advance(c);
    }
  }

  void SkipLine() {
    while (Fill()) {
      const char c = chunk_[at_];
      Advance(c);
      if (c == '\n') return;
    }
  }

  // The first characters of what may be a cast (up to 11, within its line)
  // and the byte count they give. A count that cannot even hold them is no
  // cast.
  bool ReadHead(std::size_t& length) {
    text_.clear();
    place_.lineStarts.clear();
    // 11 is the longest head: the version character, one digit for the width and up to 9 digits of
    // count.
    while (text_.size() < 11 && Fill()) {
      const char c = chunk_[at_];
      if (c == '\n' || c == '\r') break;
      Advance(c);
      text_.push_back(c);
    }
    // Collect only adds to text_, so a count below 11 could leave more text than the cast holds.
    return ReadCastLength(text_, length) && length >= 11;
  }

  // The cast's `length` characters, line ends left out: the runs between
  // line ends copied whole.
  bool Collect(std::size_t length) {
    while (text_.size() < length) {
      if (!Fill()) return false;
      const char* const begin = chunk_.data() + at_;
      // The span never passes the cast's last character, so padding and the next cast stay in the
      // input.
      const std::size_t span = std::min(length - text_.size(), chunk_.size() - at_);
      std::size_t run = span;
      if (const void* end = std::memchr(begin, '\n', run))
        run = static_cast<const char*>(end) - begin;
      // This searches only what lies before any '\n' found above, so the run ends at whichever
      // line end comes first.
      if (const void* end = std::memchr(begin, '\r', run))
        run = static_cast<const char*>(end) - begin;
      text_.append(begin, run);
      at_ += run;
      column_ += run;
      if (run == span) continue;
      const char c = chunk_[at_];
      Advance(c);
      // Only '\n' starts a line, so CR LF records one start. A cast of 200 characters in lines of
      // 80 records 80 and 160.
      if (c == '\n') place_.lineStarts.push_back(text_.size());
    }
    return true;
  }

  ByteInput& input_;
  const CastTextSink& take_;
  const NoteSink& notes_;
  std::string_view chunk_;
  std::size_t at_ = 0;
  bool done_ = false;
  std::string error_;
  std::size_t line_ = 1, column_ = 1;
  std::string text_;
  CastPlace place_;
};

ReadOutcome Scan(std::unique_ptr<ByteInput> raw, const CastTextSink& take, const NoteSink& notes) {
  std::string error;
  std::unique_ptr<ByteInput> input = Decoded(std::move(raw), error);
  if (!error.empty()) return {false, error, 0};
  return Scanner(*input, take, notes).Run();
}

// Reads each scanned cast into a cast for `casts`.
CastTextSink Reading(const CastSink& casts, const NoteSink& notes, std::size_t& handed) {
  // The sink holds references, so the callbacks and the counter must outlive it; Read keeps them
  // alive until Scan returns.
  return [&casts, &notes, &handed](std::string_view text, const CastPlace& place) {
    WodCast wod;
    WodError error;
    const std::string cast = "cast " + std::to_string(place.number);
    if (!ParseWodCast(text, wod, error)) {
      if (notes)
        notes(cast + ", line " + std::to_string(place.LineOf(error.offset)) + " column " +
              std::to_string(place.ColumnOf(error.offset)) + ": " + error.what + "; cast skipped");
      // Returning true keeps the scan going, so one unreadable cast costs only itself.
      return true;
    }
    std::vector<std::string> said;
    Cast read = CastOfWod(wod, said);
    if (notes) {
      const std::string where = cast + " (line " + std::to_string(place.line) + ", WOD cast " +
                                std::to_string(wod.uniqueCast) + "): ";
      for (const std::string& line : said) notes(where + line);
    }
    ++handed;
    return casts(read);
  };
}

ReadOutcome Read(std::unique_ptr<ByteInput> raw, const CastSink& casts, const NoteSink& notes) {
  std::size_t handed = 0;
  ReadOutcome outcome = Scan(std::move(raw), Reading(casts, notes, handed), notes);
  // Scan also counts casts that failed to parse: with 10 scanned and 2 unreadable, the outcome
  // says 8.
  outcome.casts = handed;
  return outcome;
}

}  // namespace

std::size_t CastPlace::LineOf(std::size_t offset) const {
  // A start equal to the offset counts as passed: with starts 80 and 160, offset 79 is on the
  // first line and offset 80 on the second.
  const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
  return line + static_cast<std::size_t>(after - lineStarts.begin());
}

std::size_t CastPlace::ColumnOf(std::size_t offset) const {
  const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
  // The first line has no recorded start, so the cast's own starting column is used. On later
  // lines, offset 85 after a start at 80 gives column 6.
  if (after == lineStarts.begin()) return column + offset;
  return offset - *(after - 1) + 1;
}

ReadOutcome ScanWodFile(const std::string& path, const CastTextSink& take, const NoteSink& notes) {
  std::string error;
  std::unique_ptr<ByteInput> input = OpenByteInput(path, error, kChunk);
  if (!input) return {false, error, 0};
  return Scan(std::move(input), take, notes);
}

ReadOutcome ScanWodBytes(std::string_view bytes, const CastTextSink& take, const NoteSink& notes) {
  return Scan(ByteInputOf(bytes), take, notes);
}

ReadOutcome ReadWodFile(const std::string& path, const CastSink& casts, const NoteSink& notes) {
  std::string error;
  std::unique_ptr<ByteInput> input = OpenByteInput(path, error, kChunk);
  if (!input) return {false, error, 0};
  return Read(std::move(input), casts, notes);
}

ReadOutcome ReadWodBytes(std::string_view bytes, const CastSink& casts, const NoteSink& notes) {
  return Read(ByteInputOf(bytes), casts, notes);
}

bool LooksLikeWod(std::string_view head) {
  std::string plain;
  if (IsGzip(head)) {
    // As much of the start as the head inflates to.
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;
    char out[512];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(head.data()));
    stream.avail_in = static_cast<uInt>(head.size());
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = sizeof out;
    const int status = inflate(&stream, Z_SYNC_FLUSH);
    const std::size_t produced = sizeof out - stream.avail_out;
    inflateEnd(&stream);
    // Z_BUF_ERROR is accepted because the head may be cut off anywhere. The stream has already
    // been released, whatever the status.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return false;
    plain.assign(out, produced);
    // The view now points into `plain`, which is declared outside this block so that it lives long
    // enough.
    head = plain;
  }
  std::size_t i = 0;
  while (i < head.size() && (head[i] == ' ' || head[i] == '\n' || head[i] == '\r')) ++i;
  // The primary header up to the country code: version, sized byte count,
  // sized unique cast number, two characters of country.
  std::string start;
  // 24 characters cover the longest start needed: 11 up to the byte count, 10 for the cast number
  // and 2 for the country make 23.
  for (; i < head.size() && start.size() < 24; ++i)
    if (head[i] != '\n' && head[i] != '\r') start.push_back(head[i]);
  std::size_t length = 0;
  if (!ReadCastLength(start, length) || length < 20) return false;
  // In "C3400567064US" the 3 puts the cast number's width at index 5; that width, 5, covers
  // "67064", and with the country 13 characters are needed.
  const std::size_t at = 2 + static_cast<std::size_t>(start[1] - '0');
  if (at >= start.size() || start[at] < '1' || start[at] > '9') return false;
  const std::size_t castWidth = static_cast<std::size_t>(start[at] - '0');
  if (start.size() < at + 1 + castWidth + 2) return false;
  return std::all_of(start.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                     start.begin() + static_cast<std::ptrdiff_t>(at + 1 + castWidth),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace xbt::wod
