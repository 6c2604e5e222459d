// Reading WOD native ASCII files (formats/wod/wod_format.h), plain or
// gzip-compressed (one or more gzip members, through zlib), one cast at a
// time: memory holds the cast being read, never the file.
//
// Three steps, each usable on its own: the bytes become each cast's text
// with its place in the file (ScanWod*), the text a WodCast (ParseWodCast),
// the WodCast a cast (CastOfWod). Between casts any run of blanks and line
// ends is skipped; a line that does not start a cast is skipped with a note
// up to the next line that does.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../../cast/cast_reader.h"

namespace xbt::wod {

// Where a cast's text came from: its number in the file (from 1), and the
// line and column of its first character.
struct CastPlace {
  std::size_t number = 0;
  std::size_t line = 0;
  std::size_t column = 0;
  // The line and column of a character `offset` into the cast's text.
  std::size_t LineOf(std::size_t offset) const;
  std::size_t ColumnOf(std::size_t offset) const;
  // Where each line of the cast after its first starts in its text.
  std::vector<std::size_t> lineStarts;
};

// Takes one cast's text (line ends removed, exactly its byte count long);
// false stops the scan.
using CastTextSink = std::function<bool(std::string_view text, const CastPlace& place)>;

// Hands each cast's text of a file or of bytes in memory (gzip or plain) to
// `take`. Not ok when the input cannot be read, its compressed data are
// damaged before the first cast, or it does not start with a cast.
ReadOutcome ScanWodFile(const std::string& path, const CastTextSink& take, const NoteSink& notes);
ReadOutcome ScanWodBytes(std::string_view bytes, const CastTextSink& take, const NoteSink& notes);

// Every cast of a WOD native ASCII file or of bytes in memory, plain or
// gzip-compressed, as casts (CastOfWod). A cast whose text does not parse is
// skipped with a note naming its place and the field; notes name the cast
// by number and line ("cast 3 (line 21, WOD cast 87363309): month 14 is out
// of range").
ReadOutcome ReadWodFile(const std::string& path, const CastSink& casts, const NoteSink& notes);
ReadOutcome ReadWodBytes(std::string_view bytes, const CastSink& casts, const NoteSink& notes);

// True when `head`, the first bytes of a file (a few hundred are enough),
// starts as WOD native ASCII does, or is gzip-compressed data that does.
bool LooksLikeWod(std::string_view head);

}  // namespace xbt::wod
