// CSIRO/IMOS MQNC files (MQUEST netCDF, classic): one drop of expert-edited
// XBT data per file.
//   int woce_date(Single), woce_time(time)    yyyymmdd, hhmmss UTC
//   float latitude(latitude), longitude(longitude)   degrees north, 0..360 east
//   char SRFC_Code(Nsurfc, String_4), SRFC_Parm(Nsurfc, String_10)   surface codes,
//        Nsurfc(Single) of them used: CSID the unique id, GCLL call sign, SHP#
//        ship, TWI# line, PEQ$ probe (WMO 1770), RCT$ recorder (WMO 4770), SER#
//        serial, DPC$ depth correction, CRC$ the recorder's tag ...
//   char Prof_Type(N_Prof, String_16)          the profile whose type is TEMP
//   int No_Depths(N_Prof) ; float Depthpress(N_Prof, depth)
//   float Profparm(N_Prof, time, depth, latitude, longitude)   99.99 where removed
//   char DepresQ(N_Prof, depth, String_1), ProfQP(N_Prof, time, depth, latitude,
//        longitude, String_1)   a quality digit per level, on the IOC scale
//   history: Ident_Code, PRC_Code, Version, PRC_Date, Act_Code, Act_Parm (text),
//        Aux_ID (the depth, float), Previous_Val (text), Flag_severity (int),
//        each on Num_Hists, Num_Hists(Single) of them used
//   char PreDropComments(String_250), PostDropComments(String_250)
// Counts and dates may be stored as any numeric type; each is checked to be
// a whole number within its dimension and the bounds before it is used.
#include <cmath>
#include <limits>

#include "cast/report_cast.h"
#include "corrections/correction_state.h"
#include "formats/netcdf/netcdf_reader.h"
#include "formats/netcdf/netcdf_reading.h"

namespace xbt::netcdf::reading {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The removed-value marker of MQUEST.
constexpr double kRemoved = 99.99;

// The text fields of one value per file, kept as coded values.
constexpr const char* kHeaderTexts[] = {
    "Data_Type", "Stream_Ident", "Stream_Source", "Source_ID", "Uflag", "Q_Pos", "Q_Date_Time",
    "Q_Record", "QC_Version", "Mky", "One_Deg_Sq", "MEDS_Sta", "Iumsgno", "Up_date",
    "Bul_Time", "Bul_Header", "Data_Avail"};
// ... and of one value per profile, of the temperature profile.
constexpr const char* kProfileTexts[] = {"Dup_Flag", "Digit_Code", "Standard", "D_P_Code"};

// A count the file holds in a one-value variable, within `bound`.
bool CountIn(Source& source, const char* name, std::size_t bound, std::size_t& count) {
  double value = kNaN;
  return ReadOne(source, Find(source.nc, name), 0, value) &&
         CountOf(source, value, bound, name, 0, count);
}

// The length of a dimension; 0 when the file lacks it.
std::size_t LengthOf(NetcdfFile& nc, const char* name) {
  const int dim = nc.FindDimension(name);
  return dim < 0 ? 0 : nc.DimensionLength(dim);
}

// The characters of one profile's levels of a per-level character variable
// (ProfQP, DepresQ): `rank` dimensions, the profile first, the levels at
// `levelAxis`, every other one long.
bool ReadLevelCharacters(Source& source, const Var& var, std::size_t rank, std::size_t levelAxis,
                         std::size_t p, std::size_t n, std::string& characters) {
  characters.assign(n, ' ');
  if (!var.present() || n == 0) return true;
  if (var.shape.type != NC_CHAR || var.shape.rank() != rank)
    return source.Refuse(var.name + " has " + std::to_string(var.shape.rank()) +
                         " dimensions or another type, where " + std::to_string(rank) +
                         " of characters are expected");
  std::vector<std::size_t> start(rank, 0), count(rank, 1);
  start[0] = p;
  count[levelAxis] = n;
  for (std::size_t d = 0; d < rank; ++d)
    if (start[d] + count[d] > var.shape.lengths[d])
      return source.Refuse(var.name + " is shorter than its dimensions say");
  if (!source.nc.Get(var.id, start, count, characters.data()))
    return source.Refuse(var.name + ": " + source.nc.error());
  return true;
}

// The flags of quality characters: the digit, missing for a blank, noted
// for anything else.
FlagColumn FlagsOfCharacters(const Source& source, const std::string& characters,
                             const char* variable, const char* origin, const std::string& where) {
  FlagColumn column{variable, FlagScheme::kMqnc, FlagSource::kExpert, origin, {}};
  std::size_t odd = 0;
  for (char c : characters) {
    if (c >= '0' && c <= '9') column.values.push_back(static_cast<std::uint8_t>(c - '0'));
    else {
      column.values.push_back(kNoFlag);
      if (c != ' ' && c != '\0') ++odd;
    }
  }
  if (odd > 0)
    source.Note(where + ": " + origin + ": " + std::to_string(odd) +
                " levels hold a character that is no quality digit, read as missing");
  return column;
}

}  // namespace

