// Sea pressure from depth and depth from sea pressure at a latitude.
// Depths in metres positive down, pressures in decibars, latitude in degrees.
#pragma once

#include <span>

namespace xbt::seawater {

// TEOS-10 p_from_z: the pressure at height `heightMetres` (negative below
// the sea surface) with no dynamic height, from the 75-term expression's
// specific volume and enthalpy at SSO and Conservative Temperature 0.
double PressureFromHeight(double heightMetres, double latitudeDegrees);

// PressureFromHeight for the many levels of one drop: the gravity and the
// first guess's terms of the latitude are worked out once. Gives the same
// value, to the bit, as PressureFromHeight at that latitude.
class PressureAtLatitude {
 public:
  explicit PressureAtLatitude(double latitudeDegrees);
  double FromHeight(double heightMetres) const;
  // FromHeight(-depth) of each depth in turn, into `pressure` (as many as
  // both hold).
  void FromDepths(std::span<const double> depthMetres, std::span<double> pressure) const;

 private:
  double gravity_;
  double oneMinusC1_;  // 1 - c1 of Saunders' first guess
  double oneMinusC1Squared_;
};

// Leroy and Parthiot (1998): pressure at a depth from the hydrostatic
// equation of a standard ocean at 45° corrected for gravity at the latitude.
double LeroyParthiotPressure(double depthMetres, double latitudeDegrees);

// Fofonoff and Millard (1983), DEPTH: the depth at a sea pressure for the
// standard ocean (salinity 35, 0 °C).
double FofonoffMillardDepth(double pressureDbar, double latitudeDegrees);

}  // namespace xbt::seawater
