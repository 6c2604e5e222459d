#include "seawater/pressure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "seawater/teos10_polynomial.h"

namespace xbt::seawater {

namespace {

double SquaredSineOf(double latitudeDegrees) {
  const double sine = std::sin(latitudeDegrees * std::numbers::pi / 180.0);
  return sine * sine;
}

// McDougall, T.J. and Barker, P.M. (2011), Getting started with TEOS-10 and
// the Gibbs Seawater (GSW) Oceanographic Toolbox, p_from_z: gravity at the
// surface (Moritz 2000), its decrease with height, and Saunders' (1981)
// first guess, improved by one modified Newton step.
constexpr double kGravity0 = 9.780327;
constexpr double kGravitySine2 = 5.2792e-3;
constexpr double kGravitySine4 = 2.32e-5;
constexpr double kGravityGradient = 2.26e-7;  // 1/m
constexpr double kSaundersC1 = 5.92e-3;
constexpr double kSaundersC1Sine2 = 5.25e-3;
constexpr double kSaundersC2Times4 = 8.84e-6;  // 4 × 2.21e-6 1/dbar
constexpr double kPascalsPerDbar = 1.0e4;

// Leroy, C.C. and Parthiot, F. (1998), Depth-pressure relationships in the
// oceans and seas, J. Acoust. Soc. Am. 103, 1346-1352: h45(z) in MPa for the
// standard ocean at 45°, and the correction k(z, φ) for gravity.
constexpr double kH45z1 = 1.00818e-2;
constexpr double kH45z2 = 2.465e-8;
constexpr double kH45z3 = -1.25e-13;
constexpr double kH45z4 = 2.8e-19;
constexpr double kLeroyGravity = 9.7803;
constexpr double kLeroyGravitySine2 = 5.3e-3;
constexpr double kLeroyGravity45 = 9.80612;
constexpr double kLeroyGravityGradient = 2.0e-5;
constexpr double kDbarPerMpa = 100.0;

// Fofonoff, N.P. and Millard, R.C. (1983), UNESCO Tech. Pap. Mar. Sci. 44,
// DEPTH: gravity by the International Formula with its mean vertical
// gradient, and the specific volume of the standard ocean integrated.
constexpr double kFmGravity = 9.780318;
constexpr double kFmGravitySine2 = 5.2788e-3;
constexpr double kFmGravitySine4 = 2.36e-5;
constexpr double kFmGravityGradient = 1.092e-6;
constexpr double kFmC1 = 9.72659;
constexpr double kFmC2 = -2.2512e-5;
constexpr double kFmC3 = 2.279e-10;
constexpr double kFmC4 = -1.82e-15;

// The standard ocean's specific volume as a polynomial in z = p/10^4 dbar,
// with the coefficients of its integral from the surface beside it, divided
// once rather than at every level.
struct SpecificVolumeColumn {
  double value[7] = {};
  double integral[7] = {};  // value[k] / (k + 1)
};

const SpecificVolumeColumn& StandardOceanColumn() {
  static const SpecificVolumeColumn column = [] {
    const teos10::StandardOcean75& v = teos10::StandardOceanPolynomial();
    SpecificVolumeColumn result;
    for (int k = 0; k < 7; ++k) {
      result.value[k] = v.z[k];
      result.integral[k] = v.z[k] / (k + 1);
    }
    return result;
  }();
  return column;
}

}  // namespace

PressureAtLatitude::PressureAtLatitude(double latitudeDegrees) {
  const double sine2 = SquaredSineOf(latitudeDegrees);
  gravity_ = kGravity0 * (1.0 + (kGravitySine2 + kGravitySine4 * sine2) * sine2);
  const double c1 = kSaundersC1Sine2 * sine2 + kSaundersC1;
  oneMinusC1_ = 1.0 - c1;
  oneMinusC1Squared_ = oneMinusC1_ * oneMinusC1_;
}

double PressureAtLatitude::FromHeight(double heightMetres) const {
  const double depth = -heightMetres;
  double pressure = 0.0;
  FromDepths({&depth, 1}, {&pressure, 1});
  return pressure;
}

void PressureAtLatitude::FromDepths(std::span<const double> depthMetres,
                                    std::span<double> pressure) const {
  const SpecificVolumeColumn& v = StandardOceanColumn();
  const std::size_t count = std::min(depthMetres.size(), pressure.size());
  // Saunders' first guess, then one modified Newton step on
  // f(p) = h(SSO, 0, p) + Φ(z), zero where the enthalpy balances the
  // geopotential of the height: the specific volume at a pressure and its
  // integral over x = p/10^4 from the surface by Horner's rule. Each step
  // sweeps a block of levels in turn: one level's steps wait on each other,
  // levels do not, so a short sweep keeps many levels in flight.
  constexpr std::size_t kBlock = 256;
  double guess[kBlock], f[kBlock];
  for (std::size_t from = 0; from < count; from += kBlock) {
    const std::size_t n = std::min(kBlock, count - from);
    const double* const depth = depthMetres.data() + from;
    double* const out = pressure.data() + from;
    for (std::size_t i = 0; i < n; ++i) {
      const double z = -depth[i];
      guess[i] = -2.0 * z / (oneMinusC1_ + std::sqrt(oneMinusC1Squared_ + kSaundersC2Times4 * z));
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double z = -depth[i];
      const double x0 = guess[i] * 1.0e-4;
      double atGuess = 0.0, integral = 0.0;
      for (int k = 6; k >= 0; --k) {
        atGuess = atGuess * x0 + v.value[k];
        integral = integral * x0 + v.integral[k];
      }
      integral *= x0;
      f[i] = kPascalsPerDbar * 1.0e4 * integral + gravity_ * (z - 0.5 * kGravityGradient * z * z);
      out[i] = guess[i] - f[i] / (kPascalsPerDbar * atGuess);  // the Newton step's pressure
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double x1 = 0.5 * (out[i] + guess[i]) * 1.0e-4;
      double atMiddle = 0.0;
      for (int k = 6; k >= 0; --k) atMiddle = atMiddle * x1 + v.value[k];
      out[i] = guess[i] - f[i] / (kPascalsPerDbar * atMiddle);
    }
  }
}

double PressureFromHeight(double heightMetres, double latitudeDegrees) {
  return PressureAtLatitude(latitudeDegrees).FromHeight(heightMetres);
}

double LeroyParthiotPressure(double depthMetres, double latitudeDegrees) {
  const double z = depthMetres;
  const double h45 = kH45z1 * z + kH45z2 * z * z + kH45z3 * z * z * z + kH45z4 * z * z * z * z;
  const double gravity =
      kLeroyGravity * (1.0 + kLeroyGravitySine2 * SquaredSineOf(latitudeDegrees));
  const double k =
      (gravity - kLeroyGravityGradient * z) / (kLeroyGravity45 - kLeroyGravityGradient * z);
  return kDbarPerMpa * h45 * k;
}

double FofonoffMillardDepth(double pressureDbar, double latitudeDegrees) {
  const double p = pressureDbar;
  const double x = SquaredSineOf(latitudeDegrees);
  const double gravity =
      kFmGravity * (1.0 + (kFmGravitySine2 + kFmGravitySine4 * x) * x) + kFmGravityGradient * p;
  return (((kFmC4 * p + kFmC3) * p + kFmC2) * p + kFmC1) * p / gravity;
}

}  // namespace xbt::seawater
