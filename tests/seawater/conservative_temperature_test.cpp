// Conservative Temperature from in-situ temperature against python3-gsw, and
// the entropy iteration on water no ocean holds.
#include "seawater/conservative_temperature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "seawater/sound_speed.h"
#include "tests/seawater/teos10_table.h"

namespace xbt::seawater {
namespace {

// python3-gsw 3.6.16 over practical salinity 0-42, in-situ temperature
// -2-40 °C and 0-10000 dbar: potential and Conservative Temperature to
// 1e-12 relative (absolute within 1 °C of zero; the two differ by 5e-14 °C
// at most), and the 75-term sound speed at our CT to 1e-9 relative.
TEST(ConservativeTemperature, MatchesGswOnTheCommittedTable) {
  const auto rows = ReadTeos10Table<6>("teos10_ct_from_t.txt");
  ASSERT_EQ(rows.size(), 378u);
  const auto tolerance = [](double expected) { return 1e-12 * std::max(1.0, std::abs(expected)); };
  int mismatches = 0;
  for (const auto& [sp, t, p, pt0, ct, speed] : rows) {
    const double sa = ReferenceAbsoluteSalinity(sp);
    const double ourPt0 = PotentialTemperatureAtSurface(sa, t, p);
    const double ourCt = ConservativeTemperature(sa, t, p);
    const double ourSpeed = Teos10SoundSpeed(sa, ourCt, p);
    if ((std::abs(ourPt0 - pt0) > tolerance(pt0) || std::abs(ourCt - ct) > tolerance(ct) ||
         std::abs(ourSpeed - speed) > 1e-9 * speed) &&
        ++mismatches <= 5)
      ADD_FAILURE() << "SP " << sp << " t " << t << " p " << p << ": pt0 " << ourPt0
                    << " != " << pt0 << ", CT " << ourCt << " != " << ct << ", speed " << ourSpeed
                    << " != " << speed;
  }
  EXPECT_EQ(mismatches, 0);
}

// Water already at the surface is its own potential temperature; at SSO and
// 0 °C its Conservative Temperature is zero, TEOS-10's origin of enthalpy,
// within the -8e-8 °C its rounded coefficients leave.
TEST(ConservativeTemperature, WaterAtTheSurfaceIsItsOwnPotentialTemperature) {
  EXPECT_NEAR(ConservativeTemperatureFromPotential(35.16504, 0.0), 0.0, 1e-7);
  for (const double t : {-2.0, 10.0, 35.0})
    EXPECT_DOUBLE_EQ(ConservativeTemperature(35.16504, t, 0.0),
                     ConservativeTemperatureFromPotential(35.16504, t))
        << t;
}

// A fixed number of Newton steps ends on any input; water no ocean holds
// still gives a number (salinity below zero that of fresh water), and only a
// NaN gives a NaN.
TEST(ConservativeTemperature, AbsurdWaterEndsWithAFiniteValue) {
  struct Case {
    double sa, t, p;
  };
  for (const Case& c : {Case{0, -40, 0}, Case{0, 100, 0}, Case{42, -30, 10000},
                        Case{42, 150, 10000}, Case{200, 20, 1000}, Case{35, 20, -5000},
                        Case{35, 20, 1e5}, Case{35, 1e3, 1e6}, Case{-10, 10, 100}}) {
    EXPECT_TRUE(std::isfinite(PotentialTemperatureAtSurface(c.sa, c.t, c.p)))
        << c.sa << " " << c.t << " " << c.p;
    EXPECT_TRUE(std::isfinite(ConservativeTemperature(c.sa, c.t, c.p)))
        << c.sa << " " << c.t << " " << c.p;
  }
  EXPECT_EQ(ConservativeTemperature(-10.0, 10.0, 100.0), ConservativeTemperature(0.0, 10.0, 100.0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(ConservativeTemperature(nan, 10.0, 100.0)));
  EXPECT_TRUE(std::isnan(ConservativeTemperature(35.0, nan, 100.0)));
  EXPECT_TRUE(std::isnan(ConservativeTemperature(35.0, 10.0, nan)));
}

}  // namespace
}  // namespace xbt::seawater
