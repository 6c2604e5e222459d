// The elements of template 3 15 004 that the cast model has no field for,
// kept in a cast's coded values under their ecCodes key ("#2#" and the key
// for its second occurrence in the template) as the message holds them: text
// as it is, numbers to the element's decimals. The reader fills them in, the
// writer sets them back.
#pragma once

#include <string>

namespace xbt::bufr {

struct CodedKey {
  const char* key;
  int rank;   // which occurrence of the key (1, 2, ...); 0: it occurs once
  bool text;  // CCITT IA5 text; else a number
};

// ecCodes key                                              rank  text
inline constexpr CodedKey kCodedKeys[] = {
    {"marineObservingPlatformIdentifier",                     0, false},
    {"shipTransectNumberAccordingToSoop",                     0, false},
    {"agencyInChargeOfOperatingObservingPlatform",            0, false},
    {"heightOfSensorAboveLocalGroundOrDeckOfMarinePlatform",  1, false},  // of the wind sensor
    {"heightOfSensorAboveWaterSurface",                       1, false},
    {"heightOfSensorAboveLocalGroundOrDeckOfMarinePlatform",  2, false},  // of the thermometer
    {"heightOfSensorAboveWaterSurface",                       2, false},
    {"dewpointTemperature",                                   0, false},
    {"wavesDirection",                                        0, false},
    {"periodOfWaves",                                         0, false},
    {"heightOfWaves",                                         0, false},
    {"durationAndTimeOfCurrentMeasurement",                   0, false},
    {"qualifierForGtsppQualityFlag",                          1, false},  // of the profile's flag
    {"heightOfXbtOrXctdLauncher",                             0, false},
    {"dataSignificance",                                      1, false},  // of the date below
    {"nonCoordinateYear",                                     0, false},
    {"nonCoordinateMonth",                                    0, false},
    {"nonCoordinateDay",                                      0, false},
    {"softwareVersionNumber",                                 0, true},
    {"instrumentSerialNumberForWaterTemperatureProfile",      1, true},
    {"instrumentSerialNumberForWaterTemperatureProfile",      2, true},
    {"methodOfWaterTemperatureAndOrOrSalinityMeasurement",    0, false},
    {"depthBelowWaterSurface",                                1, false},  // sea-surface part
    {"oceanographicWaterTemperature",                         1, false},  // sea-surface part
};

// The coded value's name: the key, with "#rank#" before it when it has one.
inline std::string CodeName(const char* key, int rank) {
  std::string name;
  if (rank != 0) (name += '#').append(std::to_string(rank)) += '#';
  return name.append(key);
}
inline std::string CodeName(const CodedKey& key) { return CodeName(key.key, key.rank); }

// The coded value of the GTS abbreviated heading a message came with
// ("IOSC01 RJTD 170700").
inline constexpr const char* kGtsHeading = "gtsHeading";

}  // namespace xbt::bufr
