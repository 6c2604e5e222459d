// Casts for the WOD tests, written field by field.
#pragma once

#include <string>

#include "formats/wod/wod_format.h"

namespace xbt::wod::testing {

inline WodNumber Number(int significant, int total, int precision, long long digits) {
  WodNumber number;
  number.significant = significant;
  number.total = total;
  number.precision = precision;
  number.digits = digits;
  return number;
}

// 12345, AU, cruise 7, 2001-03-04 12.5 h, -33.85 151.21: temperature at 0 m
// (20.5) and a level at 10 m where it is missing.
inline WodCast OneTemperatureProfile() {
  WodCast cast;
  cast.uniqueCast = 12345;
  cast.country = "AU";
  cast.cruise = 7;
  cast.year = 2001;
  cast.month = 3;
  cast.day = 4;
  cast.time = Number(3, 3, 1, 125);
  cast.latitude = Number(4, 5, 2, -3385);
  cast.longitude = Number(5, 5, 2, 15121);
  cast.variables.push_back({1, 0, {}});
  WodLevel surface;
  surface.depth = Number(1, 1, 0, 0);
  surface.values.push_back({Number(3, 3, 1, 205), 0, 0, {}});
  WodLevel ten;
  ten.depth = Number(2, 2, 0, 10);
  ten.values.push_back({});
  cast.levels = {surface, ten};
  return cast;
}

// A cast with something in every section: two variables with their own
// codes, originator's cruise and station, investigators, secondary and
// biological headers, two taxa sets, a level missing whole, a value missing,
// flags of both kinds.
inline WodCast EverySection(char version = 'C') {
  WodCast cast = OneTemperatureProfile();
  cast.version = version;
  cast.variables = {{1, 0, {{5, Number(1, 1, 0, 4), '0'}}}, {2, 3, {{8, Number(2, 2, 0, 29), '1'}}}};
  cast.texts = {{1, "STOCS85A"}, {2, "ST-7"}};
  cast.investigators = {{0, 215}, {-5006, 217}};
  cast.secondary = {{29, Number(1, 1, 0, 2), '0'}, {33, Number(1, 1, 0, 1), '0'},
                    {54, Number(1, 2, 0, -1), '0'}, {96, Number(1, 1, 0, 3), '0'}};
  cast.biology = {{2, Number(4, 4, 2, 1800), '0'}};
  cast.taxa = {{{1, Number(5, 5, 0, 85272), 0, 0}, {27, Number(2, 2, 1, 48), 3, 0}},
               {{1, Number(5, 5, 0, 79118), 0, 0}}};
  WodLevel first;
  first.depth = Number(1, 1, 0, 0);
  first.depthFlag = 1;
  first.depthOriginatorFlag = 2;
  first.values = {{Number(3, 4, 2, -123), 0, 1, {}}, {Number(4, 4, 2, 3090), 3, 0, {}}};
  WodLevel missing;  // no depth: the whole level is missing
  WodLevel third;
  third.depth = Number(3, 3, 1, 255);
  third.values = {{Number(3, 3, 2, 896), 0, 0, {}}, {}};
  if (version == 'Q') {
    cast.latitudeUncertainty = Number(2, 2, 2, 5);
    first.depthUncertainty = Number(1, 1, 0, 0);
    first.values[0].uncertainty = Number(1, 2, 2, 1);
    third.depthUncertainty = Number(2, 4, 4, 16);
  }
  cast.levels = {first, missing, third};
  return cast;
}

inline std::string TextOf(const WodCast& cast) {
  std::string text, reason;
  if (!FormatWodCast(cast, text, reason)) return "unwritable: " + reason;
  return text;
}

}  // namespace xbt::wod::testing
