// TEOS-10 Conservative Temperature from the in-situ temperature an XBT
// measures: potential temperature at the sea surface through the Gibbs
// function's entropy, then potential enthalpy divided by c_p0.
// Absolute salinity in g/kg, temperatures in °C (ITS-90), sea pressure in dbar.
// A salinity below zero, which no water has, is taken as fresh water; a NaN
// anywhere gives NaN.
#pragma once

namespace xbt::seawater {

// Potential temperature referred to 0 dbar: the temperature of the same
// water brought adiabatically to the surface, found by equal entropy
// (McDougall et al. 2003; TEOS-10 manual 3.1). Two modified Newton steps
// from a polynomial first guess, always, as TEOS-10 does.
double PotentialTemperatureAtSurface(double absoluteSalinity, double temperature,
                                     double pressureDbar);

// Conservative Temperature from potential temperature at 0 dbar: the
// potential enthalpy of the water divided by c_p0.
double ConservativeTemperatureFromPotential(double absoluteSalinity, double potentialTemperature);

// Conservative Temperature of water at in-situ `temperature` and
// `pressureDbar`: what TEOS-10's 75-term sound speed takes.
double ConservativeTemperature(double absoluteSalinity, double temperature, double pressureDbar);

}  // namespace xbt::seawater
