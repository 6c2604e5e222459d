// The threshold table: one row per test (per depth layer for the envelope),
// the flag it gives, its values and their source. Printed by `xbt qc --help`.
#include <array>

#include "qc/quality_control.h"

namespace xbt::qc {

namespace {

using enum QcTest;

constexpr std::array kThresholds = {
//  test             flag  meaning of the values                                   values                            source
    Threshold{kSurfaceLayer,  3, "levels shallower than v0 m",                          {3.6},                  "CSIRO depth test (IQuOD AutoQC CSIRO_depth; 3.6 m passes)"},
    Threshold{kOffScale,      4, "temperature within v2 of v0 or v1 C; a clamp tail from the first one with no v3 other levels in a row below it", {-2.53, 35.5, 0.005, 20}, "MK21 recorder clamp values, seen on real wire-break tails (T7_00007: 113 clamps among 124 levels)"},
    Threshold{kWireBreak,     4, "below the last level in v0..v1 C with |dT| < v2 to both neighbours", {-2.4, 32.0, 0.1}, "CSIRO wire break (AutoQC CSIRO_wire_break, after MQUEST)"},
    Threshold{kStuckValue,    4, "v0 or more levels within v2 C of each other over v1 m", {20, 100.0, 0.0001},   "ICDC stuck value (AutoQC ICDC_aqc_05), over 100 m"},
    Threshold{kIsothermal,    4, "a tail within v0 C over v1 m or more where the climatology changes by v2 C or more, below a level v3 C off", {0.05, 50, 0.5, 0.5}, "this toolkit; clean real drops: longest stretch within 0.05 C where the climatology changes 0.5 C or more is a mixed layer, never a tail"},
    Threshold{kWarmRamp,      4, "above a break: the levels warmer than the coldest of the v0 m above it, rising by v1 C or more", {20, 0.3}, "this toolkit; T1_00510 rises 2.8 C over 7 m before its clamp, T5_00002 4.0 C over 18 m before its zero tail"},
    Threshold{kGlobalRange,   4, "temperature outside v0..v1 C",                         {-2.5, 40.0},           "Argo global range (AutoQC Argo_global_range_check)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {0, 25, -2, 37},        "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {25, 50, -2, 36},       "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {50, 100, -2, 36},      "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {100, 150, -2, 34},     "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {150, 200, -2, 33},     "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {200, 300, -2, 29},     "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {300, 400, -2, 27},     "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {400, 1100, -2, 27},    "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {1100, 3000, -1.5, 18}, "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {3000, 5500, -1.5, 7},  "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kEnvelope,      3, "in v0 < z <= v1 m, temperature outside v2..v3 C",      {5500, 12000, -1.5, 4}, "GTSPP 2.4 profile envelope (CoTeDe gtspp)"},
    Threshold{kSpike,         3, "|T2 - (T1+T3)/2| - |(T3-T1)/2| above v0 C",           {2.0},                  "GTSPP 2.7 spike (CoTeDe gtspp)"},
    Threshold{kMultiLevelSpike,3, "a run of 2 to v1 levels, each beyond both neighbours: min |Tj - (Ta+Tb)/2| - |(Tb-Ta)/2| above v0 C", {1.0, 5}, "GTSPP 2.7 spike with a run of levels in the middle; clean real drops reach 0.06 C"},
    Threshold{kGradient,      3, "|T2 - (T1+T3)/2| above v0 C",                          {10.0},                 "GTSPP 2.9 gradient (CoTeDe gtspp)"},
    Threshold{kTopBottomSpike,3, "first or last step |dT| above v0 C",                   {10.0},                 "GTSPP 2.8 top and bottom spike (cnodc)"},
    Threshold{kRatedDepth,    3, "deeper than v0 times the probe's rated depth",         {1.05},                 "instrument table rated depth; clean drops end up to 0.5 m past it"},
    Threshold{kWaterDepth,    4, "deeper than the record's water depth plus v0 m",       {0.0},                  "total water depth of the record"},
    Threshold{kBottomHit,     4, "warm kick >= v0 C and back, then mean |dT| <= v2 C and <= v3 x the v1 levels above", {0.2, 20, 0.006, 0.2}, "this toolkit; tuned on an expert-flagged CSIRO drop (HB at 274 m)"},
    Threshold{kClimatology,   2, "in v0 < z <= v1 m, more than v2 C beyond the climatology within v3 m up or down", {0, 50, 8.0, 100},    "Levitus 1982 annual mean; flag 2 as 0 33 050 names it (differs from climatology); clean real drops: 6.3 C (seasonal surface)"},
    Threshold{kClimatology,   2, "in v0 < z <= v1 m, more than v2 C beyond the climatology within v3 m up or down", {50, 100, 5.0, 100},  "Levitus 1982 annual mean; clean real drops: 1.5 C"},
    Threshold{kClimatology,   2, "in v0 < z <= v1 m, more than v2 C beyond the climatology within v3 m up or down", {100, 400, 3.0, 100}, "Levitus 1982 annual mean; clean real drops: 0.8 C"},
    Threshold{kClimatology,   2, "in v0 < z <= v1 m, more than v2 C beyond the climatology within v3 m up or down", {400, 12000, 2.0, 100}, "Levitus 1982 annual mean; clean real drops: 0.6 C"},
    Threshold{kSeaFloor,      4, "deeper than (1 + v1) times the deepest sea floor around the position plus v0 m", {25, 0.1},  "IQuOD bottom test on ETOPO5, deepest within 10'; CAST_06 hits the bottom at 385 m where the nearest ETOPO5 depth is 206 m"},
    Threshold{kSeaFloorHit,   4, "a kick >= v0 C from both neighbours at most v3 m above the sea floor around the position, then mean |second difference| over v1 levels v2 times that above and 0.1 C or more", {0.5, 20, 4, 25}, "this toolkit; CAST_06: 3.3 C kick at 385 m, the trace ten times rougher below"},
    Threshold{kOnSeaFloor,    4, "from at most v0 m above the shallowest sea floor around the position down past the sea-floor limit: within v1 C over v2 m or more where the climatology changes by v3 C or more", {0, 0.2, 20, 0.5}, "this toolkit; T7_00070 reads 27.21-27.05 C from 45 to 490 m on a 50 m deep shelf"},
    Threshold{kLaunchTime,    4, "launch before year v0, after the check, or no calendar date", {1966},         "first XBT drops; calendar"},
    Threshold{kPosition,      4, "|latitude| above v0 or |longitude| above v1",          {90.0, 180.0},          "geographic coordinates"},
};

}  // namespace

std::span<const Threshold> DefaultThresholds() { return kThresholds; }

const char* TestName(QcTest test) {
  switch (test) {
    case kSurfaceLayer: return "surface_layer";
    case kMissingValue: return "missing";
    case kOffScale: return "off_scale";
    case kWireBreak: return "wire_break";
    case kStuckValue: return "stuck_value";
    case kGlobalRange: return "global_range";
    case kEnvelope: return "envelope";
    case kSpike: return "spike";
    case kGradient: return "gradient";
    case kTopBottomSpike: return "top_bottom_spike";
    case kRatedDepth: return "rated_depth";
    case kWaterDepth: return "water_depth";
    case kBottomHit: return "bottom_hit";
    case kLaunchTime: return "launch_time";
    case kPosition: return "position";
    case kMultiLevelSpike: return "multi_level_spike";
    case kWarmRamp: return "warm_ramp";
    case kClimatology: return "climatology";
    case kSeaFloor: return "sea_floor";
    case kSeaFloorHit: return "sea_floor_hit";
    case kOnSeaFloor: return "on_sea_floor";
    case kIsothermal: return "isothermal";
    case kCount: break;
  }
  return "";
}

int GtsppFlag(std::uint8_t iodeFlag) {
  return iodeFlag <= kBad ? iodeFlag : 15;
}

}  // namespace xbt::qc
