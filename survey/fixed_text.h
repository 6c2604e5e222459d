// Numbers as printf's "%<width>.<precision>f" writes them, for the body lines
// of survey files, where one line per level makes formatting the main cost.
#pragma once

#include <string>

namespace xbt::survey {

// Appends `value` exactly as std::snprintf with "%*.*f", `width` and
// `precision` gives it: the exact binary value rounded to `precision`
// decimals, ties to even, a minus sign for every negative value (also one
// that rounds to zero, and -0), padded with spaces on the left to `width`.
// Values of magnitude below 2^40 with a precision of 0 to 6 are worked out in
// integers; all others go to std::snprintf itself.
void AppendFixed(std::string& out, double value, int precision, int width = 0);

// The text AppendFixed appends, written from `out` up to at most `end`, for
// a caller that puts a line together in a buffer of its own. Returns the
// end of the text; nullptr, with the buffer written to but the text left
// unfinished, when it would reach past `end` or goes beyond the integer
// working (then AppendFixed gives it).
char* FormatFixed(char* out, char* end, double value, int precision, int width = 0);

}  // namespace xbt::survey
