// Cheng et al. (2014), "CH14", with the 2023 coefficients: a corrected fall
// rate and a temperature bias for each probe group and year of launch.
//
//   A      = a0 + A_time(year, group) + kA T100
//   B      = b1 A - b2
//   Offset = o1 A - o2
//   z_cor  = A t - B t² - Offset        t: the level's time since the probe
//                                       entered the water
//   T_cor  = T - (T_time(year, group) + c1 T + c2)
//
// T100 is the mean temperature of the levels shallower than 100 m, a0 the
// fall rate of the group's reference equation (Hanawa et al. 1995's for the
// T-4/T-6/T-7/Deep Blue groups, the manufacturer's for the T-5), so that
// drops of one probe type recorded on either equation come out alike. The year is the table's nearest row: launches before 1966 take
// 1966's terms, launches after 2023 take 2023's.
#pragma once

#include <span>

namespace xbt::corrections {

// One of the nine probe groups (the tables' columns) and its constants.
struct Ch14Group {
  int number;  // 1..9
  const char* name;
  bool hasConstants;  // false: profiles of the group pass uncorrected
  double a0;          // m/s, of the reference equation
  double b0;          // m/s², of the reference equation (negative)
  double kA;          // (m/s) per degree C
  double b1, b2;
  double o1, o2;
  double c1, c2;
  // How sure the constants are: how many published implementations give them.
  const char* source;
};

// The nine groups, G1 to G9.
std::span<const Ch14Group> Ch14Groups();

// Group `number` (1..9).
const Ch14Group& Ch14GroupOf(int number);

// One probe code of WMO table 1770 and its group.
struct Ch14ProbeGroup {
  int code;
  int group;
};

// Every probe code that belongs to a group, in code order.
std::span<const Ch14ProbeGroup> Ch14ProbeGroups();

// The group of a probe code; 0 for a probe no group covers (Fast Deep,
// T-11, Sparton, AXBT, XCTD, a code not in the table).
int Ch14GroupOfProbe(int code);

// The group of an XBT of unknown type, by its deepest level: G6 (T-5)
// deeper than 900 m, G2 (unknown deep) deeper than 550 m, G4 (unknown
// shallow) otherwise.
int Ch14GroupOfUnknownProbe(double deepest);

// One row of the published tables: a year and one term per group.
struct Ch14YearRow {
  int year;
  double term[9];  // G1..G9
};

// The fall-rate terms A_time (table 1) and the temperature terms T_time
// (table 2), 1966 to 2023, one row per year.
std::span<const Ch14YearRow> Ch14FallRateTerms();
std::span<const Ch14YearRow> Ch14TemperatureTerms();

// The year of the row a launch in `year` takes: `year` clamped to the
// tables' range.
int Ch14TableYear(int year);

// The corrected equation of one profile.
struct Ch14Terms {
  int group = 0;
  int tableYear = 0;
  double meanTemperature100 = 0.0;  // T100, degrees C
  double a = 0.0;                   // A, m/s
  double b = 0.0;                   // B, m/s²
  double offset = 0.0;              // Offset, m
  double temperatureTerm = 0.0;     // T_time(year, group), degrees C
  double c1 = 0.0, c2 = 0.0;
};

// The terms of a profile of `group` (which must have constants) launched in
// `year`, whose mean temperature above 100 m is `meanTemperature100`.
Ch14Terms Ch14TermsFor(int group, int year, double meanTemperature100);

// The corrected depth of a level reached after `t` seconds.
inline double Ch14Depth(const Ch14Terms& terms, double t) {
  return terms.a * t - terms.b * t * t - terms.offset;
}

// The corrected temperature of a level that read `temperature`.
inline double Ch14Temperature(const Ch14Terms& terms, double temperature) {
  return temperature - (terms.temperatureTerm + terms.c1 * temperature + terms.c2);
}

}  // namespace xbt::corrections
