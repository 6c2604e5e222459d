// What a BATHY message says beyond the elements of its report, and the
// numbers read from its groups, so that a reader can tell a message that is
// possible from one that only scans.
//
// Editions read, by their identifier:
//   JJVV  positions in thousandths of a degree   QcLaLaLaLaLa LoLoLoLoLoLo
//   JJYY  positions in degrees and minutes       QcLaLaLaLa LoLoLoLoLo
//   JJXX  as JJYY
// In the older editions a position group of six characters is read as in
// JJVV. Everything after the position is read alike in all three.
#pragma once

#include <string>
#include <vector>

namespace xbt {

class XbtReport;

// What a number read from a group stands for.
enum class BathyQuantity {
  kDay,
  kMonth,
  kHour,
  kMinute,
  kQuadrant,           // Qc; -1 for a character that is no digit
  kLatitude,           // degrees, without sign
  kLatitudeMinutes,    // the minutes of a position in degrees and minutes
  kLongitude,          // degrees, without sign
  kLongitudeMinutes,
  kWindDirection,      // dd, tens of degrees
  kDepth,              // metres, the hundreds of 999hh included
  kSeaTemperature,     // degrees Celsius
  kCurrentDirection,   // DcDc, tens of degrees
};

struct BathyValue {
  BathyQuantity quantity;
  double value;
  int group;  // position in the report's textGroups, from 0 (the identifier)
};

struct BathyReading {
  // The identifier the message starts with: "JJVV", "JJYY" or "JJXX"; empty
  // when the text holds none.
  std::string edition;
  // k1 of the 8888k1 group: 7 values at selected depths, 8 values at
  // significant depths; -1 when the group carries neither.
  int digitization = -1;
  // The profile ended with 00000: its last temperature is that of the bottom.
  bool reachesBottom = false;
  // For each group of the report's textGroups, the line of the decoded text
  // it lies on, from 0.
  std::vector<int> groupLines;
  // Every number read, in the order it was read.
  std::vector<BathyValue> values;
};

// The meaning of a k1 indicator, or nullptr for a code that is none.
const char* DigitizationMeaning(int k1);

// As XbtReport::DecodeBathy, and `reading` says what the message holds
// beyond the report. `reading` is replaced.
bool DecodeBathyMessage(XbtReport& report, std::string text, int currentYear,
                        BathyReading& reading);

// What a decoded message lacks that every message carries, each in words:
// its profile section ("no profile section (8888k1)"), a level with a
// temperature ("no level"), the call sign that ends it ("no call sign").
// Empty for a whole message.
std::vector<std::string> MissingParts(const XbtReport& report);

// One value that no real message holds.
struct BathyFinding {
  int group;         // position in textGroups
  std::string what;  // "day 32 is not 1 to 31", "depth 120 m goes back up from 150 m"
};

// The impossible values of a reading, in the order they were read: a date,
// time or position beyond its range, a quadrant other than 1, 3, 5 or 7, a
// direction beyond 36 tens of degrees (99, variable, aside), a depth above
// the one before it, a temperature no sea has (one a record cannot hold).
std::vector<BathyFinding> ImpossibleValues(const BathyReading& reading);

}  // namespace xbt
