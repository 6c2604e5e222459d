// The speed of sound in seawater by the equations echosounder users rely on.
// Salinity is practical salinity (PSS-78) unless a name says absolute;
// temperatures are in degrees Celsius, pressures in decibars above the
// atmosphere (sea pressure), depths in metres (positive down); speeds in m/s.
#pragma once

#include <span>

namespace xbt::seawater {

// UNESCO 1983 (Chen and Millero 1977, as coded by Fofonoff and Millard 1983)
// with its original coefficients: temperature on the IPTS-68 scale.
double UnescoSoundSpeed(double salinity, double temperature68, double pressureDbar);

// The same equation with the coefficients Wong and Zhu (1995) refitted for
// temperature on the ITS-90 scale.
double UnescoSoundSpeedIts90(double salinity, double temperature90, double pressureDbar);

// The coefficients of one fit of Chen and Millero's equation.
struct ChenMilleroCoefficients;

// UNESCO 1983 for the many levels of one drop at one salinity, with either
// set of coefficients: the salinity's square root is taken once. Gives the
// same value, to the bit, as UnescoSoundSpeed or UnescoSoundSpeedIts90.
class UnescoAtSalinity {
 public:
  UnescoAtSalinity(double salinity, bool its90);
  double operator()(double temperature, double pressureDbar) const;
  // operator()(temperatureFactor × temperature[i], pressure) for each level,
  // the speed written over the level's pressure (as many as both hold).
  void OverPressures(std::span<const double> temperature, double temperatureFactor,
                     std::span<double> pressureThenSpeed) const;

 private:
  const ChenMilleroCoefficients* coefficients_;
  double salinity_;
  double salinityRoot_;
};

// Del Grosso (1974), the NRL II equation, with its original coefficients;
// pressure enters it in kg/cm².
double DelGrossoSoundSpeed(double salinity, double temperature, double pressureDbar);

// Mackenzie (1981): nine terms in temperature, salinity and depth itself.
double MackenzieSoundSpeed(double salinity, double temperature, double depthMetres);

// TEOS-10 sound speed from the 75-term expression for specific volume
// (Roquet et al. 2015): absolute salinity in g/kg, Conservative Temperature.
double Teos10SoundSpeed(double absoluteSalinity, double conservativeTemperature,
                        double pressureDbar);

// Absolute salinity from practical salinity by the reference composition
// ratio 35.16504/35 alone: no anomaly from the Atlas is added.
double ReferenceAbsoluteSalinity(double practicalSalinity);

}  // namespace xbt::seawater
