#include "seawater/conservative_temperature.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "seawater/gibbs.h"
#include "seawater/teos10_polynomial.h"

namespace xbt::seawater {

namespace {

// c_p0, the heat capacity that turns potential enthalpy into Conservative
// Temperature (J/(kg K)), and the Celsius zero (K).
constexpr double kHeatCapacity = 3991.86795711963;
constexpr double kCelsiusZero = 273.15;
constexpr double kStandardSalinity = teos10::kStandardOceanSalinity;
// 1/Su, Su = 40 × 35.16504/35 g/kg.
constexpr double kPerSalinityUnit = 35.0 / (40.0 * kStandardSalinity);

// Potential enthalpy at 0 dbar (J/kg), h0 = g - (T0 + θ) ∂g/∂θ of the
// Gibbs function at the surface, written out in x = sqrt(SA/Su) and
// y = θ/40 °C (the x² ln x terms cancel by the choice of the Gibbs
// function's origin): h0 = Σ h_ij x^i y^j, no x¹ terms. CT = h0/c_p0
// (McDougall 2003).
struct EnthalpyTerm {
  int i, j;  // the powers of x and y
  double h;
};

//                                      i  j  h_ij
constexpr std::array<EnthalpyTerm, 29> kPotentialEnthalpy{{
    {0, 0, 61.01362420681071},   {0, 1, 168776.46138048015},  {0, 2, -2735.2785605119625},
    {0, 3, 2574.2164453821433},  {0, 4, -1536.6644434977543}, {0, 5, 545.7340497931629},
    {0, 6, -50.91091728474331},  {0, 7, -18.30489878927802},  {2, 0, 268.5520265845071},
    {2, 1, -12019.028203559312}, {2, 2, 3734.858026725145},   {2, 3, -2046.7671145057618},
    {2, 4, 465.28655623826234},  {2, 5, -0.6370820302376359}, {2, 6, -10.650848542359153},
    {3, 0, 937.2099110620707},   {3, 1, 588.1802812170108},   {3, 2, 248.39476522971285},
    {3, 3, -3.871557904936333},  {3, 4, -2.6268019854268356}, {4, 0, -1687.914374187449},
    {4, 1, 936.3206544460336},   {4, 2, -942.7827304544439},  {4, 3, 369.4389437509002},
    {4, 4, -33.83664947895248},  {4, 5, -9.987880382780322},  {5, 0, 246.9598888781377},
    {6, 0, 123.59576582457964},  {7, 0, -48.5891069025409},
}};

// The first guess of potential temperature (°C), a fit in the salinity
// ratio s1 = SA/uPS (uPS = 35.16504/35 g/kg), t and p (McDougall et al.
// 2003): θ ≈ t + p (a0 + a1 s1 + a2 p + t (a3 + a4 s1 + a5 t + a6 p)).
constexpr double kGuess[] = {8.65483913395442e-6,  -1.41636299744881e-6, -7.38286467135737e-9,
                             -8.38241357039698e-6, 2.83933368585534e-8,  1.77803965218656e-8,
                             1.71155619208233e-10};

// Modified Newton steps (McDougall and Wotherspoon 2014): two give potential
// temperature to machine precision over the oceanographic range, and a
// fixed count ends on any input.
constexpr int kNewtonSteps = 2;

}  // namespace

double PotentialTemperatureAtSurface(double absoluteSalinity, double temperature,
                                     double pressureDbar) {
  const double sa = std::max(absoluteSalinity, 0.0), t = temperature, p = pressureDbar;
  const double s1 = sa * 35.0 / kStandardSalinity;
  double theta = t + p * (kGuess[0] + s1 * kGuess[1] + p * kGuess[2] +
                          t * (kGuess[3] + s1 * kGuess[4] + t * kGuess[5] + p * kGuess[6]));
  // ∂η/∂θ = c_p/T, first from c_p ≈ c_p0 (1 - 0.05 (1 - SA/SSO)), then from
  // the Gibbs function at the middle of each step.
  double entropyPerDegree =
      kHeatCapacity / ((kCelsiusZero + theta) * (1.0 - 0.05 * (1.0 - sa / kStandardSalinity)));
  const double entropy = teos10::EntropyPart(sa, t, p);
  for (int step = 0; step < kNewtonSteps; ++step) {
    const double previous = theta;
    const double excess = teos10::EntropyPart(sa, previous, 0.0) - entropy;
    theta = previous - excess / entropyPerDegree;
    entropyPerDegree = -teos10::GibbsTTAtSurface(sa, 0.5 * (theta + previous));
    theta = previous - excess / entropyPerDegree;
  }
  return theta;
}

double ConservativeTemperatureFromPotential(double absoluteSalinity, double potentialTemperature) {
  const double x = std::sqrt(std::max(absoluteSalinity, 0.0) * kPerSalinityUnit);
  const double y = potentialTemperature * 0.025;
  std::array<double, 8> xPower{1.0}, yPower{1.0};
  for (std::size_t m = 1; m < 8; ++m) {
    xPower[m] = xPower[m - 1] * x;
    yPower[m] = yPower[m - 1] * y;
  }
  double enthalpy = 0.0;
  for (const EnthalpyTerm& term : kPotentialEnthalpy)
    enthalpy += term.h * xPower[static_cast<std::size_t>(term.i)] *
                yPower[static_cast<std::size_t>(term.j)];
  return enthalpy / kHeatCapacity;
}

double ConservativeTemperature(double absoluteSalinity, double temperature, double pressureDbar) {
  return ConservativeTemperatureFromPotential(
      absoluteSalinity, PotentialTemperatureAtSurface(absoluteSalinity, temperature, pressureDbar));
}

}  // namespace xbt::seawater
