#include "descriptors/code_tables.h"

namespace xbt {

namespace {

// The tables, each in table order (the order of every scan).

constexpr CodeTable kWindInstrumentTable[] = {
    {0, "Uncertified Instruments meters/sec"},
    {1, "Certified Instruments meters/sec"},
    {2, "Uncertified Instruments knots"},
    {3, "Certified Instruments knots"},
    {4, "Uncertified Instruments kilometers/hour"},
    {5, "Certified Instruments kilometers/hour"},
};

constexpr CodeTable kCurrentMethodTable[] = {
    {0, "Reserved"},
    {1, "ADCP Acoustic Doppler Current Profiler"},
    {2, "GEK Geomagnetic ElectroKinetograph"},
    {3, "Ship's set and drift determined by fixes 3-6 hours apart"},
    {4, "Ship's set and drift determined by fixes > 6 hours but < 12 hours apart"},
    {5, "Drift of buoy"},
    {6, "Reserved"},
};

constexpr CodeTable kRecorderTable[] = {
    { 1, "Sippican Strip Chart Recorder"},
    { 2, "Sippican MK2A/SSQ-61"},
    { 3, "Sippican MK-9"},
    { 4, "Sippican AN/BHQ-7/MK8"},
    { 5, "Sippican MK-12"},
    { 6, "Sippican MK-21"},
    {10, "Sparton SOC BT/SV Processor Model 10"},
    {11, "Lockheed-Sanders Model QL5005"},
    {20, "ARGOS XBT-ST"},
    {21, "CLS-ARGOS/Protecno XBT-ST Model-1"},
    {22, "CLS-ARGOS/Protecno XBT-ST Model-2"},
    {30, "Bathy Systems SA-810"},
    {31, "Scripps Metrobyte Controller"},
    {32, "Murayama Denki Z-60-16 III"},
    {33, "Murayama Denki Z-60-16 II"},
    {34, "Protecno ETSM2"},
    {35, "Nautilus Marine Service NMS-XBT"},
    {40, "TSK MK-2A"},
    {41, "TSK MK-2S"},
    {42, "TSK MK-30"},
    {43, "TSK MK-30N"},
    {45, "TSK MK-100"},
    {46, "TSK MK-130"},
    {48, "TSK AXBT Receiver MK-300"},
    {50, "JMA ASTOS"},
    {60, "ARGOS Communications, Sampling on up transit"},
    {61, "ARGOS Communications, Sampling on down transit"},
    {62, "Orbcomm Communications, Sampling on up transit"},
    {63, "Orbcomm Communications, Sampling on down transit"},
    {71, "CSIRO Devil"},
    {99, "Unknown"},
};

constexpr CodeTable kDataQualityTable[] = {
    {0, "Data Not Suspect"},
    {1, "Data Slightly Suspect"},
    {2, "Data Highly Suspect"},
    {3, "Data Unfit For Use"},
};

constexpr CodeTable kTypeOfDataTable[] = {
    {1, "Full Resolution"},
    {2, "2 Meter Resolution"},
    {3, "Inflection Points"},
};

constexpr CodeTable kAveragingPeriodTable[] = {
    {0, "Spot Values"},
    {1, "Less than 15 minutes"},
    {2, "From 15 to 45 minutes"},
    {3, "More than 45 minutes"},
    {9, "Data not available"},
};

// Each coefficient is the double nearest to the decimal shown; fallRateB is in
// thousandths of a metre per second squared.
constexpr InstrumentType kInstrumentTable[] = {
//   code fallRateA   fallRateB  maxDepth text
    {   1,    6.472,      -2.16,   460, "Sippican T-4"},
    {   2,    6.691,      -2.25,   460, "Sippican T-4"},
    {  11,    6.828,      -1.82,  1830, "Sippican T-5"},
    {  21,    6.39,       -1.82,  1000, "Sippican Fast Deep"},
    {  31,    6.472,      -2.16,   460, "Sippican T-6"},
    {  32,    6.691,      -2.25,   460, "Sippican T-6"},
    {  41,    6.472,      -2.16,   760, "Sippican T-7"},
    {  42,    6.691,      -2.25,   760, "Sippican T-7"},
    {  51,    6.472,      -2.16,   760, "Sippican Deep Blue"},
    {  52,    6.691,      -2.25,   760, "Sippican Deep Blue"},
    {  61,    6.301,      -2.16,   200, "Sippican T-10"},
    {  71,    1.7779,     -0.255,  460, "Sippican T-11"},
    { 201,    6.472,      -2.16,   460, "TSK T-4"},
    { 202,    6.691,      -2.25,   460, "TSK T-4"},
    { 211,    6.472,      -2.16,   460, "TSK T-6"},
    { 212,    6.691,      -2.25,   460, "TSK T-6"},
    { 221,    6.472,      -2.16,   760, "TSK T-7"},
    { 222,    6.691,      -2.25,   760, "TSK T-7"},
    { 231,    6.828,      -1.82,  1830, "TSK T-5"},
    { 241,    6.301,      -2.16,   200, "TSK T-10"},
    { 251,    6.472,      -2.16,   760, "TSK Deep Blue"},
    { 252,    6.691,      -2.25,   760, "TSK Deep Blue"},
    { 261,   -1.0,        -1.0,     -1, "TSK AXBT"},
    { 401,    6.301,      -2.16,    -1, "Sparton XBT-1"},
    { 411,    5.861,      -0.0904,  -1, "Sparton XBT-3"},
    { 421,    6.472,      -2.16,    -1, "Sparton XBT-4"},
    { 431,    6.828,      -1.82,    -1, "Sparton XBT-5"},
    { 441,    6.828,      -1.82,    -1, "Sparton XBT-5DB"},
    { 451,    6.472,      -2.16,    -1, "Sparton XBT-6"},
    { 461,    6.472,      -2.16,    -1, "Sparton XBT-7"},
    { 462,    6.705,      -2.28,    -1, "Sparton XBT-7"},
    { 471,    6.472,      -2.16,    -1, "Sparton XBT-7DB"},
    { 481,    6.301,      -2.16,    -1, "Sparton XBT-10"},
    { 491,    6.472,      -2.16,    -1, "Sparton XBT-20"},
    { 501,    6.472,      -2.16,    -1, "Sparton XBT-20DB"},
    { 510,    1.524,       0.0,     -1, "Sparton 536 AXBT-7"},
    { 700,   -1.0,        -1.0,     -1, "Sippican XCTD Standard"},
    { 730,   -1.0,        -1.0,     -1, "Sippican SXCTD"},
    { 741,   -1.0,        -1.0,     -1, "TSK XCTD"},
    { 751,   -1.0,        -1.0,     -1, "TSK AXCTD"},
    { 800,   -1.0,        -1.0,     -1, "Mechanical BT"},
    { 810,   -1.0,        -1.0,     -1, "Hydrocast"},
    { 820,   -1.0,        -1.0,     -1, "Thermistor Chain"},
    { 830,   -1.0,        -1.0,     -1, "CTD"},
    { 831,   -1.0,        -1.0,     -1, "CTD-P-ALACE Float"},
    { 840,   -1.0,        -1.0,     -1, "PROVOR No Conductivity"},
    { 841,   -1.0,        -1.0,     -1, "PROVOR Seabird Conductivity"},
    { 842,   -1.0,        -1.0,     -1, "PROVOR FSI Conductivity"},
    { 845,   -1.0,        -1.0,     -1, "Web Research No Conductivity"},
    { 846,   -1.0,        -1.0,     -1, "Web Research Seabird Conductivity"},
    { 847,   -1.0,        -1.0,     -1, "Web Research FSI Conductivity"},
    { 850,   -1.0,        -1.0,     -1, "SOLO No Conductivity"},
    { 851,   -1.0,        -1.0,     -1, "SOLO Seabird Conductivity"},
    { 852,   -1.0,        -1.0,     -1, "SOLO FSI Conductivity"},
    { 900,    9.727,      -0.0000473, 2000, "Sippican T-12 (LMP5-T1)"},
};
static_assert(sizeof kInstrumentTable / sizeof kInstrumentTable[0] ==
              FXY22067::kInstrumentCount);

}  // namespace

FXY02002::FXY02002() { Build(kWindInstrumentTable, definitions::FXY02002); }
void FXY02002::SetCode(int code) { SetListedCode(code); }

FXY02030::FXY02030() { Build(kCurrentMethodTable, definitions::FXY02030); }

FXY22068::FXY22068() { Build(kRecorderTable, definitions::FXY22068); }

FXY33003::FXY33003() { Build(kDataQualityTable, definitions::FXY33003); }

FXY48303::FXY48303() { Build(kTypeOfDataTable, definitions::FXY48303); }

FXY48604::FXY48604() { Build(kAveragingPeriodTable, definitions::FXY48604); }
void FXY48604::SetCode(int code) { SetListedCode(code); }

FXY22067::FXY22067() : Descriptor(definitions::FXY22067), instruments_(kInstrumentTable) {}

const InstrumentType* FXY22067::Lookup(int code) const {
  for (const InstrumentType& row : instruments_)
    if (row.code == code) return &row;
  return nullptr;
}

void FXY22067::SetCode(int code) { StoreCode(code, Lookup(code) != nullptr); }

FallRateCoefficients FXY22067::GetFallRate() const {
  if (const InstrumentType* row = Lookup(GetRaw()))
    return {row->code, row->fallRateA, row->fallRateB};
  return {-1, -1.0, -1.0};
}

InstrumentType FXY22067::FindInstrument(int code) const {
  if (const InstrumentType* row = Lookup(code)) return *row;
  return {-1, -1.0, -1.0, -1, ""};
}

InstrumentType FXY22067::GetInstrument(int index) const {
  if (index < 0 || index >= kInstrumentCount) return {0, 0.0, 0.0, 0, nullptr};
  return instruments_[static_cast<std::size_t>(index)];
}

}  // namespace xbt
