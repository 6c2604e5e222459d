// Messages written by the encoder and read back by the decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "reports/xbt_report.h"
#include "tests/bathy/bathy_testing.h"

namespace xbt {
namespace {

using testing::FillWorkedExample;
using testing::kReferenceYear;

struct Variant {
  const char* name;
  double latitude, longitude;
  bool weather;   // wind and air-temperature groups
  bool section3;  // water depth and current
  int selection;
};

// The worked example, moved and with groups taken away as the variant says;
// for selection 1 a type-1 report with levels down to 212 m.
void FillVariant(XbtReport& report, const Variant& v) {
  FillWorkedExample(report);
  report.SetLatitude(v.latitude);
  report.SetLongitude(v.longitude);
  if (!v.weather) {
    report.windInstrumentType.SetValue(-1);
    report.windDirection.SetValue(-1);
    report.windSpeed.SetValue(-1);
    report.dryBulbTemperature.SetValue(-1);
  }
  if (!v.section3) {
    report.SetTotalWaterDepth(-1);
    report.SetCurrentMethod(-1);
    report.SetCurrentDirection(-1);
    report.currentSpeed.SetValue(-1);
  }
  if (v.selection == 1) {
    report.SetTypeOfData(1);
    for (int n = 1; n <= 213; ++n) report.AddLevel(25.0f - 0.13f * static_cast<float>(n));
    report.SetProfileEnd(212);
  }
}

TEST(BathyRoundTrip, DecoderReadsBackWhatTheEncoderWrote) {
  const Variant variants[] = {
      {"worked example", 45.1234, -12.3456, true, true, 2},
      {"north-east", 12.5, 100.25, true, true, 2},
      {"south-east", -33.9876, 18.4321, false, true, 2},
      {"south-west", -0.001, -0.001, true, false, 2},
      {"without optional groups", 60.0, 5.0, false, false, 2},
      {"every second metre", 45.1234, -12.3456, true, true, 1},
      {"every second metre, bare", -45.1234, 12.3456, false, false, 1},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    XbtReport original;
    FillVariant(original, v);
    const std::string message = original.EncodeBathy(v.selection);
    XbtReport decoded;
    ASSERT_TRUE(decoded.DecodeBathy(message, kReferenceYear)) << message;

    const CalendarTime when = decoded.GetDateTime();
    EXPECT_EQ(when.tm_year + 1900, 2024);  // the latest year ending in 4
    EXPECT_EQ(when.tm_mon, 2);
    EXPECT_EQ(when.tm_mday, 5);
    EXPECT_EQ(when.tm_hour, 14);
    EXPECT_EQ(when.tm_min, 7);
    EXPECT_EQ(decoded.GetQuadrant(), original.GetQuadrant());
    EXPECT_NEAR(decoded.GetLatitude(), original.GetLatitude(), 0.00051);
    EXPECT_NEAR(decoded.GetLongitude(), original.GetLongitude(), 0.00051);
    EXPECT_EQ(decoded.GetInstrumentType(), 52);
    EXPECT_EQ(decoded.GetRecorderType(), 11);
    EXPECT_EQ(decoded.GetTypeOfData(), 3);
    EXPECT_EQ(decoded.GetCallSign(), "ABCD");

    EXPECT_EQ(decoded.GetWindInstrumentType(), original.GetWindInstrumentType());
    EXPECT_EQ(decoded.GetWindDirection(), v.weather ? 270 : -1);
    EXPECT_NEAR(decoded.GetWindSpeed(), original.GetWindSpeed(), v.weather ? 0.6 : 0.0);
    EXPECT_FLOAT_EQ(decoded.GetDryBulbTemperature(), original.GetDryBulbTemperature());

    EXPECT_EQ(decoded.GetTotalWaterDepth(), original.GetTotalWaterDepth());
    EXPECT_EQ(decoded.GetCurrentMethod(), original.GetCurrentMethod());
    EXPECT_EQ(decoded.GetCurrentDirection(), v.section3 ? 180 : -1);
    EXPECT_NEAR(decoded.GetCurrentSpeed(), original.GetCurrentSpeed(), v.section3 ? 0.1 : 0.0);

    if (v.selection == 2) {
      ASSERT_EQ(decoded.inflections.size(), original.inflections.size());
      for (std::size_t k = 0; k < original.inflections.size(); ++k) {
        EXPECT_EQ(decoded.inflections[k].depth, original.inflections[k].depth);
        // Truncated to tenths on the way out.
        EXPECT_NEAR(decoded.inflections[k].temperature, original.inflections[k].temperature,
                    0.1);
      }
    } else {
      ASSERT_EQ(decoded.inflections.size(), 106u);
      for (std::size_t k = 0; k < decoded.inflections.size(); ++k) {
        const int depth = 2 * static_cast<int>(k + 1);
        EXPECT_EQ(decoded.inflections[k].depth, depth);
        // Rounded to tenths on the way out.
        EXPECT_NEAR(decoded.inflections[k].temperature, original.GetLevelTemperature(depth),
                    0.05 + 1e-5);
      }
    }
  }
}

// A wind measured in metres per second travels in metres per second and
// comes back in knots to within the half metre per second of the group.
TEST(BathyRoundTrip, WindSpeedKeepsItsUnitForEveryInstrument) {
  for (int instrument : {0, 1, 2, 3}) {
    XbtReport original;
    FillWorkedExample(original);
    original.SetWindInstrumentType(instrument);
    XbtReport decoded;
    ASSERT_TRUE(decoded.DecodeBathy(original.EncodeBathy(2), kReferenceYear));
    EXPECT_EQ(decoded.GetWindInstrumentType(), instrument);
    EXPECT_NEAR(decoded.GetWindSpeed(), original.GetWindSpeed(), 0.5 * 3600.0 / 1852.0 + 0.1)
        << instrument;
  }
}

TEST(BathyRoundTrip, DecodedMessageEncodesToTheSameGroups) {
  XbtReport original;
  FillWorkedExample(original);
  const std::string message = original.EncodeBathy(2);
  XbtReport decoded;
  ASSERT_TRUE(decoded.DecodeBathy(message, kReferenceYear));
  // The decoder keeps what the groups say: wind 270 degrees, current 180
  // degrees at 1.2 knots; everything else is written as it came.
  EXPECT_EQ(decoded.EncodeBathy(2),
            "JJVV 05034 1407/ 745123 012346 12712 40215 88888 05211 02215\r\n"
            "48208 99901 05513 66666 13500 21812 ABCD=  ");
}

}  // namespace
}  // namespace xbt
