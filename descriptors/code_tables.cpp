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
    { 7, "Sippican MK-8 Linear Recorder"},
    { 8, "Sippican MK-10"},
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
    {47, "TSK MK-130A XCTD recorder"},
    {48, "TSK AXBT Receiver MK-300"},
    {49, "TSK MK-150/MK-150N/MK-200 Compatible recorder for both XBT and XCTD"},
    {50, "JMA ASTOS"},
    {60, "ARGOS Communications, Sampling on up transit"},
    {61, "ARGOS Communications, Sampling on down transit"},
    {62, "Orbcomm Communications, Sampling on up transit"},
    {63, "Orbcomm Communications, Sampling on down transit"},
    {64, "Iridium communications, sampling on up transit"},
    {65, "Iridium communications, sampling on down transit"},
    {70, "CSIRO Devil-1 XBT acquisition system"},
    {71, "CSIRO Devil"},
    {72, "TURO/CSIRO Quoll XBT acquisition system"},
    {80, "Applied Microsystems Ltd., MICRO-SVT&P"},
    {81, "Sea Mammal Research Unit, Univ. St. Andrews, UK, "
         "uncorrected salinity from a sea mammal mounted instrument"},
    {82, "Sea Mammal Research Unit, Univ. St. Andrews, UK, "
         "corrected salinity from a sea mammal mounted instrument"},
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
//    code  fallRateA  fallRateB maxDepth text
    {   1,     6.472,      -2.16,   460, "Sippican T-4"},
    {   2,     6.691,      -2.25,   460, "Sippican T-4"},
    {  11,     6.828,      -1.82,  1830, "Sippican T-5"},
    {  21,      6.39,      -1.82,  1000, "Sippican Fast Deep"},
    {  31,     6.472,      -2.16,   460, "Sippican T-6"},
    {  32,     6.691,      -2.25,   460, "Sippican T-6"},
    {  41,     6.472,      -2.16,   760, "Sippican T-7"},
    {  42,     6.691,      -2.25,   760, "Sippican T-7"},
    {  51,     6.472,      -2.16,   760, "Sippican Deep Blue"},
    {  52,     6.691,      -2.25,   760, "Sippican Deep Blue"},
    {  61,     6.301,      -2.16,   200, "Sippican T-10"},
    {  71,    1.7779,     -0.255,   460, "Sippican T-11"},
    {  81,      1.52,        0.0,    -1, "Sippican AXBT (300 m probes)"},
    { 201,     6.472,      -2.16,   460, "TSK T-4"},
    { 202,     6.691,      -2.25,   460, "TSK T-4"},
    { 211,     6.472,      -2.16,   460, "TSK T-6"},
    { 212,     6.691,      -2.25,   460, "TSK T-6"},
    { 221,     6.472,      -2.16,   760, "TSK T-7"},
    { 222,     6.691,      -2.25,   760, "TSK T-7"},
    { 231,     6.828,      -1.82,  1830, "TSK T-5"},
    { 241,     6.301,      -2.16,   200, "TSK T-10"},
    { 251,     6.472,      -2.16,   760, "TSK Deep Blue"},
    { 252,     6.691,      -2.25,   760, "TSK Deep Blue"},
    { 261,      -1.0,       -1.0,    -1, "TSK AXBT"},
    { 401,     6.301,      -2.16,    -1, "Sparton XBT-1"},
    { 411,     5.861,    -0.0904,    -1, "Sparton XBT-3"},
    { 421,     6.472,      -2.16,    -1, "Sparton XBT-4"},
    { 431,     6.828,      -1.82,    -1, "Sparton XBT-5"},
    { 441,     6.828,      -1.82,    -1, "Sparton XBT-5DB"},
    { 451,     6.472,      -2.16,    -1, "Sparton XBT-6"},
    { 461,     6.472,      -2.16,    -1, "Sparton XBT-7"},
    { 462,     6.705,      -2.28,    -1, "Sparton XBT-7"},
    { 471,     6.472,      -2.16,    -1, "Sparton XBT-7DB"},
    { 481,     6.301,      -2.16,    -1, "Sparton XBT-10"},
    { 491,     6.472,      -2.16,    -1, "Sparton XBT-20"},
    { 501,     6.472,      -2.16,    -1, "Sparton XBT-20DB"},
    { 510,     1.524,        0.0,    -1, "Sparton 536 AXBT-7"},
    { 700,      -1.0,       -1.0,    -1, "Sippican XCTD Standard"},
    { 710,      -1.0,       -1.0,    -1, "Sippican XCTD Deep"},
    { 720,      -1.0,       -1.0,    -1, "Sippican AXCTD"},
    { 730,      -1.0,       -1.0,    -1, "Sippican SXCTD"},
    { 741,   3.42543,      -0.47,    -1, "TSK XCTD"},
    { 742,   3.43898,      -0.31,    -1, "TSK XCTD-2/XCTD-2N/XCTD-4A"},
    { 743,   3.43898,      -0.31,    -1, "TSK XCTD-2F"},
    { 744,   5.07598,      -0.72,    -1, "TSK XCTD-3/XCTD-3N"},
    { 745,   3.68081,      -0.47,    -1, "TSK XCTD-4/XCTD-4N"},
    { 746,      -1.0,       -1.0,    -1, "TSK XCTP-1"},
    { 747,      -1.0,       -1.0,    -1, "TSK XCTP-4"},
    { 751,      -1.0,       -1.0,    -1, "TSK AXCTD"},
    { 780,      -1.0,       -1.0,    -1, "Sea-Bird SBE21 SEACAT Thermosalinograph"},
    { 781,      -1.0,       -1.0,    -1, "Sea-Bird SBE45 MicroTSG Thermosalinograph"},
    { 800,      -1.0,       -1.0,    -1, "Mechanical BT"},
    { 810,      -1.0,       -1.0,    -1, "Hydrocast"},
    { 820,      -1.0,       -1.0,    -1, "Thermistor Chain"},
    { 825,      -1.0,       -1.0,    -1, "Temperature (sonic) and pressure probes"},
    { 830,      -1.0,       -1.0,    -1, "CTD"},
    { 831,      -1.0,       -1.0,    -1, "CTD-P-ALACE Float"},
    { 834,      -1.0,       -1.0,    -1, "PROVOR V SBE"},
    { 835,      -1.0,       -1.0,    -1, "PROVOR IV"},
    { 836,      -1.0,       -1.0,    -1, "PROVOR III"},
    { 837,      -1.0,       -1.0,    -1, "ARVOR_C, SBE conductivity sensor"},
    { 838,      -1.0,       -1.0,    -1, "ARVOR_D, SBE conductivity sensor"},
    { 839,      -1.0,       -1.0,    -1, "PROVOR-II, SBE conductivity sensor"},
    { 840,      -1.0,       -1.0,    -1, "PROVOR No Conductivity"},
    { 841,      -1.0,       -1.0,    -1, "PROVOR Seabird Conductivity"},
    { 842,      -1.0,       -1.0,    -1, "PROVOR FSI Conductivity"},
    { 843,      -1.0,       -1.0,    -1, "Polar Ocean Profiling System (POPS), PROVOR, SBE CTD"},
    { 844,      -1.0,       -1.0,    -1, "Profiling float, ARVOR, Sea-Bird conductivity sensor"},
    { 845,      -1.0,       -1.0,    -1, "Web Research No Conductivity"},
    { 846,      -1.0,       -1.0,    -1, "Web Research Seabird Conductivity"},
    { 847,      -1.0,       -1.0,    -1, "Web Research FSI Conductivity"},
    { 848,      -1.0,       -1.0,    -1, "APEX-EM, SBE conductivity sensor"},
    { 849,      -1.0,       -1.0,    -1, "APEX_D, SBE conductivity sensor"},
    { 850,      -1.0,       -1.0,    -1, "SOLO No Conductivity"},
    { 851,      -1.0,       -1.0,    -1, "SOLO Seabird Conductivity"},
    { 852,      -1.0,       -1.0,    -1, "SOLO FSI Conductivity"},
    { 853,      -1.0,       -1.0,    -1, "Profiling float, SOLO2 (SCRIPPS), Sea-Bird conductivity sensor"},
    { 854,      -1.0,       -1.0,    -1, "S2A, SBE conductivity sensor"},
    { 855,      -1.0,       -1.0,    -1, "Profiling float, NINJA, no conductivity sensor"},
    { 856,      -1.0,       -1.0,    -1, "Profiling float, NINJA, SBE conductivity sensor"},
    { 857,      -1.0,       -1.0,    -1, "Profiling float, NINJA, FSI conductivity sensor"},
    { 858,      -1.0,       -1.0,    -1, "Profiling float, NINJA, TSK conductivity sensor"},
    { 859,      -1.0,       -1.0,    -1, "Profiling float, NEMO, no conductivity sensor"},
    { 860,      -1.0,       -1.0,    -1, "Profiling float, NEMO, SBE conductivity sensor"},
    { 861,      -1.0,       -1.0,    -1, "Profiling float, NEMO, FSI conductivity sensor"},
    { 862,      -1.0,       -1.0,    -1, "SOLO_D, SBE conductivity sensor"},
    { 863,      -1.0,       -1.0,    -1, "NAVIS-A, SBE conductivity sensor"},
    { 864,      -1.0,       -1.0,    -1, "NINJA_D, SBE conductivity sensor"},
    { 865,      -1.0,       -1.0,    -1, "NOVA, SBE conductivity sensor"},
    { 866,      -1.0,       -1.0,    -1, "ALAMO, no conductivity sensor"},
    { 867,      -1.0,       -1.0,    -1, "ALAMO, RBR conductivity sensor"},
    { 868,      -1.0,       -1.0,    -1, "ALAMO, SBE conductivity sensor"},
    { 869,      -1.0,       -1.0,    -1, "NAVIS_EBR, SBE conductivity sensor"},
    { 870,      -1.0,       -1.0,    -1, "HM2000"},
    { 871,      -1.0,       -1.0,    -1, "COPEX"},
    { 872,      -1.0,       -1.0,    -1, "S2X"},
    { 873,      -1.0,       -1.0,    -1, "ALTO"},
    { 874,      -1.0,       -1.0,    -1, "SOLO_D_MRV"},
    { 875,      -1.0,       -1.0,    -1, "ALTO RBR"},
    { 876,      -1.0,       -1.0,    -1, "ALTO SBE"},
    { 877,      -1.0,       -1.0,    -1, "APEX RBR"},
    { 878,      -1.0,       -1.0,    -1, "ARVOR RBR"},
    { 879,      -1.0,       -1.0,    -1, "SOLO II RBR"},
    { 880,      -1.0,       -1.0,    -1, "S2A RBR"},
    { 881,      -1.0,       -1.0,    -1, "HM4000 SBE"},
    { 882,      -1.0,       -1.0,    -1, "HM6000 SBE"},
    { 883,      -1.0,       -1.0,    -1, "APEX_D RBR"},
    { 884,      -1.0,       -1.0,    -1, "SOLO_BGC, SBE"},
    { 885,      -1.0,       -1.0,    -1, "SOLO_BGC, RBR"},
    { 886,      -1.0,       -1.0,    -1, "SOLO_BGC_MRV, SBE"},
    { 887,      -1.0,       -1.0,    -1, "SOLO_BGC_MRV, RBR"},
    { 888,      -1.0,       -1.0,    -1, "PROVOR_V - Jumbo, SBE"},
    { 889,      -1.0,       -1.0,    -1, "PROVOR_V - Jumbo, RBR"},
    { 890,      -1.0,       -1.0,    -1, "PROVOR_III - Jumbo, SBE"},
    { 891,      -1.0,       -1.0,    -1, "PROVOR_III - Jumbo, RBR"},
    { 900,     9.727,    -0.0473,  2000, "Sippican T-12 (LMP5-T1)"},
    { 901,      -1.0,       -1.0,    -1, "Ice-tethered Profiler (ITP), SBE CTD"},
    { 902,      -1.0,       -1.0,    -1, "Brooke Ocean Moving Vessel Profiler (MVP)"},
    { 903,      -1.0,       -1.0,    -1, "Sea-Bird CTD"},
    { 904,      -1.0,       -1.0,    -1, "AML Oceanographic CTD"},
    { 905,      -1.0,       -1.0,    -1, "Falmouth Scientific CTD"},
    { 906,      -1.0,       -1.0,    -1, "Ocean Sensors CTD"},
    { 907,      -1.0,       -1.0,    -1, "Valeport CTD"},
    { 908,      -1.0,       -1.0,    -1, "Oceanscience MVP"},
    { 909,      -1.0,       -1.0,    -1, "IDRONAUT CTD"},
    { 910,      -1.0,       -1.0,    -1, "Sea-Bird SBE 38"},
    { 995,      -1.0,       -1.0,    -1, "Instrument attached to marine mammals"},
    { 996,      -1.0,       -1.0,    -1, "Instrument attached to animals other than marine mammals"},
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
