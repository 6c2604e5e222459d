// Comparing casts field by field in the format tests: two NaNs are the same
// missing number, and a difference names the field and level it is at.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cast/cast.h"

namespace xbt::testing {

// Compares two casts exactly, with no tolerance, so that a failing format test says what differs.
// ExpectSameCast goes through the metadata first and then the levels, handing each numeric column
// to ExpectSameColumn, and both use SameNumber so that a missing number matches a missing number.
// Differences in single fields are reported and the comparison goes on. A difference in the size
// of a list compared directly in ExpectSameCast ends it, since the loop that follows indexes both
// casts by one size.
inline bool SameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Reports the first differing level only, so one shifted column does not flood the output. A size
// mismatch returns from this function alone, and the caller goes on to its next column.
inline void ExpectSameColumn(const std::vector<double>& a, const std::vector<double>& b,
                             const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameNumber(a[i], b[i])) {
      // Levels are counted from 1 in the message, so index 2 is reported as level 3.
      ADD_FAILURE() << what << " at level " << i + 1 << ": " << a[i] << " then " << b[i];
      return;
    }
}

// Returns void because gtest's fatal checks need it. A fatal failure leaves only this function, so
// the calling test carries on. The messages print the value of the first cast, then that of the
// second.
inline void ExpectSameCast(const Cast& a, const Cast& b, const std::string& what) {
  // Adds the caller's label to each failure below, which tells apart the files or drops of a test
  // that loops.
  SCOPED_TRACE(what);
  const CastMetadata& m = a.meta;
  const CastMetadata& n = b.meta;
  // The format name counts as well, so a cast from another source needs its format set to that of
  // the reader before it is compared.
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(m.callSign, n.callSign);
  EXPECT_EQ(m.shipName, n.shipName);
  EXPECT_EQ(m.imoNumber, n.imoNumber);
  EXPECT_EQ(m.wodUniqueCast, n.wodUniqueCast);
  EXPECT_EQ(m.uniqueTag, n.uniqueTag);
  EXPECT_EQ(m.id, n.id);
  EXPECT_EQ(m.line, n.line);
  EXPECT_EQ(m.cruise, n.cruise);
  EXPECT_EQ(m.country, n.country);
  // EXPECT_EQ would fail on two NaNs, as NaN is unequal to itself. EXPECT_TRUE does not print the
  // numbers, so they are streamed by hand.
  EXPECT_TRUE(SameNumber(m.latitude, n.latitude)) << m.latitude << " then " << n.latitude;
  EXPECT_TRUE(SameNumber(m.longitude, n.longitude)) << m.longitude << " then " << n.longitude;
  EXPECT_EQ(m.time.year, n.time.year);
  EXPECT_EQ(m.time.month, n.time.month);
  EXPECT_EQ(m.time.day, n.time.day);
  EXPECT_EQ(m.time.hour, n.time.hour);
  EXPECT_EQ(m.time.minute, n.time.minute);
  EXPECT_TRUE(SameNumber(m.time.second, n.time.second)) << m.time.second << " " << n.time.second;
  EXPECT_EQ(m.probeCode, n.probeCode);
  EXPECT_EQ(m.probeName, n.probeName);
  EXPECT_TRUE(SameNumber(m.fallRateA, n.fallRateA));
  EXPECT_TRUE(SameNumber(m.fallRateB, n.fallRateB));
  EXPECT_EQ(m.recorderCode, n.recorderCode);
  EXPECT_EQ(m.launcherType, n.launcherType);
  EXPECT_EQ(m.probeSerial, n.probeSerial);
  EXPECT_EQ(m.wodProbeType, n.wodProbeType);
  EXPECT_EQ(m.softwareVersion, n.softwareVersion);
  EXPECT_EQ(m.digitization, n.digitization);
  EXPECT_EQ(m.windInstrument, n.windInstrument);
  EXPECT_TRUE(SameNumber(m.windDirection, n.windDirection));
  EXPECT_TRUE(SameNumber(m.windSpeed, n.windSpeed)) << m.windSpeed << " then " << n.windSpeed;
  EXPECT_TRUE(SameNumber(m.airTemperature, n.airTemperature))
      << m.airTemperature << " then " << n.airTemperature;
  EXPECT_EQ(m.currentMethod, n.currentMethod);
  EXPECT_TRUE(SameNumber(m.currentDirection, n.currentDirection));
  EXPECT_TRUE(SameNumber(m.currentSpeed, n.currentSpeed));
  EXPECT_TRUE(SameNumber(m.shipHeading, n.shipHeading));
  EXPECT_TRUE(SameNumber(m.shipSpeed, n.shipSpeed));
  EXPECT_TRUE(SameNumber(m.waterDepth, n.waterDepth));
  EXPECT_EQ(m.typeOfData, n.typeOfData);
  EXPECT_EQ(m.dataQuality, n.dataQuality);
  EXPECT_EQ(m.profileFlag, n.profileFlag);
  // The scheme matters only where there is a flag; a negative flag means none. Testing one cast is
  // enough, because a difference between the two flags has already been reported above.
  if (m.profileFlag >= 0) {
    EXPECT_EQ(m.profileFlagScheme, n.profileFlagScheme);
  }
  EXPECT_EQ(m.correction.equation, n.correction.equation);
  EXPECT_TRUE(SameNumber(m.correction.fallRateA, n.correction.fallRateA));
  EXPECT_TRUE(SameNumber(m.correction.fallRateB, n.correction.fallRateB));
  EXPECT_EQ(m.correction.basis, n.correction.basis);
  // The applied corrections are matched by position, so the same ones in another order count as a
  // difference.
  ASSERT_EQ(m.correction.applied.size(), n.correction.applied.size());
  for (std::size_t k = 0; k < m.correction.applied.size(); ++k) {
    EXPECT_EQ(m.correction.applied[k].scheme, n.correction.applied[k].scheme);
    EXPECT_EQ(m.correction.applied[k].detail, n.correction.applied[k].detail);
  }
  // Coded values have to agree in order and in text, not just in number: "12.50" read back as
  // "12.5" fails.
  ASSERT_EQ(m.codes.size(), n.codes.size());
  for (std::size_t k = 0; k < m.codes.size(); ++k) {
    EXPECT_EQ(m.codes[k].code, n.codes[k].code) << "coded value " << k;
    EXPECT_EQ(m.codes[k].value, n.codes[k].value) << "coded value " << m.codes[k].code;
  }
  EXPECT_EQ(m.comments, n.comments);

  const CastLevels& l = a.levels;
  const CastLevels& k = b.levels;
  ExpectSameColumn(l.depth, k.depth, "depth");
  ExpectSameColumn(l.temperature, k.temperature, "temperature");
  ExpectSameColumn(l.salinity, k.salinity, "salinity");
  ExpectSameColumn(l.soundSpeed, k.soundSpeed, "sound speed");
  ExpectSameColumn(l.elapsed, k.elapsed, "elapsed time");
  ExpectSameColumn(l.depthUncertainty, k.depthUncertainty, "depth uncertainty");
  ExpectSameColumn(l.temperatureUncertainty, k.temperatureUncertainty, "temperature uncertainty");
  ExpectSameColumn(l.salinityUncertainty, k.salinityUncertainty, "salinity uncertainty");
  // Flag columns are paired by position, not by variable name, so a reader has to give them in the
  // expected order.
  ASSERT_EQ(l.flags.size(), k.flags.size());
  for (std::size_t f = 0; f < l.flags.size(); ++f) {
    EXPECT_EQ(l.flags[f].variable, k.flags[f].variable);
    EXPECT_EQ(l.flags[f].scheme, k.flags[f].scheme) << l.flags[f].variable;
    EXPECT_EQ(l.flags[f].source, k.flags[f].source) << l.flags[f].variable;
    EXPECT_EQ(l.flags[f].origin, k.flags[f].origin);
    // Compares the whole vector, so a differing number of flags fails here as well.
    EXPECT_EQ(l.flags[f].values, k.flags[f].values) << l.flags[f].variable << " flags";
  }
  ASSERT_EQ(l.extra.size(), k.extra.size());
  for (std::size_t e = 0; e < l.extra.size(); ++e) {
    EXPECT_EQ(l.extra[e].name, k.extra[e].name);
    EXPECT_EQ(l.extra[e].units, k.extra[e].units);
    EXPECT_EQ(l.extra[e].code, k.extra[e].code);
    // The column's own name serves as the label, so a failure tells which extra column and level
    // it is at.
    ExpectSameColumn(l.extra[e].values, k.extra[e].values, l.extra[e].name);
    ExpectSameColumn(l.extra[e].uncertainty, k.extra[e].uncertainty,
                     l.extra[e].name + " uncertainty");
  }
  // Only the number of history entries is compared; their contents may differ.
  EXPECT_EQ(a.history.size(), b.history.size());
}

}  // namespace xbt::testing