bool ReadMqnc(Source& source) {
  NetcdfFile& nc = source.nc;
  Cast cast;
  cast.format = "mqnc";
  CastMetadata& m = cast.meta;
  const std::string where = "profile 1";

  // Surface codes: the count the file declares, within its dimension.
  std::size_t codes = 0;
  if (!CountIn(source, "Nsurfc", std::min(LengthOf(nc, "Nsurfc"), kMaxEntries), codes))
    return false;
  std::vector<std::string> names, values;
  if (!ReadTexts(source, Find(nc, "SRFC_Code"), 0, codes, names) ||
      !ReadTexts(source, Find(nc, "SRFC_Parm"), 0, codes, values))
    return false;
  for (std::size_t i = 0; i < codes; ++i)
    if (!names[i].empty()) m.codes.push_back({names[i], values[i]});
  // Profile parameter codes, likewise.
  std::size_t parms = 0;
  if (!CountIn(source, "Nparms", std::min(LengthOf(nc, "Nparms"), kMaxEntries), parms) ||
      !ReadTexts(source, Find(nc, "Pcode"), 0, parms, names) ||
      !ReadTexts(source, Find(nc, "Parm"), 0, parms, values))
    return false;
  for (std::size_t i = 0; i < parms; ++i)
    if (!names[i].empty()) m.codes.push_back({names[i], values[i]});
  for (const char* name : kHeaderTexts) {
    std::string text;
    if (!ReadText(source, Find(nc, name), 0, text)) return false;
    if (!text.empty()) m.codes.push_back({name, text});
  }

  // The expert's history.
  std::size_t histories = 0;
  if (!CountIn(source, "Num_Hists", std::min(LengthOf(nc, "Num_Hists"), kMaxEntries), histories))
    return false;
  const char* historyTexts[] = {"Ident_Code", "PRC_Code", "Version",     "PRC_Date",
                                "Act_Code",   "Act_Parm", "Previous_Val"};
  std::vector<std::vector<std::string>> texts(std::size(historyTexts));
  for (std::size_t f = 0; f < std::size(historyTexts); ++f)
    if (!ReadTexts(source, Find(nc, historyTexts[f]), 0, histories, texts[f])) return false;
  std::vector<double> auxDepth, severity;
  if (!ReadRun(source, Find(nc, "Aux_ID"), 0, histories, kMaxEntries, auxDepth) ||
      !ReadRun(source, Find(nc, "Flag_severity"), 0, histories, kMaxEntries, severity))
    return false;
  for (std::size_t i = 0; i < histories; ++i) {
    HistoryEntry h;
    h.institution = texts[0][i];
    h.software = texts[1][i];
    h.version = texts[2][i];
    h.date = texts[3][i];
    h.action = texts[4][i];
    h.parameter = texts[5][i];
    h.depth = auxDepth[i];
    h.previousValue = texts[6][i];
    if (!std::isnan(severity[i])) {
      const std::optional<int> flag = IntegerOf(severity[i]);
      if (flag && *flag >= 0) h.flag = *flag;
      else
        source.Note(where + ": history entry " + std::to_string(i + 1) + ": Flag_severity " +
                    Decimal(severity[i]) + " is no flag, read as missing");
    }
    cast.history.push_back(h);
  }
  for (const char* name : {"PreDropComments", "PostDropComments"}) {
    std::string text;
    if (!ReadText(source, Find(nc, name), 0, text)) return false;
    if (!text.empty()) m.comments.push_back(name + std::string(": ") + text);
  }

  // Identity, instrument, place and time.
  m.id = CodeValue(m, "CSID");
  m.callSign = CodeValue(m, "GCLL");
  m.shipName = CodeValue(m, "SHP#");
  m.line = CodeValue(m, "TWI#");
  if (!ReadText(source, Find(nc, "Cruise_ID"), 0, m.cruise)) return false;
  const std::string probe = CodeValue(m, "PEQ$");
  // PEQ$ is the probe code, or the probe code and the recorder's (04205).
  if (const std::optional<long long> code = IntegerOfText(probe); code && *code >= 0) {
    const std::string digits = Trimmed(probe);
    SetProbe(m, static_cast<int>(digits.size() == 5 ? *code / 100 : *code));
    if (digits.size() == 5) m.recorderCode = static_cast<int>(*code % 100);
  } else if (!probe.empty()) {
    source.Note(where + ": PEQ$ \"" + probe + "\" is no probe code");
  }
  if (const std::optional<long long> code = IntegerOfText(CodeValue(m, "RCT$")); code && *code >= 0)
    m.recorderCode = static_cast<int>(*code);
  if (const std::optional<long long> serial = IntegerOfText(CodeValue(m, "SER#")); serial && *serial >= 0)
    m.probeSerial = *serial;
  double date = kNaN, clock = kNaN, lat = kNaN, lon = kNaN;
  if (!ReadOne(source, Find(nc, "woce_date"), 0, date) ||
      !ReadOne(source, Find(nc, "woce_time"), 0, clock) ||
      !ReadOne(source, Find(nc, "latitude"), 0, lat) || !ReadOne(source, Find(nc, "longitude"), 0, lon))
    return false;
  const std::optional<int> day = IntegerOf(date);
  if (day && *day >= 0) {
    m.time.year = *day / 10000;
    m.time.month = *day / 100 % 100;
    m.time.day = *day % 100;
  } else if (!std::isnan(date)) {
    source.Note(where + ": woce_date " + Decimal(date) + " is no date, read as missing");
  }
  const std::optional<int> hms = IntegerOf(clock);
  if (hms && *hms >= 0 && m.time.HasDate()) {
    m.time.hour = *hms / 10000;
    m.time.minute = *hms / 100 % 100;
    m.time.second = *hms % 100;
  } else if (!std::isnan(clock) && !(hms && *hms >= 0)) {
    source.Note(where + ": woce_time " + Decimal(clock) + " is no time, read as missing");
  }
  m.latitude = lat;
  m.longitude = lon;

  // The temperature profile: the first profile whose type is TEMP.
  const std::size_t profiles = LengthOf(nc, "N_Prof");
  if (profiles > kMaxCasts) return source.Refuse("N_Prof is more than a file may hold");
  const Var type = Find(nc, "Prof_Type");
  std::vector<std::string> types;
  if (!ReadTexts(source, type, 0, std::min<std::size_t>(profiles, 1024), types)) return false;
  std::size_t p = 0;
  while (p < types.size() && types[p].rfind("TEMP", 0) != 0) ++p;
  if (p == types.size()) {
    source.Note(where + ": no profile of type TEMP: a cast without levels");
  } else {
    for (const char* name : kProfileTexts) {
      std::string text;
      if (!ReadText(source, Find(nc, name), p, text)) return false;
      if (!text.empty()) m.codes.push_back({name, text});
    }
    const Var depthVar = Find(nc, "Depthpress");
    const Var temperatureVar = Find(nc, "Profparm");
    const Var flagVar = Find(nc, "ProfQP");
    const Var depthFlagVar = Find(nc, "DepresQ");
    if (depthVar.shape.rank() != 2 || temperatureVar.shape.rank() != 5 ||
        temperatureVar.shape.dims[2] != depthVar.shape.dims[1])
      return source.Refuse("Depthpress(N_Prof, depth) and Profparm(N_Prof, time, depth, latitude, "
                           "longitude) do not fit together");
    const std::size_t length = depthVar.shape.lengths[1];
    double declared = kNaN;
    std::size_t n = 0;
    if (!ReadOne(source, Find(nc, "No_Depths"), p, declared) ||
        !CountOf(source, declared, length, "No_Depths", length, n))
      return false;
    if (n > kMaxLevels) return source.Refuse(TooManyLevels(n));
    std::vector<double> depths, temperatures;
    std::string flags, depthFlags;
    if (!ReadBlock(source, depthVar, {p, 0}, {1, n}, kMaxLevels, depths) ||
        !ReadBlock(source, temperatureVar, {p, 0, 0, 0, 0}, {1, 1, n, 1, 1}, kMaxLevels, temperatures) ||
        !ReadLevelCharacters(source, flagVar, 6, 2, p, n, flags) ||
        !ReadLevelCharacters(source, depthFlagVar, 3, 1, p, n, depthFlags))
      return false;
    for (double& t : temperatures)
      if (std::fabs(t - kRemoved) < 0.005) t = kNaN;  // removed by the expert: its flag says why
    cast.levels.depth = std::move(depths);
    cast.levels.temperature = std::move(temperatures);
    if (flagVar.present())
      cast.levels.flags.push_back(FlagsOfCharacters(source, flags, "temperature", "ProfQP", where));
    else
      source.Note(where + ": no ProfQP: the levels carry no expert flags");
    if (depthFlagVar.present())
      cast.levels.flags.push_back(FlagsOfCharacters(source, depthFlags, "depth", "DepresQ", where));
  }
  const std::string depthCode = CodeValue(m, "DPC$");
  m.correction = corrections::StateOfGtsppDepthCode(depthCode, m.probeCode);
  if (!source.outcome.ok) return false;
  source.Deliver(cast, where);
  return source.outcome.ok;
}

}  // namespace xbt::netcdf::reading
