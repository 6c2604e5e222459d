#include "seawater/gibbs.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace xbt::seawater::teos10 {

namespace {

// The specific Gibbs energy of seawater (J/kg) as TEOS-10 defines it (IOC,
// SCOR and IAPSO 2010, appendices G and H): the pure-water polynomial of
// Feistel (2003) plus the saline part of IAPWS-08 (Feistel 2008),
//   g = Σ g_0jk y^j z^k + Σ_jk g_1jk x² ln x y^j z^k + Σ_{i>=2} g_ijk x^i y^j z^k
// with x = sqrt(SA/Su) (Su = 40 × 35.16504/35 g/kg), y = t/40 °C and
// z = p/10^4 dbar. One row per coefficient, ordered by i, j, k.
struct GibbsTerm {
  int i, j, k;  // the powers of x (1: x² ln x), y and z
  double g;
};

//                                i  j  k  g_ijk
constexpr std::array<GibbsTerm, 105> kGibbs{{
    {0, 0, 0, 101.342743139674},   {0, 0, 1, 100015.695367145},  {0, 0, 2, -2544.5765420363},
    {0, 0, 3, 284.517778446287},   {0, 0, 4, -33.3146754253611}, {0, 0, 5, 4.20263108803084},
    {0, 0, 6, -0.546428511471039}, {0, 1, 0, 5.90578347909402},  {0, 1, 1, -270.983805184062},
    {0, 1, 2, 776.153611613101},   {0, 1, 3, -196.51255088122},  {0, 1, 4, 28.9796526294175},
    {0, 1, 5, -2.13290083518327},  {0, 2, 0, -12357.785933039},  {0, 2, 1, 1455.0364540468},
    {0, 2, 2, -756.558385769359},  {0, 2, 3, 273.479662323528},  {0, 2, 4, -55.5604063817218},
    {0, 2, 5, 4.34420671917197},   {0, 3, 0, 736.741204151612},  {0, 3, 1, -672.50778314507},
    {0, 3, 2, 499.360390819152},   {0, 3, 3, -239.545330654412}, {0, 3, 4, 48.8012518593872},
    {0, 3, 5, -1.66307106208905},  {0, 4, 0, -148.185936433658}, {0, 4, 1, 397.968445406972},
    {0, 4, 2, -301.815380621876},  {0, 4, 3, 152.196371733841},  {0, 4, 4, -26.3748377232802},
    {0, 5, 0, 58.0259125842571},   {0, 5, 1, -194.618310617595}, {0, 5, 2, 120.520654902025},
    {0, 5, 3, -55.2723052340152},  {0, 5, 4, 6.48190668077221},  {0, 6, 0, -18.9843846514172},
    {0, 6, 1, 63.5113936641785},   {0, 6, 2, -22.2897317140459}, {0, 6, 3, 8.17060541818112},
    {0, 7, 0, 3.05081646487967},   {0, 7, 1, -9.63108119393062}, {1, 0, 0, 5812.81456626732},
    {1, 1, 0, 851.226734946706},   {2, 0, 0, 1416.27648484197},  {2, 0, 1, -3310.49154044839},
    {2, 0, 2, 384.794152978599},   {2, 0, 3, -96.5324320107458}, {2, 0, 4, 15.8408172766824},
    {2, 0, 5, -2.62480156590992},  {2, 1, 0, 168.072408311545},  {2, 1, 1, 729.116529735046},
    {2, 1, 2, -343.956902961561},  {2, 1, 3, 124.687671116248},  {2, 1, 4, -31.656964386073},
    {2, 1, 5, 7.04658803315449},   {2, 2, 0, 880.031352997204},  {2, 2, 1, -860.764303783977},
    {2, 2, 2, 337.409530269367},   {2, 2, 3, -178.314556207638}, {2, 2, 4, 44.2040358308},
    {2, 2, 5, -7.92001547211682},  {2, 3, 0, -225.267649263401}, {2, 3, 1, 694.244814133268},
    {2, 3, 2, -204.889641964903},  {2, 3, 3, 113.561697840594},  {2, 3, 4, -11.1282734326413},
    {2, 4, 0, 91.4260447751259},   {2, 4, 1, -297.728741987187}, {2, 4, 2, 74.726141138756},
    {2, 4, 3, -36.4872919001588},  {2, 5, 0, -21.6603240875311}, {2, 6, 0, 2.13016970847183},
    {3, 0, 0, -2432.14662381794},  {3, 0, 1, 199.459603073901},  {3, 0, 2, -52.2940909281335},
    {3, 0, 3, 68.0444942726459},   {3, 0, 4, -3.41251932441282}, {3, 1, 0, -493.407510141682},
    {3, 1, 1, -175.292041186547},  {3, 1, 2, 83.1923927801819},  {3, 1, 3, -29.483064349429},
    {3, 2, 0, -43.0664675978042},  {3, 2, 1, 383.058066002476},  {3, 2, 2, -54.1917262517112},
    {3, 2, 3, 25.6398487389914},   {3, 3, 0, -10.0227370861875}, {3, 3, 1, -460.319931801257},
    {3, 4, 0, 0.875600661808945},  {3, 4, 1, 234.565187611355},  {4, 0, 0, 2025.80115603697},
    {4, 0, 1, -54.7919133532887},  {4, 0, 2, -4.08193978912261}, {4, 0, 3, -30.1755111971161},
    {4, 1, 0, 543.835333000098},   {4, 1, 1, -22.6683558512829}, {4, 2, 0, -68.5572509204491},
    {4, 3, 0, 49.3667694856254},   {4, 4, 0, -17.1397577419788}, {4, 5, 0, 2.49697009569508},
    {5, 0, 0, -1091.66841042967},  {5, 0, 1, 36.0284195611086},  {5, 1, 0, -196.028306689776},
    {6, 0, 0, 374.60123787784},    {6, 1, 0, 36.7571622995805},  {7, 0, 0, -48.5891069025409},
}};

// 1/Su: x² = SA/Su.
constexpr double kPerSalinityUnit = 35.0 / (40.0 * 35.16504);

// The n-th derivative of g by y, Σ g_ijk X_i d^n(y^j)/dy^n z^k over the
// rows of j >= n. With `dropSalinityOnly` the rows that leave a function of
// x alone (j = n, k = 0) are left out.
double YDerivative(int n, bool dropSalinityOnly, double absoluteSalinity, double y, double z) {
  const double x2 = absoluteSalinity * kPerSalinityUnit;
  const double x = std::sqrt(x2);
  std::array<double, 8> xPower{1.0}, yPower{1.0}, zPower{1.0};
  for (std::size_t m = 1; m < 8; ++m) {
    xPower[m] = xPower[m - 1] * x;
    yPower[m] = yPower[m - 1] * y;
    zPower[m] = zPower[m - 1] * z;
  }
  // The logarithm's limit x² ln x -> 0 for fresh water.
  const double x2LogX = x > 0.0 ? x2 * std::log(x) : 0.0;
  double sum = 0.0;
  for (const GibbsTerm& term : kGibbs) {
    if (term.j < n || (dropSalinityOnly && term.j == n && term.k == 0)) continue;
    double falling = 1.0;  // j (j-1) ... (j-n+1)
    for (int m = 0; m < n; ++m) falling *= term.j - m;
    const double xTerm = term.i == 1 ? x2LogX : xPower[static_cast<std::size_t>(term.i)];
    sum += term.g * falling * xTerm * yPower[static_cast<std::size_t>(term.j - n)] *
           zPower[static_cast<std::size_t>(term.k)];
  }
  return sum;
}

// y = t/40 °C, so each derivative by t brings a factor 1/40.
constexpr double kYPerDegree = 0.025;

}  // namespace

double EntropyPart(double absoluteSalinity, double temperature, double pressureDbar) {
  return -kYPerDegree *
         YDerivative(1, true, absoluteSalinity, temperature * kYPerDegree, pressureDbar * 1.0e-4);
}

double GibbsTTAtSurface(double absoluteSalinity, double temperature) {
  return kYPerDegree * kYPerDegree *
         YDerivative(2, false, absoluteSalinity, temperature * kYPerDegree, 0.0);
}

}  // namespace xbt::seawater::teos10
