// Reading the two numbers of a sample line exactly as the standard formatted
// scan reads them with "%f%f", quickly for the plain numbers that recorders
// write.
#pragma once

namespace xbt {

// Returns what std::sscanf(text, "%f%f", &first, &second) returns and leaves
// `first` and `second` as it leaves them (in the C locale, which the
// converter never leaves). Lines whose two numbers are both of the plain form
// [-]digits[.digits] with at most 9 digits, each ending where the scan would
// end it, are read with std::from_chars, which rounds to the nearest float as
// the scan does; every other line goes through std::sscanf itself.
int ScanTwoFloats(const char* text, float& first, float& second);

// The same for a caller that has no use for the first number: its extent is
// found, but it is converted only when the line goes through std::sscanf.
int ScanSecondOfTwoFloats(const char* text, float& second);

}  // namespace xbt
