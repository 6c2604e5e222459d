// The TEOS-10 Gibbs function of seawater, as far as the conversion from
// in-situ to potential and Conservative Temperature needs it. Private to the
// seawater folder.
#pragma once

namespace xbt::seawater::teos10 {

// Specific entropy (J/(kg K)) at absolute salinity (g/kg), in-situ
// temperature (°C) and sea pressure (dbar), less the terms that depend on
// salinity alone: two states of one salinity differ in it as in entropy.
double EntropyPart(double absoluteSalinity, double temperature, double pressureDbar);

// The second temperature derivative of the Gibbs function, ∂²g/∂t²
// (J/(kg K²)), at the sea surface: -c_p/T of the water there.
double GibbsTTAtSurface(double absoluteSalinity, double temperature);

}  // namespace xbt::seawater::teos10
