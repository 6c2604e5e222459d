// A WOD cast and the cast model: what each field of the format becomes.
//
//   primary header      wodUniqueCast, country, time (decimal hours to hour,
//                       minute and second), latitude, longitude
//   variables           temperature (1) and salinity (2) in their columns,
//                       every other variable an extra column under its WOD
//                       code; per level the WOD flags (scheme wod, source
//                       automatic: NCEI's quality control) and, when the
//                       secondary header 96 names a set or a flag is set,
//                       the originator's (scheme originator, source file);
//                       IQuOD 0.1 uncertainties in the uncertainty columns
//   temperature's profile flag  profileFlag (scheme wod)
//   secondary header    every entry as a coded value under its number; 10
//                       waterDepth, 21 windDirection (WMO 0877 tens of
//                       degrees), 22 windSpeed (knots), 24 airTemperature
//                       (degrees C), 29 wodProbeType, 32 recorderCode, 49
//                       shipSpeed (knots) also as fields in SI units; 33 and
//                       54 the correction state as the corrections read
//                       them (header 54's fixes applied on standard levels
//                       only: observed levels are the originator's depths)
//   character data      originator's cruise as cruise
// The other coded values, each as the file writes it ("18.00"):
//   "version"          the version character ("C", "Q")
//   "cruise"           the WOD cruise number
//   "station"          the originator's station code
//   "profile type"     "1" for a cast of standard levels (absent: observed)
//   "v<var>.<n>"       variable-specific code n of variable var ("v1.5")
//   "v<var>.flag"      the WOD flag of variable var's whole profile
//   "b<n>"             biological header n
//   "t<set>.<n>"       taxa set (from 1), code n; "t<set>.<n>.flags" its WOD
//                      and originator's flags when they are not "00"
//   "pi<var>"          a principal investigator's code for variable var
//   "latitude uncertainty", "longitude uncertainty"   (IQuOD 0.1)
//   "<code>.mark"      IQuOD 0.1's character after an entry's value, when it
//                      is not '0'
#pragma once

#include <string>
#include <vector>

#include "../../cast/cast.h"
#include "wod_format.h"

namespace xbt::wod {

// A measured variable of the WOD code table (Table 3 of the manual).
struct WodVariableInfo {
  int code;
  const char* name;   // "Oxygen"
  const char* units;  // "umol/kg"
};
// The row of `code`; {code, "", ""} for a code the table lacks.
WodVariableInfo FindWodVariable(int code);

// The variable code of an extra column ("Oxygen" gives 3): its own code when
// it has one, else the table's for its name; -1 when neither.
int WodCodeOf(const ExtraColumn& column);

// The cast of a WOD cast, format "wod-ascii". What the cast cannot hold as
// the file has it (a month of 14, a latitude of 95, a temperature of 99.9
// at a level the file has not flagged) is kept and named in `notes`.
Cast CastOfWod(const WodCast& wod, std::vector<std::string>& notes);

// The WOD cast of a cast: the coded values above written back where they
// came from, the fields in SI units where they differ from them (a cast of
// another format: the secondary headers 10, 21, 22, 24, 29, 32, 49 and 33 of
// its fields), numbers to the fewest decimals that read back the same.
// Version 'Q' (IQuOD 0.1) when the cast has uncertainties, else 'C'. Each
// thing left out (an extra column with no WOD code, flags of another scheme)
// is named in `notes`. False, with the reason, when the cast lacks what a
// WOD cast needs (a year and month) or a value does not fit its field.
bool WodOfCast(const Cast& cast, WodCast& wod, std::vector<std::string>& notes,
               std::string& reason);

// Appends the cast as WOD native ASCII lines (80 characters, LF): WodOfCast,
// FormatWodCast and AppendWodLines in one.
bool AppendWodCast(const Cast& cast, std::string& out, std::vector<std::string>& notes,
                   std::string& reason);

}  // namespace xbt::wod
