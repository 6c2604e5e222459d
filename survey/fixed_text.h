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

}  // namespace xbt::survey
