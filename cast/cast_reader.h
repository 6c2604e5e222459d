// What every reader of casts shares: the casts go to a sink one at a time as
// they are read, so that memory stays bounded by the largest cast, not the
// file; what a reader has to say about the file goes to a second sink, one
// line each, naming the place ("message 3: longitude 481.119 is out of
// range"), never the file (the caller names it). A reader never throws and
// never repairs a value: impossible values are kept as the file holds them
// and named.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "cast.h"

namespace xbt {

// Takes one cast; false stops the reading (the outcome stays ok).
using CastSink = std::function<bool(Cast&)>;
// Takes one diagnostic line.
using NoteSink = std::function<void(const std::string&)>;

struct ReadOutcome {
  bool ok = true;      // false: the file could not be read as this format
  std::string reason;  // why, in words, when not ok
  std::size_t casts = 0;

  explicit operator bool() const { return ok; }
};

}  // namespace xbt
