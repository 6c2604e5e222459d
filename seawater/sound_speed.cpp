#include "seawater/sound_speed.h"

#include <algorithm>
#include <cmath>

#include "seawater/teos10_polynomial.h"

namespace xbt::seawater {

// The coefficients of Chen and Millero's equation, named as UNESCO Technical
// Papers in Marine Science 44 prints them: pure water Cw(T, P), then the
// factors A, B and D of S, S^1.5 and S^2. P is in bars.
struct ChenMilleroCoefficients {
  double c00, c01, c02, c03, c04, c05;
  double c10, c11, c12, c13, c14;
  double c20, c21, c22, c23, c24;
  double c30, c31, c32;
  double a00, a01, a02, a03, a04;
  double a10, a11, a12, a13, a14;
  double a20, a21, a22, a23;
  double a30, a31, a32;
  double b00, b01, b10, b11;
  double d00, d10;
};

namespace {

// Fofonoff, N.P. and Millard, R.C. (1983), Algorithms for computation of
// fundamental properties of seawater, UNESCO Tech. Pap. Mar. Sci. 44, SVEL:
// Chen and Millero (1977), J. Acoust. Soc. Am. 62, 1129-1135.
constexpr ChenMilleroCoefficients kUnesco1983{
    1402.388,  5.03711,     -5.80852e-2, 3.3420e-4,   -1.47800e-6, 3.1464e-9,
    0.153563,  6.8982e-4,   -8.1788e-6,  1.3621e-7,   -6.1185e-10,
    3.1260e-5, -1.7107e-6,  2.5974e-8,   -2.5335e-10, 1.0405e-12,
    -9.7729e-9, 3.8504e-10, -2.3643e-12,
    1.389,     -1.262e-2,   7.164e-5,    2.006e-6,    -3.21e-8,
    9.4742e-5, -1.2580e-5,  -6.4885e-8,  1.0507e-8,   -2.0122e-10,
    -3.9064e-7, 9.1041e-9,  -1.6002e-10, 7.988e-12,
    1.100e-10, 6.649e-12,   -3.389e-13,
    -1.922e-2, -4.42e-5,    7.3637e-5,   1.7945e-7,
    1.727e-3,  -7.9836e-6};

// Wong, G.S.K. and Zhu, S. (1995), Speed of sound in seawater as a function
// of salinity, temperature and pressure, J. Acoust. Soc. Am. 97, 1732-1736,
// Table III: the same terms refitted for ITS-90 temperatures.
constexpr ChenMilleroCoefficients kWongZhu1995{
    1402.388,  5.03830,     -5.81090e-2, 3.3432e-4,   -1.47797e-6, 3.1419e-9,
    0.153563,  6.8999e-4,   -8.1829e-6,  1.3632e-7,   -6.1260e-10,
    3.1260e-5, -1.7111e-6,  2.5986e-8,   -2.5353e-10, 1.0415e-12,
    -9.7729e-9, 3.8513e-10, -2.3654e-12,
    1.389,     -1.262e-2,   7.166e-5,    2.008e-6,    -3.21e-8,
    9.4742e-5, -1.2583e-5,  -6.4928e-8,  1.0515e-8,   -2.0142e-10,
    -3.9064e-7, 9.1061e-9,  -1.6009e-10, 7.994e-12,
    1.100e-10, 6.651e-12,   -3.391e-13,
    -1.922e-2, -4.42e-5,    7.3637e-5,   1.7950e-7,
    1.727e-3,  -7.9836e-6};

// Chen and Millero's pure-water speed Cw(T, P), P in bars.
double PureWater(const ChenMilleroCoefficients& k, double t, double p) {
  return ((((k.c32 * t + k.c31) * t + k.c30) * p +
           ((((k.c24 * t + k.c23) * t + k.c22) * t + k.c21) * t + k.c20)) * p +
          ((((k.c14 * t + k.c13) * t + k.c12) * t + k.c11) * t + k.c10)) * p +
         ((((k.c05 * t + k.c04) * t + k.c03) * t + k.c02) * t + k.c01) * t + k.c00;
}

// The speed from Cw and the salinity terms A S + B S^1.5 + D S².
double WithSalinity(const ChenMilleroCoefficients& k, double s, double sRoot, double t, double p,
                    double cw) {
  const double a =
      ((((k.a32 * t + k.a31) * t + k.a30) * p +
        (((k.a23 * t + k.a22) * t + k.a21) * t + k.a20)) * p +
       ((((k.a14 * t + k.a13) * t + k.a12) * t + k.a11) * t + k.a10)) * p +
      (((k.a04 * t + k.a03) * t + k.a02) * t + k.a01) * t + k.a00;
  const double b = k.b00 + k.b01 * t + (k.b10 + k.b11 * t) * p;
  const double d = k.d00 + k.d10 * p;
  return cw + a * s + b * s * sRoot + d * s * s;
}

double ChenMillero(const ChenMilleroCoefficients& k, double s, double sRoot, double t,
                   double pressureDbar) {
  const double p = pressureDbar / 10.0;  // bars
  return WithSalinity(k, s, sRoot, t, p, PureWater(k, t, p));
}

// Del Grosso, V.A. (1974), New equation for the speed of sound in natural
// waters (with comparisons to other equations), J. Acoust. Soc. Am. 56,
// 1084-1091: c(S, T, P) = C000 + ΔCT + ΔCS + ΔCP + ΔCSTP, P in kg/cm².
// Every coefficient carries twelve significant digits; CP2 is the one copies
// most often print with a digit lost.
constexpr double kC000 = 1402.392;
constexpr double kCT1 = 0.501109398873e1;
constexpr double kCT2 = -0.550946843172e-1;
constexpr double kCT3 = 0.221535969240e-3;
constexpr double kCS1 = 0.132952290781e1;
constexpr double kCS2 = 0.128955756844e-3;
constexpr double kCP1 = 0.156059257041e0;
constexpr double kCP2 = 0.244998688441e-4;
constexpr double kCP3 = -0.883392332513e-8;
constexpr double kCST = -0.127562783426e-1;
constexpr double kCTP = 0.635191613389e-2;
constexpr double kCT2P2 = 0.265484716608e-7;
constexpr double kCTP2 = -0.159349479045e-5;
constexpr double kCTP3 = 0.522116437235e-9;
constexpr double kCT3P = -0.438031096213e-6;
constexpr double kCS2P2 = -0.161674495909e-8;
constexpr double kCST2 = 0.968403156410e-4;
constexpr double kCS2TP = 0.485639620015e-5;
constexpr double kCSTP = -0.340597039004e-3;
// One decibar in kg/cm²: 10^4 Pa / (9.80665 m/s² × 10^4 kg/m²).
constexpr double kKgPerCm2PerDbar = 0.1019716;

// Mackenzie, K.V. (1981), Nine-term equation for sound speed in the oceans,
// J. Acoust. Soc. Am. 70, 807-812.
constexpr double kMackenzie0 = 1448.96;
constexpr double kMackenzieT = 4.591;
constexpr double kMackenzieT2 = -5.304e-2;
constexpr double kMackenzieT3 = 2.374e-4;
constexpr double kMackenzieS = 1.340;
constexpr double kMackenzieD = 1.630e-2;
constexpr double kMackenzieD2 = 1.675e-7;
constexpr double kMackenzieTS = -1.025e-2;
constexpr double kMackenzieTD3 = -7.139e-13;

// IOC, SCOR and IAPSO (2010), TEOS-10 manual, eq. (2.5.1): SA = uPS × SP
// with the reference composition's uPS = (35.16504/35) g/kg.
constexpr double kReferenceSalinityRatio = 35.16504 / 35.0;

}  // namespace

double UnescoSoundSpeed(double salinity, double temperature68, double pressureDbar) {
  return ChenMillero(kUnesco1983, salinity, std::sqrt(salinity), temperature68, pressureDbar);
}

double UnescoSoundSpeedIts90(double salinity, double temperature90, double pressureDbar) {
  return ChenMillero(kWongZhu1995, salinity, std::sqrt(salinity), temperature90, pressureDbar);
}

UnescoAtSalinity::UnescoAtSalinity(double salinity, bool its90)
    : coefficients_(its90 ? &kWongZhu1995 : &kUnesco1983),
      salinity_(salinity),
      salinityRoot_(std::sqrt(salinity)) {}

double UnescoAtSalinity::operator()(double temperature, double pressureDbar) const {
  return ChenMillero(*coefficients_, salinity_,
                     salinityRoot_, temperature, pressureDbar);
}

void UnescoAtSalinity::OverPressures(std::span<const double> temperature,
                                     double temperatureFactor,
                                     std::span<double> pressureThenSpeed) const {
  const ChenMilleroCoefficients& k = *coefficients_;
  const std::size_t count = std::min(temperature.size(), pressureThenSpeed.size());
  // ChenMillero's two halves, each over a block of levels in turn, so that
  // many levels' long chains of products are in flight at once.
  constexpr std::size_t kBlock = 256;
  double t[kBlock], bars[kBlock], cw[kBlock];
  for (std::size_t from = 0; from < count; from += kBlock) {
    const std::size_t n = std::min(kBlock, count - from);
    double* const out = pressureThenSpeed.data() + from;
    for (std::size_t i = 0; i < n; ++i) {
      t[i] = temperatureFactor * temperature[from + i];
      bars[i] = out[i] / 10.0;
      cw[i] = PureWater(k, t[i], bars[i]);
    }
    for (std::size_t i = 0; i < n; ++i)
      out[i] = WithSalinity(k, salinity_, salinityRoot_, t[i], bars[i], cw[i]);
  }
}

double DelGrossoSoundSpeed(double salinity, double temperature, double pressureDbar) {
  const double s = salinity;
  const double t = temperature;
  const double p = pressureDbar * kKgPerCm2PerDbar;
  const double dct = kCT1 * t + kCT2 * t * t + kCT3 * t * t * t;
  const double dcs = kCS1 * s + kCS2 * s * s;
  const double dcp = kCP1 * p + kCP2 * p * p + kCP3 * p * p * p;
  const double dcstp = kCTP * t * p + kCT3P * t * t * t * p + kCTP2 * t * p * p +
                       kCT2P2 * t * t * p * p + kCTP3 * t * p * p * p + kCST * s * t +
                       kCST2 * s * t * t + kCSTP * s * t * p + kCS2TP * s * s * t * p +
                       kCS2P2 * s * s * p * p;
  return kC000 + dct + dcs + dcp + dcstp;
}

double MackenzieSoundSpeed(double salinity, double temperature, double depthMetres) {
  const double t = temperature;
  const double ds = salinity - 35.0;
  const double d = depthMetres;
  return kMackenzie0 + kMackenzieT * t + kMackenzieT2 * t * t + kMackenzieT3 * t * t * t +
         kMackenzieS * ds + kMackenzieD * d + kMackenzieD2 * d * d + kMackenzieTS * t * ds +
         kMackenzieTD3 * t * d * d * d;
}

double Teos10SoundSpeed(double absoluteSalinity, double conservativeTemperature,
                        double pressureDbar) {
  const teos10::Specific75 v =
      teos10::SpecificVolume75(absoluteSalinity, conservativeTemperature, pressureDbar);
  // c² = ∂P/∂ρ = -v² / (∂v/∂P); the polynomial's z is p × 10^-4 dbar, that
  // is P × 10^-8 Pa.
  return 1.0e4 * std::sqrt(-v.value * v.value / v.perZ);
}

double ReferenceAbsoluteSalinity(double practicalSalinity) {
  return practicalSalinity * kReferenceSalinityRatio;
}

}  // namespace xbt::seawater
