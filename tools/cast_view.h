// How the xbt program shows a cast read from a file of another source than
// our own (BUFR, WOD, IMOS, ...): every field of its metadata by its member
// name, the correction state, the coded values, comments and history, then
// the levels with every column the cast has (salinity, sound speed,
// uncertainties, each flag column with its scheme and source, the other
// variables), as text or as one JSON object. Numbers are shown as the
// shortest decimal that reads back as the value held, so a file's precision
// shows as it was read.
#pragma once

#include <string>

#include "cast/cast.h"
#include "cast/report_cast.h"
#include "tools/report_view.h"

namespace xbt::tools {

// The cast as lines of text, after a "file:" and a "cast: N (format)" line.
std::string CastText(const Cast& cast, const std::string& path, std::size_t number);

// The cast as one JSON object: "file", "cast" (its number, from 1) and
// "format" first, then the metadata by member name (null when missing),
// "units" of the physical values, "correction", "codes", "comments",
// "history" and "levels" (one array per column, [] for a column the cast
// does not have; "flags" and "extra" as arrays of columns).
Json CastJson(const Cast& cast, const std::string& path, std::size_t number);

// The levels' depths and temperatures to the hundredth, as ProfileTable
// shows a record's profile ("levels"; NaN values missing).
ProfileView LevelsView(const CastLevels& levels);

}  // namespace xbt::tools
