// WOD native ASCII: the cast format of the World Ocean Database (NOAA NCEI,
// "World Ocean Database 2018 User's Manual", section II and tables 10.1 to
// 10.3), and the IQuOD 0.1 variant that adds uncertainties.
//
// A file is a run of casts, each starting on a new line, written as lines
// of 80 characters (CR LF or LF after each; the last line of a cast padded
// with spaces). The line ends are not part of a cast: its byte count and
// every field below run on across them.
//
// Two kinds of field:
//   sized   one digit n, then an integer of n digits ("5" "67064"); n = 0
//           is the integer 0 (or an absent section)
//   packed  S T P V: one digit each for the significant digits S, the total
//           digits T and the precision P, then T characters of value V (a
//           sign and digits); the number is V / 10^P. '-' in place of S
//           is a missing number, with no T, P or V after it.
// In order, one cast:
//   primary header   version character ('C' WOD13/WOD18; 'B' WOD05/09; 'A'
//                    WOD01; 'Q' IQuOD 0.1), sized bytes of the cast (line
//                    ends left out, the version character counted), sized
//                    unique cast number, country code (2 characters), sized
//                    cruise number, year (4), month (2), day (2, may be 0),
//                    packed time (decimal hours), packed latitude, packed
//                    longitude, sized number of levels, profile type (1:
//                    0 observed, 1 standard levels), number of variables (2);
//                    per variable: sized variable code, the profile's flag
//                    for it (1), sized number of variable-specific codes, and
//                    per code: sized code, packed value
//   character data   sized total bytes (0: no section), entries (1), each of
//                    type (1) 1 originator's cruise or 2 originator's station
//                    (length (2), text), or 3 investigators (count (2), each
//                    a sized variable code and a sized investigator code)
//   secondary header sized total bytes (0: none), sized count, per entry:
//                    sized code, packed value
//   biological header sized total bytes (0: none, and no taxa either), sized
//                    count, per entry: sized code, packed value; then the
//                    taxa: sized number of sets, per set a sized count of
//                    entries, each a sized code, packed value, WOD flag (1)
//                    and originator's flag (1)
//   levels           per level: packed depth ('-': the whole level missing),
//                    WOD depth flag (1), originator's depth flag (1), then per
//                    variable a packed value ('-': missing at this level, no
//                    flags) with its WOD flag (1) and originator's flag (1)
// A total of bytes counts from the field after it to the section's end.
// IQuOD 0.1 ('Q') adds: a packed uncertainty after the latitude and after the
// longitude, one character after the value of every variable-specific,
// secondary and biological entry, and a packed uncertainty after each
// level's depth flags and after each value's flags. (The WOD manual does not
// describe IQuOD's variant: this is the layout IQuOD's published files hold,
// whose casts read to the values IQuOD asserts and write back byte for byte.
// What the character after each entry's value means, and whether the fields
// after the latitude and longitude are uncertainties, they do not show: their
// files hold '0' and '-' there, kept as read.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbt::wod {

// One packed number as the file writes it, so that it writes back the same.
struct WodNumber {
  int significant = -1;  // S; -1 when the number is missing
  int total = 0;         // T: characters of the value, its sign counted
  int precision = 0;     // P: digits after the decimal point
  long long digits = 0;  // V: the value times 10^P

  bool Present() const { return significant >= 0; }
  // digits / 10^precision, exactly as a decimal of that precision reads; NaN
  // when missing.
  double Value() const;
  // The value as a decimal with its precision ("18.00", "-0.05"); empty
  // when missing.
  std::string Text() const;
};

// The number a value writes as: the fewest decimals (at most 9 total digits)
// that read back as exactly `value`, else the most that fit; S = T less the
// sign. Missing for NaN; false when no precision fits 9 digits.
bool PackNumber(double value, WodNumber& number);

// A coded value of a variable-specific, secondary or biological header.
struct WodCode {
  int code = 0;
  WodNumber value;
  char mark = '0';  // IQuOD 0.1: the character written after the value
};

// One measured variable of a cast: its WOD code (1 temperature, 2 salinity,
// ...), the flag of its whole profile and its variable-specific codes.
struct WodVariable {
  int code = 0;
  int profileFlag = 0;
  std::vector<WodCode> metadata;
};

// An originator's cruise (type 1) or station (type 2) code.
struct WodText {
  int type = 1;
  std::string text;
};

// A principal investigator's code for a variable (0: the whole cast).
struct WodInvestigator {
  int variable = 0;
  int code = 0;
};

struct WodTaxon {
  int code = 0;
  WodNumber value;
  int flag = 0;
  int originatorFlag = 0;
};

struct WodValue {
  WodNumber value;  // missing: no flags follow
  int flag = 0;
  int originatorFlag = 0;
  WodNumber uncertainty;  // IQuOD 0.1
};

struct WodLevel {
  WodNumber depth;  // missing: the whole level is missing
  int depthFlag = 0;
  int depthOriginatorFlag = 0;
  WodNumber depthUncertainty;  // IQuOD 0.1
  std::vector<WodValue> values;  // one per variable, in the cast's order
};

// One cast, field for field as the format holds it.
struct WodCast {
  char version = 'C';
  long long uniqueCast = 0;
  std::string country = "  ";  // 2 characters
  long long cruise = 0;
  int year = 0, month = 0, day = 0;
  WodNumber time;  // decimal hours
  WodNumber latitude, longitude;
  WodNumber latitudeUncertainty, longitudeUncertainty;  // IQuOD 0.1
  int profileType = 0;  // 0 observed levels, 1 standard levels
  std::vector<WodVariable> variables;
  std::vector<WodText> texts;
  std::vector<WodInvestigator> investigators;
  std::vector<WodCode> secondary;
  std::vector<WodCode> biology;
  std::vector<std::vector<WodTaxon>> taxa;
  std::vector<WodLevel> levels;

  bool Iquod() const { return version == 'Q'; }
};

// Where and why a cast's text does not parse.
struct WodError {
  std::size_t offset = 0;  // characters into the cast
  std::string what;
};

// The version characters of the casts this format reads.
bool IsWodVersion(char c);

// The cast's byte count from the start of its text: the version character,
// the sized count. False when the text does not start a cast.
bool ReadCastLength(std::string_view text, std::size_t& length);

// Parses the text of one cast, line ends removed. False, with the place and
// reason, when its byte count is not the text's length, a field is not what
// the layout puts there, or the fields do not fill the count.
bool ParseWodCast(std::string_view text, WodCast& cast, WodError& error);

// The text of a cast as the format writes it, line ends left out, its byte
// count the length of the text. False (with the reason) when a field does not
// fit its width (a count of more than 9 digits, a country of other than 2
// characters, a text of more than 99).
bool FormatWodCast(const WodCast& cast, std::string& text, std::string& reason);

// Appends `text` as lines of 80 characters, each ended with `lineEnd`, the
// last padded with spaces.
void AppendWodLines(std::string_view text, std::string& out, std::string_view lineEnd = "\n");

}  // namespace xbt::wod
