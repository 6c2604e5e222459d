#include "formats/netcdf/netcdf_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "cast/report_cast.h"
#include "qc/quality_control.h"
#include "seawater/profile_speed.h"
#include "xbt/version.h"

namespace xbt::netcdf {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kFloatFill = NC_FILL_FLOAT;
constexpr double kDoubleFill = NC_FILL_DOUBLE;
constexpr int kIntFill = NC_FILL_INT;

// Text lengths of the character columns.
constexpr std::size_t kIdLength = 8;
constexpr std::size_t kCallSignLength = 9;
constexpr std::size_t kShipNameLength = 30;
constexpr std::size_t kInstrumentNameLength = 64;

// Drops and levels gathered before a block is written; they bound the memory
// of a cruise, and they are the chunk lengths of the two dimensions.
constexpr std::size_t kProfileBlock = 1024;
constexpr std::size_t kLevelBlock = 1 << 16;

#define XBT_ELEMENT_OF(member) [](XbtReport& r) -> Descriptor& { return r.member; }

// name, element, whether its raw value is the number, long_name, units, standard_name
constexpr ElementColumn kElementColumns[] = {
    {"imo_number",            XBT_ELEMENT_OF(imoNumber),           true,  "IMO number of the ship",                                              nullptr,  nullptr},
    {"instrument_type",       XBT_ELEMENT_OF(instrumentType),      false, "instrument type (WMO code table 1770)",                               nullptr,  nullptr},
    {"recorder_type",         XBT_ELEMENT_OF(recorderType),        false, "recorder type (WMO code table 4770)",                                 nullptr,  nullptr},
    {"type_of_data",          XBT_ELEMENT_OF(typeOfData),          false, "type of data (1 samples, 2 every second metre, 3 inflection points)", nullptr,  nullptr},
    {"data_quality",          XBT_ELEMENT_OF(dataQuality),         false, "data quality information",                                            nullptr,  nullptr},
    {"inmarsat_sub_category", XBT_ELEMENT_OF(inmarsatSubCategory), false, "Inmarsat report sub-category",                                        nullptr,  nullptr},
    {"report_sub_category",   XBT_ELEMENT_OF(reportSubCategory),   false, "report sub-category (2 carries the ship's heading and speed)",        nullptr,  nullptr},
    {"software_version",      XBT_ELEMENT_OF(softwareVersion),     false, "recording software version",                                          nullptr,  nullptr},
    {"probe_serial_number",   XBT_ELEMENT_OF(probeSerialNumber),   false, "probe serial number",                                                 nullptr,  nullptr},
    {"wind_instrument_type",  XBT_ELEMENT_OF(windInstrumentType),  false, "type of instrument for wind measurement",                             nullptr,  nullptr},
    {"wind_direction",        XBT_ELEMENT_OF(windDirection),       false, "wind direction",                                                      "degree", "wind_from_direction"},
    {"wind_speed",            XBT_ELEMENT_OF(windSpeed),           false, "wind speed",                                                          "m s-1",  "wind_speed"},
    {"air_temperature",       XBT_ELEMENT_OF(dryBulbTemperature),  false, "dry-bulb temperature",                                                "K",      "air_temperature"},
    {"current_method",        XBT_ELEMENT_OF(currentMethod),       false, "method of current measurement",                                       nullptr,  nullptr},
    {"current_direction",     XBT_ELEMENT_OF(currentDirection),    false, "direction of current",                                                "degree", "direction_of_sea_water_velocity"},
    {"current_speed",         XBT_ELEMENT_OF(currentSpeed),        false, "speed of current",                                                    "m s-1",  "sea_water_speed"},
    {"ship_heading",          XBT_ELEMENT_OF(shipHeading),         false, "direction the ship is heading",                                       "degree", "platform_course"},
    {"ship_speed",            XBT_ELEMENT_OF(shipSpeed),           false, "speed of the ship",                                                   "m s-1",  "platform_speed_wrt_ground"},
    {"total_water_depth",     XBT_ELEMENT_OF(totalWaterDepth),     false, "total water depth",                                                   "m",      "sea_floor_depth_below_sea_surface"},
};

#undef XBT_ELEMENT_OF

bool IsMissingNumber(const Descriptor& element) { return !element.IsSet() || element.GetRaw() == -1; }

// (raw + reference) / 10^scale, or the raw value of an element without scale.
double ColumnValue(Descriptor& element, bool identifier = false) {
  if (IsMissingNumber(element)) return kNaN;
  if (identifier) return static_cast<double>(element.GetRaw());
  const double value = static_cast<double>(element.GetRaw()) + element.GetReference();
  return element.GetScale() > 0 ? value / std::pow(10.0, element.GetScale()) : value;
}

nc_type ColumnType(const ElementColumn& column, Descriptor& element) {
  return element.GetScale() > 0 && !column.identifier ? NC_DOUBLE : NC_INT;
}

std::string Printf(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string IsoTime(double seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string NowIso() { return IsoTime(static_cast<double>(std::time(nullptr))); }

// `text` cut or padded with NULs to `length` characters.
void PutText(std::vector<char>& column, const std::string& text, std::size_t length) {
  const std::size_t n = std::min(text.size(), length);
  column.insert(column.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  column.insert(column.end(), length - n, '\0');
}

double OrFill(double value) { return std::isnan(value) ? kDoubleFill : value; }

// Variable ids of the per-drop columns.
struct ProfileVariables {
  int profileId, time, lat, lon, callSign, shipName, instrumentName, fallRateA, fallRateB;
  std::array<int, std::size(kElementColumns)> elements;
};

// The per-drop values of a block of drops, one vector per column.
struct ProfileBlock {
  std::vector<char> profileId, callSign, shipName, instrumentName;
  std::vector<double> time, lat, lon, fallRateA, fallRateB;
  std::array<std::vector<double>, std::size(kElementColumns)> elements;
  std::vector<int> rowSize;

  std::size_t size() const { return time.size(); }
  void Clear() {
    for (auto* text : {&profileId, &callSign, &shipName, &instrumentName}) text->clear();
    for (auto* number : {&time, &lat, &lon, &fallRateA, &fallRateB}) number->clear();
    for (auto& column : elements) column.clear();
    rowSize.clear();
  }

  void Add(XbtReport& report, const std::optional<double>& launch) {
    PutText(profileId, ProfileId(report), kIdLength);
    PutText(callSign, report.GetCallSign(), kCallSignLength);
    PutText(shipName, TextOf(report.shipName), kShipNameLength);
    time.push_back(launch ? *launch : kDoubleFill);
    lat.push_back(OrFill(ColumnValue(report.latitude)));
    lon.push_back(OrFill(ColumnValue(report.longitude)));
    const InstrumentType row = report.GetInstrumentEntry(report.GetInstrumentType());
    const bool known = row.code != -1;
    const bool falls = known && row.fallRateA != -1.0 && row.fallRateB != -1.0;
    PutText(instrumentName, known ? row.text : "", kInstrumentNameLength);
    fallRateA.push_back(falls ? row.fallRateA : kDoubleFill);
    fallRateB.push_back(falls ? row.fallRateB : kDoubleFill);
    for (std::size_t c = 0; c < std::size(kElementColumns); ++c) {
      const ElementColumn& column = kElementColumns[c];
      Descriptor& element = column.element(report);
      const double value = ColumnValue(element, column.identifier);
      elements[c].push_back(std::isnan(value)
                                ? (ColumnType(column, element) == NC_INT ? kIntFill : kDoubleFill)
                                : value);
    }
  }
};

void Coordinates(NetcdfFile& nc, int var, const char* coordinates) {
  nc.Text(var, "coordinates", coordinates);
}

// The per-drop columns over `profile`, as the CDL of both layouts shows them.
ProfileVariables DefineProfileColumns(NetcdfFile& nc, int profile, std::size_t chunk) {
  const int idLength = nc.DefineDimension("id_strlen", kIdLength);
  const int callSignLength = nc.DefineDimension("call_sign_strlen", kCallSignLength);
  const int shipNameLength = nc.DefineDimension("ship_name_strlen", kShipNameLength);
  const int instrumentLength = nc.DefineDimension("instrument_strlen", kInstrumentNameLength);
  ProfileVariables v{};
  const auto text = [&](const char* name, int length, std::size_t n, const char* longName) {
    const int var = nc.DefineVariable(name, NC_CHAR, {profile, length}, {chunk, n});
    nc.Text(var, "long_name", longName);
    return var;
  };
  const auto number = [&](const char* name, nc_type type, const char* longName) {
    const int var = nc.DefineVariable(name, type, {profile}, {chunk});
    nc.Text(var, "long_name", longName);
    return var;
  };
  v.profileId = text("profile_id", idLength, kIdLength,
                     "unique tag of the drop (CRC-32 of its record, hexadecimal)");
  nc.Text(v.profileId, "cf_role", "profile_id");
  v.time = number("time", NC_DOUBLE, "time of launch");
  nc.Text(v.time, "standard_name", "time");
  nc.Text(v.time, "units", "seconds since 1970-01-01 00:00:00 UTC");
  nc.Text(v.time, "calendar", "standard");
  nc.Text(v.time, "axis", "T");
  nc.Fill(v.time, NC_DOUBLE, kDoubleFill);
  v.lat = number("lat", NC_DOUBLE, "latitude of launch");
  nc.Text(v.lat, "standard_name", "latitude");
  nc.Text(v.lat, "units", "degrees_north");
  nc.Text(v.lat, "axis", "Y");
  nc.Fill(v.lat, NC_DOUBLE, kDoubleFill);
  v.lon = number("lon", NC_DOUBLE, "longitude of launch");
  nc.Text(v.lon, "standard_name", "longitude");
  nc.Text(v.lon, "units", "degrees_east");
  nc.Text(v.lon, "axis", "X");
  nc.Fill(v.lon, NC_DOUBLE, kDoubleFill);
  v.callSign = text("call_sign", callSignLength, kCallSignLength, "call sign of the ship");
  v.shipName = text("ship_name", shipNameLength, kShipNameLength, "name of the ship");
  v.instrumentName = text("instrument_name", instrumentLength, kInstrumentNameLength,
                          "instrument type (WMO code table 1770), in words");
  v.fallRateA = number("fall_rate_a", NC_DOUBLE, "fall-rate coefficient A of the instrument type");
  nc.Text(v.fallRateA, "units", "m s-1");
  nc.Fill(v.fallRateA, NC_DOUBLE, kDoubleFill);
  v.fallRateB = number("fall_rate_b", NC_DOUBLE, "fall-rate coefficient B of the instrument type");
  nc.Text(v.fallRateB, "units", "mm s-2");
  nc.Fill(v.fallRateB, NC_DOUBLE, kDoubleFill);
  nc.Text(v.fallRateB, "comment", "depth = A t + B / 1000 t^2, t seconds since launch");
  XbtReport shape;  // the elements' scales decide their types
  for (std::size_t c = 0; c < std::size(kElementColumns); ++c) {
    const ElementColumn& column = kElementColumns[c];
    const nc_type type = ColumnType(column, column.element(shape));
    const int var = number(column.name, type, column.longName);
    if (column.standardName) nc.Text(var, "standard_name", column.standardName);
    if (column.units) nc.Text(var, "units", column.units);
    nc.Fill(var, type, type == NC_INT ? kIntFill : kDoubleFill);
    v.elements[c] = var;
  }
  for (int var : {v.callSign, v.shipName, v.instrumentName, v.fallRateA, v.fallRateB})
    Coordinates(nc, var, "time lat lon");
  for (int var : v.elements) Coordinates(nc, var, "time lat lon");
  return v;
}

bool PutProfileBlock(NetcdfFile& nc, const ProfileVariables& v, const ProfileBlock& block,
                     std::size_t first) {
  const std::size_t n = block.size();
  if (n == 0) return nc.ok();
  nc.Put(v.profileId, {first, 0}, {n, kIdLength}, block.profileId.data());
  nc.Put(v.callSign, {first, 0}, {n, kCallSignLength}, block.callSign.data());
  nc.Put(v.shipName, {first, 0}, {n, kShipNameLength}, block.shipName.data());
  nc.Put(v.instrumentName, {first, 0}, {n, kInstrumentNameLength}, block.instrumentName.data());
  nc.Put(v.time, {first}, {n}, block.time.data());
  nc.Put(v.lat, {first}, {n}, block.lat.data());
  nc.Put(v.lon, {first}, {n}, block.lon.data());
  nc.Put(v.fallRateA, {first}, {n}, block.fallRateA.data());
  nc.Put(v.fallRateB, {first}, {n}, block.fallRateB.data());
  for (std::size_t c = 0; c < v.elements.size(); ++c)
    nc.Put(v.elements[c], {first}, {n}, block.elements[c].data());
  return nc.ok();
}

int DefineFlags(NetcdfFile& nc, const std::vector<int>& dims, const std::vector<std::size_t>& chunk,
                const char* coordinates) {
  const int var = nc.DefineVariable("temperature_qc", NC_BYTE, dims, chunk, 1);
  nc.Text(var, "long_name", "quality flag of sea water temperature");
  nc.Text(var, "standard_name", "sea_water_temperature status_flag");
  std::vector<double> values;
  std::string meanings;
  for (const QcFlag& flag : kQcFlags) {
    values.push_back(flag.value);
    meanings += (meanings.empty() ? "" : " ") + std::string(flag.meaning);
  }
  nc.Attribute(var, "flag_values", NC_BYTE, values);
  nc.Text(var, "flag_meanings", meanings);
  nc.Attribute(var, "valid_min", NC_BYTE, {values.front()});
  nc.Attribute(var, "valid_max", NC_BYTE, {values.back()});
  nc.Text(var, "quality_control_conventions", "IOC flags (rejects are 3 and 4)");
  Coordinates(nc, var, coordinates);
  return var;
}

int DefineTemperature(NetcdfFile& nc, const std::vector<int>& dims,
                      const std::vector<std::size_t>& chunk, const char* coordinates) {
  const int var = nc.DefineVariable("temperature", NC_FLOAT, dims, chunk, 1);
  nc.Text(var, "long_name", "sea water temperature");
  nc.Text(var, "standard_name", "sea_water_temperature");
  nc.Text(var, "units", "degC");
  nc.Fill(var, NC_FLOAT, kFloatFill);
  nc.Text(var, "ancillary_variables", "temperature_qc");
  Coordinates(nc, var, coordinates);
  return var;
}

int DefineSoundSpeed(NetcdfFile& nc, const std::vector<int>& dims,
                     const std::vector<std::size_t>& chunk, const char* coordinates) {
  const int var = nc.DefineVariable("sound_speed", NC_FLOAT, dims, chunk, 1);
  nc.Text(var, "long_name", "speed of sound in sea water");
  nc.Text(var, "standard_name", "speed_of_sound_in_sea_water");
  nc.Text(var, "units", "m s-1");
  nc.Fill(var, NC_FLOAT, kFloatFill);
  nc.Text(var, "comment",
          "UNESCO 1983 (Chen and Millero) from the temperature, pressure from depth at the "
          "latitude of launch (TEOS-10 p_from_z), at the salinity an EDF export's header "
          "states, else 35");
  Coordinates(nc, var, coordinates);
  return var;
}

void DefineDepthAttributes(NetcdfFile& nc, int var) {
  nc.Text(var, "long_name", "depth below the sea surface");
  nc.Text(var, "standard_name", "depth");
  nc.Text(var, "units", "m");
  nc.Text(var, "positive", "down");
  nc.Text(var, "axis", "Z");
}

// What both layouts say of themselves (ACDD-1.3).
void DescribeFile(NetcdfFile& nc, const Provenance& provenance, const char* conventions,
                  const char* cdmDataType, const std::string& dateCreated) {
  nc.Text(NC_GLOBAL, "title", "XBT temperature profiles");
  nc.Text(NC_GLOBAL, "summary",
          "Sea water temperature against depth from expendable bathythermograph (XBT) drops, "
          "with each drop's ship, position, time, probe and recorder.");
  nc.Text(NC_GLOBAL, "keywords", "XBT, expendable bathythermograph, sea water temperature");
  nc.Text(NC_GLOBAL, "Conventions", conventions);
  nc.Text(NC_GLOBAL, "featureType", "profile");
  nc.Text(NC_GLOBAL, "cdm_data_type", cdmDataType);
  nc.Text(NC_GLOBAL, "standard_name_vocabulary", "CF Standard Name Table");
  nc.Text(NC_GLOBAL, "date_created", dateCreated);
  nc.Text(NC_GLOBAL, "source", std::string("xbt netcdf (XBT toolkit ") + kVersion + ")");
  nc.Text(NC_GLOBAL, "history", dateCreated + " " + provenance.commandLine);
  nc.Text(NC_GLOBAL, "geospatial_vertical_positive", "down");
  nc.Text(NC_GLOBAL, "geospatial_vertical_units", "m");
  nc.Text(NC_GLOBAL, "geospatial_lat_units", "degrees_north");
  nc.Text(NC_GLOBAL, "geospatial_lon_units", "degrees_east");
}

// Running extremes for the coverage attributes.
struct Coverage {
  double latMin = INFINITY, latMax = -INFINITY, lonMin = INFINITY, lonMax = -INFINITY;
  double depthMin = INFINITY, depthMax = -INFINITY, timeMin = INFINITY, timeMax = -INFINITY;

  static void Widen(double value, double& low, double& high) {
    if (std::isnan(value)) return;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  void Add(XbtReport& report, const std::optional<double>& launch, const Levels& levels) {
    Widen(ColumnValue(report.latitude), latMin, latMax);
    Widen(ColumnValue(report.longitude), lonMin, lonMax);
    if (launch) Widen(*launch, timeMin, timeMax);
    for (double depth : levels.depth) Widen(depth, depthMin, depthMax);
  }
  void Write(NetcdfFile& nc) const {
    const auto pair = [&](const char* low, const char* high, double a, double b) {
      if (a > b) return;  // nothing seen
      nc.Attribute(NC_GLOBAL, low, NC_DOUBLE, {a});
      nc.Attribute(NC_GLOBAL, high, NC_DOUBLE, {b});
    };
    pair("geospatial_lat_min", "geospatial_lat_max", latMin, latMax);
    pair("geospatial_lon_min", "geospatial_lon_max", lonMin, lonMax);
    pair("geospatial_vertical_min", "geospatial_vertical_max", depthMin, depthMax);
    if (timeMin <= timeMax) {
      nc.Text(NC_GLOBAL, "time_coverage_start", IsoTime(timeMin));
      nc.Text(NC_GLOBAL, "time_coverage_end", IsoTime(timeMax));
    }
  }
};

std::vector<float> AsFloats(const std::vector<double>& values) {
  std::vector<float> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    out[i] = std::isnan(values[i]) ? kFloatFill : static_cast<float>(values[i]);
  return out;
}

}  // namespace

std::span<const ElementColumn> ElementColumns() { return kElementColumns; }

std::optional<double> LaunchSeconds(const XbtReport& report, std::optional<int> second) {
  const CalendarTime t = report.GetDateTime();
  if (t.tm_year < 0 || t.tm_mon < 0 || t.tm_mday < 1 || t.tm_hour < 0 || t.tm_min < 0)
    return std::nullopt;
  CalendarTime parts = t;
  parts.tm_sec = 0;
  const std::time_t seconds = timegm(&parts);
  // A date the calendar does not have (30 February) names no real time.
  if (parts.tm_mday != t.tm_mday || parts.tm_mon != t.tm_mon || parts.tm_hour != t.tm_hour ||
      parts.tm_min != t.tm_min)
    return std::nullopt;
  const int extra = second && *second >= 0 && *second <= 60 ? *second : 0;
  return static_cast<double>(seconds) + extra;
}

std::string ProfileId(const XbtReport& report) {
  if (!report.uniqueTag.IsSet()) return {};
  return Printf("%08X", static_cast<unsigned>(static_cast<std::uint32_t>(report.uniqueTag.GetRaw())));
}

Levels LevelsOf(const XbtReport& report) {
  const ProfileView view = ProfileOf(report);
  Levels levels;
  const auto value = [](const std::optional<long long>& hundredths) {
    return hundredths ? static_cast<double>(*hundredths) / 100.0 : kNaN;
  };
  levels.depth.reserve(view.depthCm.size());
  levels.temperature.reserve(view.depthCm.size());
  for (std::size_t i = 0; i < view.depthCm.size(); ++i) {
    levels.depth.push_back(value(view.depthCm[i]));
    levels.temperature.push_back(value(view.temperatureCentidegrees[i]));
  }
  levels.flags = TemperatureFlags(report, levels, false);
  return levels;
}

std::vector<double> SoundSpeeds(const XbtReport& report, const Levels& levels, double salinity) {
  std::vector<double> speeds(levels.depth.size(), kNaN);
  const double latitude = report.GetLatitude();
  if (latitude == kMissingValue) return speeds;
  for (std::size_t i = 0; i < speeds.size() && i < levels.temperature.size(); ++i)
    if (std::isfinite(levels.depth[i]) && std::isfinite(levels.temperature[i]))
      speeds[i] = seawater::SoundSpeedAtDepth(seawater::SoundSpeedEquation::kUnesco, salinity,
                                              levels.temperature[i], levels.depth[i], latitude);
  return speeds;
}

std::vector<signed char> TemperatureFlags(const XbtReport& report, const Levels& levels,
                                          bool checked) {
  if (!checked) return std::vector<signed char>(levels.depth.size(), kNoQcPerformed);
  const qc::Result result = qc::CheckLevels(report, levels.depth, levels.temperature);
  return std::vector<signed char>(result.flag.begin(), result.flag.end());
}

std::string NceiFileName(const XbtReport& report) {
  std::string sign;
  for (char c : report.GetCallSign())
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
      sign += c;
  if (sign.empty()) sign = "UNKNOWN";
  const CalendarTime t = report.GetDateTime();
  return "XBT_" + sign + "_" +
         Printf("%04d%02d%02dT%02d%02d00Z", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min) +
         ".nc";
}

// ---- a cruise: contiguous ragged array -------------------------------------
//
// netcdf cruise {
// dimensions:
//   profile = UNLIMITED ; obs = UNLIMITED ;
//   id_strlen = 8 ; call_sign_strlen = 9 ; ship_name_strlen = 30 ; instrument_strlen = 64 ;
// variables:
//   int rowSize(profile) ;            sample_dimension = "obs"
//   char profile_id(profile, id_strlen) ;  cf_role = "profile_id"
//   double time(profile) ;            seconds since 1970-01-01 00:00:00 UTC
//   double lat(profile) ; double lon(profile) ;
//   char call_sign(profile, call_sign_strlen) ; char ship_name(profile, ship_name_strlen) ;
//   char instrument_name(profile, instrument_strlen) ;
//   double fall_rate_a(profile) ; double fall_rate_b(profile) ;
//   int|double <each element column>(profile) ;   coordinates = "time lat lon"
//   float depth(obs) ;                m, positive down
//   float temperature(obs) ;          degC, coordinates = "time lat lon depth"
//   byte temperature_qc(obs) ;        flag_values, flag_meanings
//   float sound_speed(obs) ;          m s-1, with --sound-speed
// // global attributes: ACDD-1.3 and CF-1.8, featureType = "profile"
// }

struct CruiseWriter::State {
  NetcdfFile nc;
  std::string path;
  std::string dateCreated;
  ProfileVariables profile{};
  int rowSize = -1, depth = -1, temperature = -1, flags = -1, soundSpeed = -1;
  ProfileBlock block;
  std::size_t profilesWritten = 0;
  std::vector<float> depths, temperatures, speeds;
  std::vector<signed char> levelFlags;
  std::size_t levelsWritten = 0;
  Coverage coverage;

  bool FlushLevels() {
    const std::size_t n = depths.size();
    if (n == 0) return nc.ok();
    nc.Put(depth, {levelsWritten}, {n}, depths.data());
    nc.Put(temperature, {levelsWritten}, {n}, temperatures.data());
    nc.Put(flags, {levelsWritten}, {n}, levelFlags.data());
    if (soundSpeed != -1) nc.Put(soundSpeed, {levelsWritten}, {n}, speeds.data());
    levelsWritten += n;
    depths.clear();
    temperatures.clear();
    levelFlags.clear();
    speeds.clear();
    return nc.ok();
  }
  bool FlushProfiles() {
    const std::size_t n = block.size();
    if (n == 0) return nc.ok();
    PutProfileBlock(nc, profile, block, profilesWritten);
    nc.Put(rowSize, {profilesWritten}, {n}, block.rowSize.data());
    profilesWritten += n;
    block.Clear();
    return nc.ok();
  }
};

CruiseWriter::CruiseWriter() : state_(new State) {}
CruiseWriter::~CruiseWriter() { delete state_; }
std::size_t CruiseWriter::ProfileCount() const {
  return state_->profilesWritten + state_->block.size();
}

bool CruiseWriter::Open(const std::string& path, const Provenance& provenance,
                        std::string& reason, bool soundSpeed) {
  State& s = *state_;
  NetcdfFile& nc = s.nc;
  s.path = path;
  s.dateCreated = provenance.dateCreated.empty() ? NowIso() : provenance.dateCreated;
  if (nc.Create(path)) {
    const int profile = nc.DefineDimension("profile", NC_UNLIMITED);
    const int obs = nc.DefineDimension("obs", NC_UNLIMITED);
    s.rowSize = nc.DefineVariable("rowSize", NC_INT, {profile}, {kProfileBlock});
    nc.Text(s.rowSize, "long_name", "number of levels in this profile");
    nc.Text(s.rowSize, "sample_dimension", "obs");
    s.profile = DefineProfileColumns(nc, profile, kProfileBlock);
    s.depth = nc.DefineVariable("depth", NC_FLOAT, {obs}, {kLevelBlock}, 1);
    DefineDepthAttributes(nc, s.depth);
    nc.Fill(s.depth, NC_FLOAT, kFloatFill);
    s.temperature = DefineTemperature(nc, {obs}, {kLevelBlock}, "time lat lon depth");
    s.flags = DefineFlags(nc, {obs}, {kLevelBlock}, "time lat lon depth");
    if (soundSpeed) s.soundSpeed = DefineSoundSpeed(nc, {obs}, {kLevelBlock}, "time lat lon depth");
    DescribeFile(nc, provenance, "CF-1.8, ACDD-1.3", "Profile", s.dateCreated);
    nc.Text(NC_GLOBAL, "comment", "Contiguous ragged array representation of profiles, H.3.4");
    nc.EndDefine();
  }
  if (!nc.ok()) reason = nc.error();
  return nc.ok();
}

bool CruiseWriter::Add(XbtReport& report, const Levels& levels, std::string& reason,
                       std::optional<int> launchSecond) {
  State& s = *state_;
  const std::optional<double> launch = LaunchSeconds(report, launchSecond);
  s.block.Add(report, launch);
  s.block.rowSize.push_back(static_cast<int>(levels.depth.size()));
  s.coverage.Add(report, launch, levels);
  for (std::size_t i = 0; i < levels.depth.size(); ++i) {
    s.depths.push_back(std::isnan(levels.depth[i]) ? kFloatFill
                                                   : static_cast<float>(levels.depth[i]));
    s.temperatures.push_back(std::isnan(levels.temperature[i])
                                 ? kFloatFill
                                 : static_cast<float>(levels.temperature[i]));
    s.levelFlags.push_back(i < levels.flags.size() ? levels.flags[i] : kNoQcPerformed);
    if (s.soundSpeed != -1)
      s.speeds.push_back(i < levels.soundSpeed.size() && !std::isnan(levels.soundSpeed[i])
                             ? static_cast<float>(levels.soundSpeed[i])
                             : kFloatFill);
    if (s.depths.size() == kLevelBlock) s.FlushLevels();
  }
  if (s.block.size() == kProfileBlock) s.FlushProfiles();
  if (!s.nc.ok()) reason = s.nc.error();
  return s.nc.ok();
}

bool CruiseWriter::Finish(std::string& reason) {
  State& s = *state_;
  s.FlushLevels();
  s.FlushProfiles();
  s.nc.Redefine();
  s.coverage.Write(s.nc);
  s.nc.EndDefine();
  if (!s.nc.Close()) {
    reason = s.nc.error();
    return false;
  }
  return true;
}

// ---- one drop: the NCEI orthogonal profile template v2.0 -------------------
//
// netcdf XBT_<call sign>_<time> {
// dimensions:
//   profile = 1 ; z = <levels> ; id_strlen = 8 ; (text lengths as above)
// variables:
//   char profile_id(profile, id_strlen) ;  cf_role = "profile_id"
//   double time(profile) ; double lat(profile) ; double lon(profile) ;
//   (the per-drop columns of the cruise, over profile)
//   float z(z) ;                      m, positive down, axis Z
//   float temperature(profile, z) ;   coordinates = "time lat lon z", grid_mapping = "crs"
//   byte temperature_qc(profile, z) ;
//   float sound_speed(profile, z) ;   m s-1, with --sound-speed
//   int crs ;                         grid_mapping_name = "latitude_longitude", EPSG:4326
// // global attributes: ncei_template_version =
// //   "NCEI_NetCDF_Profile_Orthogonal_Template_v2.0", featureType = "profile",
// //   cdm_data_type = "Station", Conventions = "CF-1.6, ACDD-1.3", ACDD-1.3
// }

bool WriteNceiProfile(const std::string& path, XbtReport& report, const Levels& levels,
                      const Provenance& provenance, std::string& reason,
                      std::optional<int> launchSecond) {
  const std::size_t n = levels.depth.size();
  if (n == 0) {
    reason = "no levels to archive";
    return false;
  }
  if (std::any_of(levels.depth.begin(), levels.depth.end(), [](double d) { return std::isnan(d); })) {
    reason = "levels without depth (no usable fall rate): the orthogonal template needs them";
    return false;
  }
  NetcdfFile nc;
  const std::string dateCreated =
      provenance.dateCreated.empty() ? NowIso() : provenance.dateCreated;
  if (nc.Create(path)) {
    const int profile = nc.DefineDimension("profile", 1);
    const int z = nc.DefineDimension("z", n);
    const ProfileVariables v = DefineProfileColumns(nc, profile, 1);
    const int depth = nc.DefineVariable("z", NC_FLOAT, {z});
    DefineDepthAttributes(nc, depth);
    const int temperature = DefineTemperature(nc, {profile, z}, {}, "time lat lon z");
    nc.Text(temperature, "grid_mapping", "crs");
    const int flags = DefineFlags(nc, {profile, z}, {}, "time lat lon z");
    const int speed = levels.soundSpeed.empty()
                          ? -1
                          : DefineSoundSpeed(nc, {profile, z}, {}, "time lat lon z");
    if (speed != -1) nc.Text(speed, "grid_mapping", "crs");
    const int crs = nc.DefineVariable("crs", NC_INT, {});
    nc.Text(crs, "grid_mapping_name", "latitude_longitude");
    nc.Text(crs, "epsg_code", "EPSG:4326");
    nc.Attribute(crs, "semi_major_axis", NC_DOUBLE, {6378137.0});
    nc.Attribute(crs, "inverse_flattening", NC_DOUBLE, {298.257223563});
    DescribeFile(nc, provenance, "CF-1.6, ACDD-1.3", "Station", dateCreated);
    nc.Text(NC_GLOBAL, "ncei_template_version", "NCEI_NetCDF_Profile_Orthogonal_Template_v2.0");
    const std::optional<double> launch = LaunchSeconds(report, launchSecond);
    Coverage coverage;
    coverage.Add(report, launch, levels);
    coverage.Write(nc);
    nc.EndDefine();
    ProfileBlock block;
    block.Add(report, launch);
    PutProfileBlock(nc, v, block, 0);
    nc.Put(depth, {0}, {n}, AsFloats(levels.depth).data());
    nc.Put(temperature, {0, 0}, {1, n}, AsFloats(levels.temperature).data());
    std::vector<signed char> flagValues = levels.flags;
    flagValues.resize(n, kNoQcPerformed);
    nc.Put(flags, {0, 0}, {1, n}, flagValues.data());
    if (speed != -1) {
      std::vector<double> speeds = levels.soundSpeed;
      speeds.resize(n, kNaN);
      nc.Put(speed, {0, 0}, {1, n}, AsFloats(speeds).data());
    }
    const int zero = 0;
    nc.Put(crs, {}, {}, &zero);
  }
  if (!nc.Close()) {
    reason = nc.error();
    return false;
  }
  return true;
}

}  // namespace xbt::netcdf
