// Casts and messages for the BUFR tests, written in the test.
#pragma once

#include <eccodes.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cast/cast.h"
#include "formats/bufr/bufr_message.h"

namespace xbt::bufr::testing {

// A cast with every field and coded value 3 15 004 carries: a Deep Blue
// drop of four levels with GTSPP flags of depth and temperature.
inline Cast FullCast() {
  // The tests change single fields of this cast and rely on its shape: four levels, and the
  // temperature flags as the second flag column.
  Cast cast;
  cast.format = "bufr";
  CastMetadata& m = cast.meta;
  m.callSign = "VRDE7";
  m.shipName = "OOCL HOUSTON";
  m.imoNumber = 8008872;
  // Exactly 8 characters, the longest profile id the message holds; one more would be reported as
  // too long.
  m.id = "PX02-117";
  m.line = "PX02";
  m.latitude = -8.93812;
  m.longitude = 131.18645;
  // The seconds stay missing, and the round trip expects them missing again.
  m.time = {2023, 7, 16, 18, 47, kNoValue};
  m.shipSpeed = 9.0;
  m.shipHeading = 312.0;
  m.windInstrument = 8;
  m.windSpeed = 5.1;
  m.windDirection = 270.0;
  // This one is in kelvin (28.5 degrees C), while the temperatures of the levels are in degrees C.
  m.airTemperature = 301.65;
  m.currentMethod = 2;
  m.currentDirection = 90.0;
  m.currentSpeed = 0.35;
  m.waterDepth = 4000.0;
  m.launcherType = 2;
  m.probeCode = 52;
  m.probeName = "Sippican Deep Blue";
  m.fallRateA = 6.691;
  m.fallRateB = -0.00225;
  m.recorderCode = 72;
  // The same number appears as text in the second serial number of the coded values below, so
  // change both together.
  m.probeSerial = 1234567;
  m.digitization = 1;
  m.profileFlag = 1;
  m.profileFlagScheme = FlagScheme::kGtspp;
  // The coefficients repeat the fall rate set above, as in depth = 6.691 t - 0.00225 t squared.
  // The comparison checks both pairs and the basis text.
  m.correction.equation = DepthEquation::kHanawa1995;
  m.correction.fallRateA = 6.691;
  m.correction.fallRateB = -0.00225;
  m.correction.basis = "the probe code's equation";
  // In the order the reader gives them.
  m.codes = {
      {"marineObservingPlatformIdentifier", "5501234"},
      {"shipTransectNumberAccordingToSoop", "3"},
      {"agencyInChargeOfOperatingObservingPlatform", "36001"},
      {"#1#heightOfSensorAboveLocalGroundOrDeckOfMarinePlatform", "12.50"},
      {"#1#heightOfSensorAboveWaterSurface", "25.0"},
      {"#2#heightOfSensorAboveLocalGroundOrDeckOfMarinePlatform", "3.25"},
      {"#2#heightOfSensorAboveWaterSurface", "15.5"},
      {"dewpointTemperature", "295.15"},
      {"wavesDirection", "250"},
      {"periodOfWaves", "8"},
      {"heightOfWaves", "2.5"},
      {"durationAndTimeOfCurrentMeasurement", "1"},
      {"#1#qualifierForGtsppQualityFlag", "1"},
      {"heightOfXbtOrXctdLauncher", "5"},
      {"#1#dataSignificance", "13"},
      {"nonCoordinateYear", "2019"},
      {"nonCoordinateMonth", "4"},
      {"nonCoordinateDay", "1"},
      {"softwareVersionNumber", "MK21 3.0.2"},
      {"#1#instrumentSerialNumberForWaterTemperatureProfile", "SER-1"},
      {"#2#instrumentSerialNumberForWaterTemperatureProfile", "1234567"},
      {"methodOfWaterTemperatureAndOrOrSalinityMeasurement", "2"},
      {"#1#depthBelowWaterSurface", "0.50"},
      {"#1#oceanographicWaterTemperature", "300.550"},  // 0 22 045, to the millikelvin
  };
  cast.levels.depth = {4.0, 81.2, 84.05, 477.0};
  cast.levels.temperature = {27.4, 27.4, 27.1, 8.2};
  // Each column has one flag per level. The third level has a depth flag of 4 but no temperature
  // flag, which shows that a missing flag in one column leaves the other alone.
  cast.levels.flags = {
      {"depth", FlagScheme::kGtspp, FlagSource::kFile, "globalGtsppQualityFlag", {1, 1, 4, 1}},
      {"temperature", FlagScheme::kGtspp, FlagSource::kFile, "globalGtsppQualityFlag",
       {1, 3, kNoFlag, 1}},
  };
  return cast;
}

inline std::string MessageOf(const Cast& cast, const BufrOptions& options = {}) {
  std::vector<std::uint8_t> message;
  std::string reason;
  // A non-fatal check, since gtest's fatal ones cannot be used in a function that returns a value.
  // After a failure the caller still gets whatever the encoder left in the vector.
  EXPECT_TRUE(EncodeBufrMessage(cast, options, message, reason)) << reason;
  return std::string(message.begin(), message.end());
}

// A message through ecCodes directly: the BUFR4 sample with `set` applied.
template <typename Set>
std::string EccodesMessage(Set set) {
  // The null context selects ecCodes' default one. The handle belongs to this function and is
  // deleted below.
  codes_handle* handle = codes_bufr_handle_new_from_samples(nullptr, "BUFR4");
  set(handle);
  // Setting "pack" encodes the values into the data section, so it has to follow every key that
  // `set` writes and precede fetching the message.
  EXPECT_EQ(codes_set_long(handle, "pack", 1), CODES_SUCCESS);
  const void* bytes = nullptr;
  std::size_t length = 0;
  codes_get_message(handle, &bytes, &length);
  // The bytes belong to the handle, so they are copied before it is deleted.
  std::string message(static_cast<const char*>(bytes), length);
  codes_handle_delete(handle);
  return message;
}

// A message of template 3 01 011 (year, month, day): no XBT profile.
inline std::string OtherTemplate() {
  return EccodesMessage([](codes_handle* h) {
    // The descriptor is written as a plain integer, 3 01 011 as 301011. It comes first because
    // expanding it creates the data keys, such as the year.
    codes_set_long(h, "unexpandedDescriptors", 301011);
    codes_set_long(h, "year", 2023);
  });
}

// 3 15 004 and a call sign after it: more than the XBT template alone.
inline std::string XbtAndMore() {
  return EccodesMessage([](codes_handle* h) {
    const long factor = 2;
    // The replication factor has to be set before the descriptors, because ecCodes uses it while
    // expanding the template. Here it asks for two levels.
    codes_set_long_array(h, "inputExtendedDelayedDescriptorReplicationFactor", &factor, 1);
    const long descriptors[] = {315004, 1011};
    codes_set_long_array(h, "unexpandedDescriptors", descriptors, 2);
  });
}

// The message with the length of its section 4 one octet longer than the
// section is.
inline std::string SectionFourTooLong(std::string message) {
  // Reads a three-octet big-endian length: 0, 0, 22 gives 22. Going through unsigned char keeps
  // octets above 127 from being sign-extended.
  const auto octets = [&](std::size_t at) {
    return (static_cast<std::size_t>(static_cast<unsigned char>(message[at])) << 16) |
           (static_cast<std::size_t>(static_cast<unsigned char>(message[at + 1])) << 8) |
           static_cast<unsigned char>(message[at + 2]);
  };
  // Section 0 takes 8 octets, so section 1 starts at index 8. With a section 1 of 22 octets the
  // next section starts at 30.
  std::size_t at = 8 + octets(8);                                  // section 1 (edition 4)
  // The top bit of the tenth octet of section 1 tells whether the optional section 2 is there; if
  // so, it is stepped over too.
  if (static_cast<unsigned char>(message[8 + 9]) & 0x80) at += octets(at);  // section 2
  at += octets(at);                                                 // section 3
  // Only the lowest octet of the length is raised, with no carry, so it must be below 255. The
  // total length in section 0 stays as it was.
  message[at + 2] = static_cast<char>(message[at + 2] + 1);
  return message;
}

// Two XBT profiles in one message, of 2 and 3 levels.
inline std::string TwoSubsets(bool compressed) {
  return EccodesMessage([compressed](codes_handle* h) {
    codes_set_long(h, "numberOfSubsets", 2);
    codes_set_long(h, "compressedData", compressed ? 1 : 0);
    // Compressed subsets must share one structure, so both get 3 levels in that case; only the
    // uncompressed message has 2 and 3.
    const long factors[] = {compressed ? 3L : 2L, 3};
    codes_set_long_array(h, "inputExtendedDelayedDescriptorReplicationFactor", factors, 2);
    codes_set_long(h, "unexpandedDescriptors", 315004);
    // The compressed message sets no values of its own and serves for its structure alone.
    if (compressed) return;
    const double latitudes[] = {10.5, -20.25};
    codes_set_double_array(h, "latitude", latitudes, 2);
    // The values of both subsets run on in one array. Each subset starts with a missing value for
    // the single depth that the template has ahead of the profile, so the count is 1 + 2 + 1 + 3 =
    // 7.
    const double depths[] = {CODES_MISSING_DOUBLE, 1, 2, CODES_MISSING_DOUBLE, 3, 4, 5};
    codes_set_double_array(h, "depthBelowWaterSurface", depths, 7);
    // Laid out like the depths, in kelvin: 290.15 is 17 degrees C at the first level of the first
    // subset.
    const double kelvins[] = {CODES_MISSING_DOUBLE, 290.15, 289.15, CODES_MISSING_DOUBLE,
                              280.15, 279.15, 278.15};
    codes_set_double_array(h, "oceanographicWaterTemperature", kelvins, 7);
  });
}

}  // namespace xbt::bufr::testing
