// Conductivity from salinity: PSS-78's published check value, inverted.
#include "seawater/conductivity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace xbt::seawater {
namespace {

// Fofonoff and Millard (1983), SAL78 check: R = 1.888091, T = 40 °C,
// P = 10000 dbar is S = 40.00000.
TEST(ConductivityRatio, PublishedCheckValue) {
  EXPECT_NEAR(ConductivityRatio(40.0, 40.0, 10000.0), 1.888091, 5e-7);
}

// By definition R = 1 at S = 35, 15 °C, the surface.
TEST(ConductivityRatio, StandardSeawaterIsOne) {
  EXPECT_NEAR(ConductivityRatio(35.0, 15.0, 0.0), 1.0, 1e-6);
}

// PSS-78 holds from 2 to 42, both bounds included: the ratio exists there,
// and salinity grows with it.
TEST(ConductivityRatio, ExistsAtPss78sBounds) {
  for (const double temperature : {0.0, 15.0, 30.0}) {
    SCOPED_TRACE(temperature);
    const double fresh = ConductivityRatio(2.0, temperature, 0.0);
    const double standard = ConductivityRatio(35.0, temperature, 0.0);
    const double salty = ConductivityRatio(42.0, temperature, 0.0);
    ASSERT_TRUE(std::isfinite(fresh));
    ASSERT_TRUE(std::isfinite(salty));
    EXPECT_GT(fresh, 0.0);
    EXPECT_LT(fresh, standard);
    EXPECT_GT(salty, standard);
    EXPECT_TRUE(std::isnan(ConductivityRatio(1.999, temperature, 0.0)));
    EXPECT_TRUE(std::isnan(ConductivityRatio(42.001, temperature, 0.0)));
  }
}

TEST(ConductivityRatio, OutsidePss78IsAbsent) {
  EXPECT_TRUE(std::isnan(ConductivityRatio(1.0, 15.0, 0.0)));
  EXPECT_TRUE(std::isnan(ConductivityRatio(43.0, 15.0, 0.0)));
  EXPECT_TRUE(std::isnan(ConductivityRatio(NAN, 15.0, 0.0)));
}

}  // namespace
}  // namespace xbt::seawater
