/*
 * Writes XBT casts as netCDF in two layouts: a cruise file, where the levels of many profiles
 * follow one another along one dimension, and an archive file of a single profile. Both go through
 * Writer, which for a cast chooses the flags of temperature_qc, defines what the file still lacks,
 * gathers the values in memory and flushes them in blocks. Columns gathered side by side must keep
 * equal lengths, so one added late is padded with fill first. The file handle keeps its first
 * error, so runs of calls are judged at their end. A cruise needs Open, then Add for its casts,
 * then Finish.
 */
#include "formats/netcdf/netcdf_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <tuple>

#include "cast/report_cast.h"
#include "corrections/correction_state.h"
#include "qc/quality_control.h"
#include "seawater/profile_speed.h"
#include "xbt/version.h"

namespace xbt::netcdf {

namespace {

// Absent numbers are NaN in memory and become a fill value only on their way into the file,
// through OrFill, FloatOrFill or the fill chosen for an integer column.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// These are the library's own default fills, so rows padded in memory and rows the library fills
// because nothing was written read alike.
constexpr float kFloatFill = NC_FILL_FLOAT;
constexpr double kDoubleFill = NC_FILL_DOUBLE;
constexpr int kIntFill = NC_FILL_INT;
constexpr signed char kByteFill = NC_FILL_BYTE;

// Text lengths of the character columns.
constexpr std::size_t kIdLength = 8;
// These lengths are the widths of the rows in memory and of the text dimensions in the file. A
// text that fills its row has no closing NUL.
constexpr std::size_t kCallSignLength = 9;
constexpr std::size_t kShipNameLength = 30;
constexpr std::size_t kInstrumentNameLength = 64;
constexpr std::size_t kEquationLength = 16;
constexpr std::size_t kCorrectionsLength = 64;
constexpr std::size_t kBasisLength = 192;

// Drops and levels gathered before a block is written; they bound the memory
// of a cruise, and they are the chunk lengths of the two dimensions.
constexpr std::size_t kProfileBlock = 1024;
// 65536 levels. A cast is not split between blocks: the buffer goes out after the cast that
// reaches this count, so a block can be longer.
constexpr std::size_t kLevelBlock = 1 << 16;

// Stores `value` only when it is a whole number the field can hold; otherwise the field is left
// untouched and the result is false. The test is written !(value >= 0) so that NaN fails along
// with the negatives: 52 is stored, 52.5 and NaN are not.
template <typename T>
bool SetWhole(T& field, double value) {
  if (!(value >= 0) || value != std::floor(value) ||
      value > static_cast<double>(std::numeric_limits<T>::max()))
    return false;
  field = static_cast<T>(value);
  return true;
}

// The macros expand to lambdas without captures, which is what lets the tables below be constexpr.
#define XBT_ELEMENT_OF(member) [](XbtReport& r) -> Descriptor& { return r.member; }
// A negative field means unset and is read as NaN, so the column gets its fill. The setter goes
// through SetWhole and can refuse a value.
#define XBT_CODE(field)                                                                      \
  [](const CastMetadata& m) { return m.field < 0 ? kNaN : static_cast<double>(m.field); }, \
      [](CastMetadata& m, double v) { return SetWhole(m.field, v); }
// The comma expression assigns and then yields true: a measured number is taken as given, NaN
// included.
#define XBT_NUMBER(field) \
  [](const CastMetadata& m) { return m.field; }, [](CastMetadata& m, double v) { return (m.field = v), true; }

// name, element, whether its raw value is the number, long_name, units, standard_name, the cast's field
constexpr ElementColumn kElementColumns[] = {
    {"imo_number",            XBT_ELEMENT_OF(imoNumber),           true,  "IMO number of the ship",                                              nullptr,  nullptr,                             XBT_CODE(imoNumber)},
    {"instrument_type",       XBT_ELEMENT_OF(instrumentType),      false, "instrument type (WMO code table 1770)",                               nullptr,  nullptr,                             XBT_CODE(probeCode)},
    {"recorder_type",         XBT_ELEMENT_OF(recorderType),        false, "recorder type (WMO code table 4770)",                                 nullptr,  nullptr,                             XBT_CODE(recorderCode)},
    {"type_of_data",          XBT_ELEMENT_OF(typeOfData),          false, "type of data (1 samples, 2 every second metre, 3 inflection points)", nullptr,  nullptr,                             XBT_CODE(typeOfData)},
    {"data_quality",          XBT_ELEMENT_OF(dataQuality),         false, "data quality information",                                            nullptr,  nullptr,                             XBT_CODE(dataQuality)},
    {"inmarsat_sub_category", XBT_ELEMENT_OF(inmarsatSubCategory), false, "Inmarsat report sub-category",                                        nullptr,  nullptr,                             XBT_CODE(inmarsatSubCategory)},
    {"report_sub_category",   XBT_ELEMENT_OF(reportSubCategory),   false, "report sub-category (2 carries the ship's heading and speed)",        nullptr,  nullptr,                             XBT_CODE(reportSubCategory)},
    {"software_version",      XBT_ELEMENT_OF(softwareVersion),     false, "recording software version",                                          nullptr,  nullptr,                             XBT_CODE(softwareVersion)},
    {"probe_serial_number",   XBT_ELEMENT_OF(probeSerialNumber),   false, "probe serial number",                                                 nullptr,  nullptr,                             XBT_CODE(probeSerial)},
    {"wind_instrument_type",  XBT_ELEMENT_OF(windInstrumentType),  false, "type of instrument for wind measurement",                             nullptr,  nullptr,                             XBT_CODE(windInstrument)},
    {"wind_direction",        XBT_ELEMENT_OF(windDirection),       false, "wind direction",                                                      "degree", "wind_from_direction",               XBT_NUMBER(windDirection)},
    {"wind_speed",            XBT_ELEMENT_OF(windSpeed),           false, "wind speed",                                                          "m s-1",  "wind_speed",                        XBT_NUMBER(windSpeed)},
    {"air_temperature",       XBT_ELEMENT_OF(dryBulbTemperature),  false, "dry-bulb temperature",                                                "K",      "air_temperature",                   XBT_NUMBER(airTemperature)},
    {"current_method",        XBT_ELEMENT_OF(currentMethod),       false, "method of current measurement",                                       nullptr,  nullptr,                             XBT_CODE(currentMethod)},
    {"current_direction",     XBT_ELEMENT_OF(currentDirection),    false, "direction of current",                                                "degree", "direction_of_sea_water_velocity",   XBT_NUMBER(currentDirection)},
    {"current_speed",         XBT_ELEMENT_OF(currentSpeed),        false, "speed of current",                                                    "m s-1",  "sea_water_speed",                   XBT_NUMBER(currentSpeed)},
    {"ship_heading",          XBT_ELEMENT_OF(shipHeading),         false, "direction the ship is heading",                                       "degree", "platform_course",                   XBT_NUMBER(shipHeading)},
    {"ship_speed",            XBT_ELEMENT_OF(shipSpeed),           false, "speed of the ship",                                                   "m s-1",  "platform_speed_wrt_ground",         XBT_NUMBER(shipSpeed)},
    {"total_water_depth",     XBT_ELEMENT_OF(totalWaterDepth),     false, "total water depth",                                                   "m",      "sea_floor_depth_below_sea_surface", XBT_NUMBER(waterDepth)},
};

#undef XBT_ELEMENT_OF
#undef XBT_CODE
#undef XBT_NUMBER

// An unknown name also returns kIode, so the result means nothing until `known` has been tested.
FlagScheme SchemeNamed(const std::string& name, bool& known) {
  known = true;
  for (FlagScheme scheme : {FlagScheme::kIode, FlagScheme::kGtspp, FlagScheme::kWod,
                            FlagScheme::kIquod, FlagScheme::kMqnc, FlagScheme::kOriginator})
    if (name == FlagSchemeName(scheme)) return scheme;
  known = false;
  return FlagScheme::kIode;
}

// A metadata column has a pair of functions for text and a pair for numbers. This fills the first
// pair and leaves the second null; isText tells callers which pair they may call.
#define XBT_TEXT(field) \
  [](const CastMetadata& m) { return m.field; }, [](CastMetadata& m, const std::string& v) { m.field = v; }, nullptr, nullptr
// The counterpart of XBT_TEXT, with the text pair null. A negative field reads as NaN, which
// Ensure takes as not given, so it does not cause the column to be created.
#define XBT_WHOLE(field)                                                                       \
  nullptr, nullptr,                                                                            \
      [](const CastMetadata& m) { return m.field < 0 ? kNaN : static_cast<double>(m.field); }, \
      [](CastMetadata& m, double v) { return SetWhole(m.field, v); }

// name, long_name, a text (else a whole number), the cast's field
constexpr MetadataColumn kMetadataColumns[] = {
    {"line",                "SOOP line of the ship",                                true,  XBT_TEXT(line)},
    {"cruise",              "the originator's cruise",                              true,  XBT_TEXT(cruise)},
    {"country",             "country code (WOD, NODC)",                             true,  XBT_TEXT(country)},
    {"source_id",           "the source's own identifier of the profile",           true,
     [](const CastMetadata& m) {
       // The 8 is kIdLength. An id of seven characters on a cast without a tag fits profile_id
       // whole, so nothing is returned; with a tag, profile_id holds the tag and the id would be
       // lost without this column.
       return !m.id.empty() && (m.uniqueTag || m.id.size() > 8) ? m.id : std::string();
     },
     [](CastMetadata& m, const std::string& v) { m.id = v; }, nullptr, nullptr},
    {"wod_unique_cast",     "WOD unique cast number",                               false,  XBT_WHOLE(wodUniqueCast)},
    {"wod_probe_type",      "WOD probe type (secondary header 29: 2 XBT)",           false,  XBT_WHOLE(wodProbeType)},
    {"launcher_type",       "XBT launcher type (BUFR 0 22 120)",                    false,  XBT_WHOLE(launcherType)},
    {"digitization",        "indicator for digitization (BUFR 0 02 032)",           false,  XBT_WHOLE(digitization)},
    {"profile_flag",        "the source's flag of the whole profile, on profile_flag_scheme", false, XBT_WHOLE(profileFlag)},
    {"profile_flag_scheme", "scheme of profile_flag (iode, gtspp, wod, iquod, mqnc)", true,
     [](const CastMetadata& m) {
       // The scheme is given only together with a flag, so a cast without a profile flag does not
       // bring the column into the file.
       return m.profileFlag >= 0 ? std::string(FlagSchemeName(m.profileFlagScheme)) : std::string();
     },
     [](CastMetadata& m, const std::string& v) {
       // A name that is not known leaves the scheme the cast already has.
       bool known = false;
       const FlagScheme scheme = SchemeNamed(v, known);
       if (known) m.profileFlagScheme = scheme;
     },
     nullptr, nullptr},
};

#undef XBT_TEXT
#undef XBT_WHOLE

// ---- flag schemes -------------------------------------------------------------
//
// The values and meanings written as flag_values and flag_meanings for each
// scheme a cast's flags may be on (depth flags of WOD and IQuOD have a
// scale of their own). MQNC's ProfQP and DepresQ characters are on the IOC
// scale, as IMOS reads them.

struct FlagMeaning {
  // A meaning must not contain a space: the meanings are joined with spaces into flag_meanings,
  // where each is paired with its value by position.
  std::uint8_t value;
  const char* meaning;
};
// value, meaning
constexpr FlagMeaning kIodeFlags[] = {
    {0, "no_qc_performed"},   {1, "good_data"},      {2, "probably_good_data"},
    {3, "bad_data_that_are_potentially_correctable"}, {4, "bad_data"},
    {5, "value_changed"},     {8, "interpolated_value"}, {9, "missing_value"},
};
// BUFR 0 33 050, the global GTSPP quality flag.
constexpr FlagMeaning kGtsppFlags[] = {
    {0, "unqualified"},    {1, "correct_value"},      {2, "probably_good"},
    {3, "probably_bad"},   {4, "bad_value"},          {5, "value_modified"},
    {8, "interpolated_value"}, {9, "good_for_operational_use"}, {15, "missing_value"},
};
// WOD quality flags (wodreadme, Table 12): depth flags, then observed levels.
constexpr FlagMeaning kWodDepthFlags[] = {
    {0, "accepted_value"}, {1, "duplicate_or_inversion_in_recorded_depth"}, {2, "density_inversion"},
};
// Used for the variables other than depth. The same number means different things on the two
// scales: 1 is a range outlier here and a duplicate or inversion on a depth.
constexpr FlagMeaning kWodLevelFlags[] = {
    {0, "accepted_value"},
    {1, "range_outlier"},
    {2, "failed_inversion_check"},
    {3, "failed_gradient_check"},
    {4, "bullseye_and_zero_gradient_check"},
    {5, "failed_gradient_and_inversion_checks"},
    {6, "failed_range_and_inversion_checks"},
    {7, "failed_range_and_gradient_checks"},
    {8, "failed_range_and_questionable_data_checks"},
    {9, "failed_range_and_combined_gradient_and_inversion_checks"},
};
// IQuOD flags, as IQuOD's own files give them.
constexpr FlagMeaning kIquodDepthFlags[] = {
    {0, "accepted"}, {1, "duplicate_or_inversion"}, {2, "density_inversion"},
};
constexpr FlagMeaning kIquodLevelFlags[] = {
    {0, "accepted"},          {1, "range_out"},         {2, "inversion"},
    {3, "gradient"},          {4, "anomaly"},           {5, "gradient+inversion"},
    {6, "range+inversion"},   {7, "range+gradient"},    {8, "range+anomaly"},
    {9, "range+inversion+gradient"},
};

// An originator's own flags: their meanings are the set's a source names
// (WOD secondary header 96), not known here.
constexpr FlagMeaning kOriginatorFlags[] = {
    {0, "originator_code_0"}, {1, "originator_code_1"}, {2, "originator_code_2"},
    {3, "originator_code_3"}, {4, "originator_code_4"}, {5, "originator_code_5"},
    {6, "originator_code_6"}, {7, "originator_code_7"}, {8, "originator_code_8"},
    {9, "originator_code_9"},
};

// `depth` matters only for the two schemes with a separate depth scale. In those lines one branch
// is converted to a span by hand, since arrays of different lengths share no common type. The
// spans point at constants, so a caller may keep them.
std::span<const FlagMeaning> MeaningsOf(FlagScheme scheme, bool depth) {
  switch (scheme) {
    case FlagScheme::kGtspp: return kGtsppFlags;
    case FlagScheme::kWod: return depth ? std::span<const FlagMeaning>(kWodDepthFlags) : kWodLevelFlags;
    case FlagScheme::kIquod: return depth ? std::span<const FlagMeaning>(kIquodDepthFlags) : kIquodLevelFlags;
    case FlagScheme::kOriginator: return kOriginatorFlags;
    case FlagScheme::kIode:
    case FlagScheme::kMqnc: break;
  }
  return kIodeFlags;
}

// The switch has no default, so a compiler can warn when a scheme is added and not named here; the
// return after it serves values outside the enumeration.
const char* SchemeWords(FlagScheme scheme) {
  switch (scheme) {
    case FlagScheme::kIode: return "IOC flags";
    case FlagScheme::kGtspp: return "GTSPP quality flags (BUFR 0 33 050)";
    case FlagScheme::kWod: return "WOD quality flags";
    case FlagScheme::kIquod: return "IQuOD quality flags";
    case FlagScheme::kMqnc: return "CSIRO MQUEST quality codes, on the IOC scale";
    case FlagScheme::kOriginator: return "the data originator's own flags (WOD secondary header 96 names their set)";
  }
  return "IOC flags";
}

// Flags that go into temperature_qc: on the IOC scale.
bool OnIocScale(FlagScheme scheme) { return scheme == FlagScheme::kIode || scheme == FlagScheme::kMqnc; }

// An element counts as missing in two ways: it was not set, or its raw value is -1.
bool IsMissingNumber(const Descriptor& element) { return !element.IsSet() || element.GetRaw() == -1; }

// (raw + reference) / 10^scale, or the raw value of an element without scale.
double ColumnValue(Descriptor& element, bool identifier = false) {
  // The reference is added before the scale divides: raw 12345 with reference -9000 and scale 2
  // gives 3345 / 100 = 33.45. An identifier skips both steps, because its raw value is already the
  // number.
  if (IsMissingNumber(element)) return kNaN;
  if (identifier) return static_cast<double>(element.GetRaw());
  const double value = static_cast<double>(element.GetRaw()) + element.GetReference();
  return element.GetScale() > 0 ? value / std::pow(10.0, element.GetScale()) : value;
}

// The variable's definition and the block's fill values both ask this function, which keeps the
// type in the file and the fill gathered for it in agreement. An identifier is an integer whatever
// its scale.
nc_type ColumnType(const ElementColumn& column, Descriptor& element) {
  return element.GetScale() > 0 && !column.identifier ? NC_DOUBLE : NC_INT;
}

// The result is cut at 127 characters. The values must match the conversions in `format`, since
// nothing here checks them.
std::string Printf(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// floor rather than a plain cast matters before 1970: -0.5 becomes 1969-12-31T23:59:59Z, where
// truncation would move it forward to 00:00:00. The fraction of a second is dropped.
std::string IsoTime(double seconds) {
  const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string NowIso() { return IsoTime(static_cast<double>(std::time(nullptr))); }

// `text` cut or padded with NULs to `length` characters.
void PutText(std::vector<char>& column, const std::string& text, std::size_t length) {
  // Exactly `length` characters are added whatever the text, so the row of drop i starts at i *
  // length. "ABCD" at length 9 adds four characters and five NULs. The cut counts bytes, not
  // characters of a wider encoding.
  const std::size_t n = std::min(text.size(), length);
  column.insert(column.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  column.insert(column.end(), length - n, '\0');
}

// Writing the fill rather than NaN lets a reader find missing values through _FillValue alone.
double OrFill(double value) { return std::isnan(value) ? kDoubleFill : value; }

float FloatOrFill(double value) { return std::isnan(value) ? kFloatFill : static_cast<float>(value); }

// A variable name of letters, digits and '_' from any text.
std::string Sanitized(const std::string& text) {
  // "pH 25C" becomes "ph_25c". The text is taken byte by byte, so one accented letter in UTF-8
  // becomes two underscores, and different texts may end as the same name.
  std::string name;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') name += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') name += c;
    else name += '_';
  }
  return name.empty() ? std::string("values") : name;
}

// The CF standard name of a variable a cast's flags may be of.
const char* StandardNameOf(const std::string& variable) {
  // A null result means that no standard_name is written for the variable's flags.
  if (variable == "temperature") return "sea_water_temperature";
  if (variable == "depth") return "depth";
  if (variable == "salinity") return "sea_water_practical_salinity";
  return nullptr;
}

// Variable ids of the per-drop columns.
struct ProfileVariables {
  // elements[c] is the variable of kElementColumns[c]; the same index also finds its values in
  // ProfileBlock.
  int profileId, time, lat, lon, callSign, shipName, instrumentName, fallRateA, fallRateB;
  std::array<int, std::size(kElementColumns)> elements;
};

// The per-drop values of a block of drops, one vector per column.
struct ProfileBlock {
  // Text columns are flat runs of fixed-width rows; the others hold one value per drop. Either Add
  // appends one row to every column except rowSize, which Writer::Add appends right after it.
  std::vector<char> profileId, callSign, shipName, instrumentName;
  std::vector<double> time, lat, lon, fallRateA, fallRateB;
  std::array<std::vector<double>, std::size(kElementColumns)> elements;
  std::vector<int> rowSize;

  // `time` speaks for all columns, since both forms of Add push exactly one launch time, a fill if
  // need be.
  std::size_t size() const { return time.size(); }
  void Clear() {
    // clear() keeps the capacity, so the next block fills memory already allocated.
    for (auto* text : {&profileId, &callSign, &shipName, &instrumentName}) text->clear();
    for (auto* number : {&time, &lat, &lon, &fallRateA, &fallRateB}) number->clear();
    for (auto& column : elements) column.clear();
    rowSize.clear();
  }

  // A drop of our own recorder, its elements as the report holds them and
  // the launch time to the second `second` gives.
  void Add(XbtReport& report, std::optional<int> second) {
    PutText(profileId, ProfileId(report), kIdLength);
    PutText(callSign, report.GetCallSign(), kCallSignLength);
    PutText(shipName, TextOf(report.shipName), kShipNameLength);
    const std::optional<double> launch = LaunchSeconds(report, second);
    time.push_back(launch ? *launch : kDoubleFill);
    lat.push_back(OrFill(ColumnValue(report.latitude)));
    lon.push_back(OrFill(ColumnValue(report.longitude)));
    // A code of -1 marks a type the table does not have. The two coefficients are written only as
    // a pair: if either is -1 both become fill, since one alone gives no depth.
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
      // The fill must be the one of the variable's type, as integer columns also travel as doubles
      // until they are written. The integer fill is small enough for a double to hold exactly.
      elements[c].push_back(std::isnan(value)
                                ? (ColumnType(column, element) == NC_INT ? kIntFill : kDoubleFill)
                                : value);
    }
  }

  // Any cast, its elements as its metadata holds them.
  void Add(const Cast& cast, std::vector<std::string>* notes) {
    // Notes are optional: with `notes` null the same cuts and roundings are made, only without
    // being told.
    const CastMetadata& m = cast.meta;
    const std::string id = ProfileId(cast);
    if (id.size() > kIdLength && notes != nullptr)
      notes->push_back("profile id \"" + id + "\" cut to " + std::to_string(kIdLength) +
                       " characters");
    PutText(profileId, id, kIdLength);
    PutText(callSign, m.callSign, kCallSignLength);
    PutText(shipName, m.shipName, kShipNameLength);
    for (const auto& [name, text, length] :
         {std::tuple{"call sign", &m.callSign, kCallSignLength}, {"ship name", &m.shipName, kShipNameLength}})
      if (text->size() > length && notes != nullptr)
        notes->push_back(std::string(name) + " \"" + *text + "\" cut to " + std::to_string(length) +
                         " characters");
    const std::optional<double> launch = EpochSeconds(m.time);
    time.push_back(launch ? *launch : kDoubleFill);
    lat.push_back(OrFill(m.latitude));
    lon.push_back(OrFill(m.longitude));
    PutText(instrumentName, m.probeName, kInstrumentNameLength);
    fallRateA.push_back(OrFill(m.fallRateA));
    // The table's unit, mm s-2, back to the decimal it was given in.
    fallRateB.push_back(std::isnan(m.fallRateB) ? kDoubleFill
                                                : std::round(m.fallRateB * 1e12) / 1e9);
    // Built on the first call and only read afterwards; column.element needs some report to point
    // into.
    static XbtReport shape;  // the elements' scales decide their types
    for (std::size_t c = 0; c < std::size(kElementColumns); ++c) {
      const ElementColumn& column = kElementColumns[c];
      const bool integer = ColumnType(column, column.element(shape)) == NC_INT;
      const double value = column.get(m);
      // NaN fails both comparisons, so an absent integer also has `fits` false. The isnan test in
      // the next condition keeps it from being noted as too large, and it ends as the column's
      // fill.
      const bool fits = !integer || (value >= -2147483647.0 && value <= 2147483647.0);
      if (!std::isnan(value) && !fits && notes != nullptr)
        notes->push_back(std::string(column.name) + " " + Printf("%.0f", value) +
                         " does not fit the file's integer");
      // Only integer columns are rounded: 12.4 there is written as 12 and noted, while in a double
      // column it goes through unchanged.
      double written = value;
      if (integer && fits && value != std::round(value)) {
        written = std::round(value);
        if (notes != nullptr)
          notes->push_back(std::string(column.name) + " " + Printf("%g", value) + " rounded to " +
                           Printf("%.0f", written) + " (the file holds whole numbers)");
      }
      elements[c].push_back(std::isnan(value) || !fits ? (integer ? kIntFill : kDoubleFill)
                                                       : written);
    }
  }
};

void Coordinates(NetcdfFile& nc, int var, const char* coordinates) {
  nc.Text(var, "coordinates", coordinates);
}

// The per-drop columns over `profile`, as the CDL of both layouts shows them.
ProfileVariables DefineProfileColumns(NetcdfFile& nc, int profile, std::size_t chunk) {
  // Each text column has a length dimension of its own, which must exist before the variable that
  // uses it.
  const int idLength = nc.DefineDimension("id_strlen", kIdLength);
  const int callSignLength = nc.DefineDimension("call_sign_strlen", kCallSignLength);
  const int shipNameLength = nc.DefineDimension("ship_name_strlen", kShipNameLength);
  const int instrumentLength = nc.DefineDimension("instrument_strlen", kInstrumentNameLength);
  ProfileVariables v{};
  // The chunk is `chunk` drops by the full text length, so one drop's text lies within a single
  // chunk.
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
  // With A 6.691 and B -2.25, ten seconds after launch gives 66.91 - 0.225 = 66.685 m. B is stored
  // in thousandths, hence the division the text states.
  nc.Text(v.fallRateB, "comment", "depth = A t + B / 1000 t^2, t seconds since launch");
  // ProfileBlock takes its types from a default report in the same way, so what is defined here
  // matches what is gathered there.
  XbtReport shape;  // the elements' scales decide their types
  for (std::size_t c = 0; c < std::size(kElementColumns); ++c) {
    const ElementColumn& column = kElementColumns[c];
    const nc_type type = ColumnType(column, column.element(shape));
    const int var = number(column.name, type, column.longName);
    // A null entry in the table means the attribute is left out, not written empty.
    if (column.standardName) nc.Text(var, "standard_name", column.standardName);
    if (column.units) nc.Text(var, "units", column.units);
    nc.Fill(var, type, type == NC_INT ? kIntFill : kDoubleFill);
    v.elements[c] = var;
  }
  // time, lat and lon are themselves the coordinates, so they get no such attribute.
  for (int var : {v.callSign, v.shipName, v.instrumentName, v.fallRateA, v.fallRateB})
    Coordinates(nc, var, "time lat lon");
  for (int var : v.elements) Coordinates(nc, var, "time lat lon");
  return v;
}

// Writes the gathered drops as rows `first` onward; after a full first block the next one starts
// at row 1024. The calls are not checked singly, because the handle ignores what follows a failure
// and ok() reports it at the end.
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

// Defines temperature_qc in the shape the caller gives, obs or (profile, z). The last argument of
// DefineVariable is the deflate level, 1 here as for temperature and sound_speed.
int DefineFlags(NetcdfFile& nc, const std::vector<int>& dims, const std::vector<std::size_t>& chunk,
                const char* coordinates) {
  const int var = nc.DefineVariable("temperature_qc", NC_BYTE, dims, chunk, 1);
  nc.Text(var, "long_name", "quality flag of sea water temperature");
  nc.Text(var, "standard_name", "sea_water_temperature status_flag");
  std::vector<double> values;
  std::string meanings;
  // Values and meanings are collected in one pass because readers pair them by position.
  for (const QcFlag& flag : kQcFlags) {
    values.push_back(flag.value);
    meanings += (meanings.empty() ? "" : " ") + std::string(flag.meaning);
  }
  nc.Attribute(var, "flag_values", NC_BYTE, values);
  nc.Text(var, "flag_meanings", meanings);
  // The limits are taken from the ends of the list, so kQcFlags must run from its lowest value to
  // its highest.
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
  // This is the list for a file with no other flags or uncertainties. WriteAncillary replaces it
  // when casts have added some.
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

// Serves both depth(obs) of a cruise and the coordinate z(z) of an archive file, so the two
// describe depth in the same words.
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
  // The layouts differ only in the conventions and the data type passed in. The creation date is
  // also passed in, so date_created and the line in `history` agree.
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

// The correction the casts went through, named as Provenance says.
void NameCorrection(NetcdfFile& nc, const Provenance& provenance, int depth, int temperature) {
  // Without a scheme nothing is written, and depth and temperature get no comment. With one, the
  // comments point to the corrections of each profile, since the scheme named for the file need
  // not have touched every cast.
  if (provenance.correctionScheme.empty()) return;
  const std::string by =
      provenance.correctionScheme +
      (provenance.correctionVersion.empty() ? "" : " (" + provenance.correctionVersion + ")");
  nc.Text(depth, "comment",
          "corrected by " + by + " where the profile's corrections say so; depth_raw holds the "
          "depth before");
  nc.Text(temperature, "comment",
          "corrected by " + by + " where the profile's corrections say so (h95 leaves the "
          "temperature as read); temperature_raw holds the temperature before");
  nc.Text(NC_GLOBAL, "xbt_correction_scheme", provenance.correctionScheme);
  if (!provenance.correctionVersion.empty())
    nc.Text(NC_GLOBAL, "xbt_correction_version", provenance.correctionVersion);
  nc.Text(NC_GLOBAL, "references", provenance.correctionReference);
}

// Running extremes for the coverage attributes.
struct Coverage {
  // Each pair starts upside down, low at infinity and high at minus infinity. The first value
  // therefore sets both ends, and a pair that has seen nothing is recognised by low being above
  // high.
  double latMin = INFINITY, latMax = -INFINITY, lonMin = INFINITY, lonMax = -INFINITY;
  double depthMin = INFINITY, depthMax = -INFINITY, timeMin = INFINITY, timeMax = -INFINITY;

  static void Widen(double value, double& low, double& high) {
    // A missing position or depth must not take part: a comparison with NaN is false whichever way
    // it is asked, so the extremes could not be relied on.
    if (std::isnan(value)) return;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  void Add(const Cast& cast) {
    Widen(cast.meta.latitude, latMin, latMax);
    Widen(cast.meta.longitude, lonMin, lonMax);
    if (const auto launch = EpochSeconds(cast.meta.time)) Widen(*launch, timeMin, timeMax);
    // Widened in registers over the column, then kept.
    double low = depthMin, high = depthMax;
    for (double depth : cast.levels.depth) Widen(depth, low, high);
    depthMin = low;
    depthMax = high;
  }
  void Write(NetcdfFile& nc) const {
    // The two ends are written together or not at all.
    const auto pair = [&](const char* low, const char* high, double a, double b) {
      if (a > b) return;  // nothing seen
      nc.Attribute(NC_GLOBAL, low, NC_DOUBLE, {a});
      nc.Attribute(NC_GLOBAL, high, NC_DOUBLE, {b});
    };
    pair("geospatial_lat_min", "geospatial_lat_max", latMin, latMax);
    pair("geospatial_lon_min", "geospatial_lon_max", lonMin, lonMax);
    pair("geospatial_vertical_min", "geospatial_vertical_max", depthMin, depthMax);
    // The same test for nothing seen, made before the conversion: IsoTime casts to time_t, which
    // is undefined for an infinite value.
    if (timeMin <= timeMax) {
      nc.Text(NC_GLOBAL, "time_coverage_start", IsoTime(timeMin));
      nc.Text(NC_GLOBAL, "time_coverage_end", IsoTime(timeMax));
    }
  }
};

std::vector<float> AsFloats(const std::vector<double>& values) {
  std::vector<float> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = FloatOrFill(values[i]);
  return out;
}

// ---- what a cast carries beyond a drop of our own ------------------------------
//
// Added to either layout the first time a cast carries it, after the
// variables above (<levels> is obs in a cruise, (profile, z) in an archive
// file; a level column of a cast that lacks it holds its fill value, a
// profile column its fill, a count 0):
//   byte temperature_qc_automatic(<levels>) ;   our automatic flags, where
//                                               temperature_qc holds a file's or an expert's
//   string temperature_qc_source(profile) ;     "<source> <scheme> <origin>"
//                                               of temperature_qc; empty: our automatic flags;
//                                               "none": the cast has no flags on the IOC scale
//   byte <variable>_qc_<scheme>_<source>(<levels>) ;  every other column of flags,
//                                               with flag_values and flag_meanings of its scheme
//   float salinity(<levels>) ;                  practical salinity
//   float depth_uncertainty(<levels>) ; float temperature_uncertainty(<levels>) ;
//   float salinity_uncertainty(<levels>) ;
//   float depth_raw(<levels>) ; float temperature_raw(<levels>) ;  before the corrections
//   float <name>(<levels>), <name>_uncertainty(<levels>) ;   a variable of the source's own
//                                               (WOD's Oxygen, pH ...), extra_variable its name
//   char depth_equation(profile, equation_strlen) ;  the fall-rate equation behind
//                                               depth_raw ("original", "hanawa-1995", ...)
//   char corrections(profile, corrections_strlen) ;  "h95-linear; ch14 (2023)"
//   char correction_basis(profile, basis_strlen) ;   where the state comes from
//   byte correction_inferred(profile) ;         1 when the state was inferred
//   int history_count(profile) ;                the entries of each cast on `history`:
//   string history_institution(history), history_software, history_software_release,
//     history_date, history_action, history_parameter, history_previous_value ;
//   float history_depth(history) ; int history_qc_flag(history) ;
//   int code_count(profile) ; string code_name(code), code_value(code) ;  coded values
//   int comment_count(profile) ; string comment_text(comment) ;
//   string line(profile), cruise(profile), country(profile) ;
//   string source_id(profile) ;                 the source's identifier where profile_id
//                                               cannot hold it (longer, or beside a tag)
//   int wod_unique_cast(profile), wod_probe_type(profile), launcher_type(profile),
//     digitization(profile), profile_flag(profile) ; string profile_flag_scheme(profile) ;
// A cast's correction state is written when it says more than its probe
// code's equation gives; without it a cast reads back with that equation.

bool StateIsTheProbes(const CastMetadata& meta) {
  // True when the state adds nothing to what the probe code implies: no corrections applied, not
  // inferred, the same equation, and a basis that is empty or the same. False makes Ensure define
  // the correction columns and Gather fill this cast's row in them.
  const CorrectionState& s = meta.correction;
  const CorrectionState probe = corrections::StateOfProbe(meta.probeCode);
  return s.applied.empty() && !s.inferred && s.equation == probe.equation &&
         (s.basis.empty() || s.basis == probe.basis);
}

// What of a cast goes where: the flags of temperature_qc and their source.
struct FlagPlan {
  // The pointers lead into the cast's own flag columns, so a plan is good only while that cast
  // lives and its flags are not changed.
  const FlagColumn* principal = nullptr;
  const FlagColumn* automatic = nullptr;  // beside a principal of a file or an expert
  std::vector<const FlagColumn*> others;
  std::string source;  // temperature_qc_source; empty for ours
};

// Shares out the cast's flag columns. The first temperature column on the IOC scale that a file or
// an expert set becomes temperature_qc, and our automatic one then goes beside it. Without such a
// column the automatic one takes temperature_qc itself and `source` stays empty.
FlagPlan PlanFlags(const Cast& cast) {
  FlagPlan plan;
  for (const FlagColumn& column : cast.levels.flags)
    if (column.variable == "temperature" && column.source != FlagSource::kAutomatic &&
        OnIocScale(column.scheme) && plan.principal == nullptr)
      plan.principal = &column;
  const FlagColumn* ours = nullptr;
  for (const FlagColumn& column : cast.levels.flags)
    if (column.variable == "temperature" && column.source == FlagSource::kAutomatic &&
        OnIocScale(column.scheme) && ours == nullptr)
      ours = &column;
  if (plan.principal == nullptr) plan.principal = ours;
  else plan.automatic = ours;
  // Columns are told apart by address, so a second column of the same kind still lands here, as do
  // flags of temperature on another scale and flags of other variables.
  for (const FlagColumn& column : cast.levels.flags)
    if (&column != plan.principal && &column != plan.automatic) plan.others.push_back(&column);
  if (plan.principal == nullptr)
    plan.source = "none";  // temperature_qc holds 0, no QC performed, for want of flags
  else if (plan.principal != ours)
    plan.source = std::string(FlagSourceName(plan.principal->source)) + " " +
                  FlagSchemeName(plan.principal->scheme) + " " + plan.principal->origin;
  return plan;
}

// A level column: a variable over the levels and the block being gathered.
struct LevelColumn {
  // `flags` decides which of the two vectors is in use; the other stays empty. Between casts every
  // column holds the same number of levels, because FlushLevels writes them all with one count.
  std::string name;
  int var = -1;
  bool flags = false;  // byte flags, else float numbers
  std::vector<float> numbers;
  std::vector<signed char> bytes;
  std::size_t size() const { return flags ? bytes.size() : numbers.size(); }
  void PadTo(std::size_t n) {
    if (flags) bytes.resize(n, kByteFill);
    else numbers.resize(n, kFloatFill);
  }
};

// A text or number per profile added for casts that carry it.
struct ProfileColumn {
  // `type` decides which of the four vectors holds the rows. `text` is one flat run of rows of
  // `length` characters; the others hold one element per profile.
  std::string name;
  int var = -1;
  nc_type type = NC_CHAR;
  std::size_t length = 0;  // text length
  std::vector<char> text;
  std::vector<std::string> strings;
  std::vector<signed char> bytes;
  std::vector<int> ints;
  int fill = 0;  // of a number column: 0 for a count
  std::size_t size() const {
    return type == NC_CHAR     ? text.size() / length
           : type == NC_STRING ? strings.size()
           : type == NC_BYTE   ? bytes.size()
                               : ints.size();
  }
  // Brings the column up to `n` rows and leaves it alone when it already has them. New rows read
  // as absent: NULs, an empty string, or the fill of the type.
  void PadTo(std::size_t n) {
    if (type == NC_CHAR) text.resize(n * length, '\0');
    else if (type == NC_STRING) strings.resize(n);
    else if (type == NC_BYTE) bytes.resize(n, kByteFill);
    else ints.resize(n, fill);
  }
  void Clear() {
    text.clear();
    strings.clear();
    bytes.clear();
    ints.clear();
  }
};

// Entries of a cast on a dimension of their own (history, coded values,
// comments), counted per profile.
struct EntryField {
  // As in ProfileColumn, the type decides which vector is used, here with one element per entry
  // rather than per profile.
  std::string name;
  int var = -1;
  nc_type type = NC_STRING;
  std::vector<std::string> strings;
  std::vector<float> numbers;
  std::vector<int> ints;
};
struct EntryTable {
  std::string dimension;
  int dim = -1;
  // An index rather than a pointer, because perProfile may move its columns when it grows.
  int count = -1;  // index of its count among the profile columns
  std::vector<EntryField> fields;
  // Entries already in the file, and so the place where the next block of them starts. It advances
  // apart from the profile count, as a profile may have any number of entries.
  std::size_t written = 0;
  // The fields of a table grow together, so the first speaks for the others. A table must
  // therefore have at least one field.
  std::size_t gathered() const {
    const EntryField& f = fields.front();
    return f.type == NC_STRING ? f.strings.size() : f.type == NC_FLOAT ? f.numbers.size() : f.ints.size();
  }
};

// The variable of a per-level variable of the source's own (oxygen, pH):
// its name in letters, digits and '_', and the source's name in an
// attribute.
std::string ExtraName(const ExtraColumn& extra) {
  // "Oxygen" becomes "oxygen", but "Temperature" would meet the file's own variable and so becomes
  // "temperature_extra".
  const std::string name = Sanitized(extra.name);
  for (const char* ours : {"depth", "temperature", "salinity", "sound_speed", "z", "time", "lat", "lon"})
    if (name == ours) return name + "_extra";
  return name;
}

// The names of the per-level variables a cast carries beyond ours, in the
// order they are defined.
std::vector<std::string> LevelColumnsOf(const Cast& cast, const FlagPlan& plan) {
  // These names are keys: DefineLevelColumn and ValuesOf choose by them, so a name added here must
  // be known in both. A name listed twice does no harm, since Ensure looks for the column before
  // each definition.
  std::vector<std::string> names;
  if (plan.automatic != nullptr) names.push_back("temperature_qc_automatic");
  for (const FlagColumn* column : plan.others) names.push_back(FlagVariableName(*column));
  const CastLevels& l = cast.levels;
  if (!l.salinity.empty()) names.push_back("salinity");
  if (!l.depthUncertainty.empty()) names.push_back("depth_uncertainty");
  if (!l.temperatureUncertainty.empty()) names.push_back("temperature_uncertainty");
  if (!l.salinityUncertainty.empty()) names.push_back("salinity_uncertainty");
  if (!l.depthRaw.empty()) names.push_back("depth_raw");
  if (!l.temperatureRaw.empty()) names.push_back("temperature_raw");
  for (const ExtraColumn& extra : l.extra) {
    names.push_back(ExtraName(extra));
    if (!extra.uncertainty.empty()) names.push_back(ExtraName(extra) + "_uncertainty");
  }
  return names;
}

// The values of a level column for a cast: numbers or flags, or neither
// when the cast has none for it.
struct ColumnValues {
  const std::vector<double>* numbers = nullptr;
  const std::vector<std::uint8_t>* flags = nullptr;
};

// Finds the cast's values for a column that may have been defined for an earlier cast. Both
// pointers stay null when this cast has nothing for it, and Gather then leaves the default. The
// vectors still belong to the cast.
ColumnValues ValuesOf(const std::string& name, const Cast& cast, const FlagPlan& plan) {
  const CastLevels& l = cast.levels;
  ColumnValues v;
  // A column whose length differs from the number of levels is treated as absent, since Gather
  // reads `n` values from it and would run past a shorter one.
  const auto numbers = [&](const std::vector<double>& column) {
    if (column.size() == l.size()) v.numbers = &column;
  };
  if (name == "depth") numbers(l.depth);
  else if (name == "temperature") numbers(l.temperature);
  else if (name == "sound_speed") numbers(l.soundSpeed);
  else if (name == "salinity") numbers(l.salinity);
  else if (name == "depth_uncertainty") numbers(l.depthUncertainty);
  else if (name == "temperature_uncertainty") numbers(l.temperatureUncertainty);
  else if (name == "salinity_uncertainty") numbers(l.salinityUncertainty);
  else if (name == "depth_raw") numbers(l.depthRaw);
  else if (name == "temperature_raw") numbers(l.temperatureRaw);
  else if (name == "temperature_qc") v.flags = plan.principal ? &plan.principal->values : nullptr;
  else if (name == "temperature_qc_automatic")
    v.flags = plan.automatic ? &plan.automatic->values : nullptr;
  else {
    // Neither the other flags nor the source's own variables have fixed names, so the name is
    // rebuilt for each candidate by the same functions that named the variable.
    for (const FlagColumn* column : plan.others)
      if (FlagVariableName(*column) == name) v.flags = &column->values;
    for (const ExtraColumn& extra : l.extra) {
      if (ExtraName(extra) == name) numbers(extra.values);
      else if (ExtraName(extra) + "_uncertainty" == name) numbers(extra.uncertainty);
    }
  }
  // The same length test as for numbers, made once for all kinds of flags.
  if (v.flags != nullptr && v.flags->size() != l.size()) v.flags = nullptr;
  return v;
}

// Where the levels lie: one after another on obs (a cruise), or as row 0
// of (profile, z) (an archive file).
struct Geometry {
  // `ragged` decides where FlushLevels writes and whether Writer::Add leaves define mode. The
  // dimensions, chunks and coordinates are what a variable added later needs to match those
  // defined at the start.
  bool ragged = true;
  int profile = -1;
  std::vector<int> levelDims;
  std::vector<std::size_t> levelChunk;
  std::size_t profileChunk = kProfileBlock;
  const char* coordinates = "time lat lon depth";
};

// ---- the writer of both layouts --------------------------------------------------

class Writer {
 public:
  // The buffers below go side by side: `levels` has an element per waiting level, `block` and
  // `perProfile` a row per waiting drop, and `tables` the entries of those drops.
  NetcdfFile nc;
  Geometry geometry;
  ProfileVariables profile{};
  int rowSize = -1;
  std::vector<LevelColumn> levels;      // depth (cruise), temperature, temperature_qc, ...
  std::vector<ProfileColumn> perProfile;
  std::vector<EntryTable> tables;
  ProfileBlock block;
  // These two count only what has been written, and so give the start of the next block. Drops
  // still in `block` are not included.
  std::size_t profilesWritten = 0;
  std::size_t levelsWritten = 0;
  Coverage coverage;
  // True from the start, since a new file opens in define mode. It must follow every EndDefine
  // that is followed by more definitions, because Define relies on it.
  bool defining = true;
  int temperatureVar = -1, depthVar = -1, salinityVar = -1;
  // Ancillary variables added to those of temperature, depth and salinity.
  std::vector<std::string> temperatureAncillary{"temperature_qc"}, depthAncillary, salinityAncillary;

  // The pointer holds only until the next column is added, as the vector may move. The same goes
  // for the two lookups below.
  LevelColumn* Level(const std::string& name) {
    for (LevelColumn& c : levels)
      if (c.name == name) return &c;
    return nullptr;
  }
  ProfileColumn* PerProfile(const std::string& name) {
    for (ProfileColumn& c : perProfile)
      if (c.name == name) return &c;
    return nullptr;
  }
  EntryTable* Table(const std::string& dimension) {
    for (EntryTable& t : tables)
      if (t.dimension == dimension) return &t;
    return nullptr;
  }

  // Define mode, for variables added after the first data.
  void Define() {
    // Only the first call after data has been written goes back to define mode; further ones do
    // nothing, so each definition can call it freely.
    if (!defining) nc.Redefine();
    defining = true;
  }

  // If 500 levels are waiting, the new column starts with 500 fill values, and the next cast's
  // first level lands at index 500 in it as in the others. Levels written in earlier blocks need
  // nothing: the library returns fill for what was not written.
  void AddLevelColumn(const std::string& name, int var, bool flags) {
    LevelColumn column;
    column.name = name;
    column.var = var;
    column.flags = flags;
    column.PadTo(PendingLevels());
    levels.push_back(std::move(column));
  }

  // The first column stands for all of them, and before any exists the answer is 0.
  std::size_t PendingLevels() const { return levels.empty() ? 0 : levels.front().size(); }

  int DefineFloat(const std::string& name, const char* longName, const char* units,
                  const char* standardName) {
    const int var = nc.DefineVariable(name.c_str(), NC_FLOAT, geometry.levelDims, geometry.levelChunk, 1);
    nc.Text(var, "long_name", longName);
    if (standardName != nullptr) nc.Text(var, "standard_name", standardName);
    if (units != nullptr) nc.Text(var, "units", units);
    nc.Fill(var, NC_FLOAT, kFloatFill);
    Coordinates(nc, var, geometry.coordinates);
    return var;
  }

  // Describes one column of flags fully enough to be read back: variable, scheme, source and
  // origin are attributes of their own, beside the words for people. `automatic` changes only the
  // long name.
  int DefineFlagColumn(const std::string& name, const FlagColumn& column, bool automatic) {
    const int var = nc.DefineVariable(name.c_str(), NC_BYTE, geometry.levelDims, geometry.levelChunk, 1);
    const std::string words = automatic
        ? "quality flag of sea water temperature by the automatic quality control of xbt qc, "
          "where temperature_qc holds a file's or an expert's"
        : "quality flag of " + column.variable + " (" + SchemeWords(column.scheme) + ", set by " +
              (column.source == FlagSource::kExpert  ? "an expert"
               : column.source == FlagSource::kFile ? "the source file"
                                                     : "automatic quality control") +
              ")";
    nc.Text(var, "long_name", words);
    if (const char* standard = StandardNameOf(column.variable))
      nc.Text(var, "standard_name", std::string(standard) + " status_flag");
    std::vector<double> values;
    std::string meanings;
    // Depth is asked about because WOD and IQuOD have another scale for it.
    for (const FlagMeaning& flag : MeaningsOf(column.scheme, column.variable == "depth")) {
      values.push_back(flag.value);
      meanings += (meanings.empty() ? "" : " ") + std::string(flag.meaning);
    }
    nc.Fill(var, NC_BYTE, kByteFill);
    nc.Attribute(var, "flag_values", NC_BYTE, values);
    nc.Text(var, "flag_meanings", meanings);
    nc.Text(var, "quality_control_conventions", SchemeWords(column.scheme));
    nc.Text(var, "flag_variable", column.variable);
    nc.Text(var, "flag_scheme", FlagSchemeName(column.scheme));
    nc.Text(var, "flag_source", FlagSourceName(column.source));
    if (!column.origin.empty()) nc.Text(var, "flag_origin", column.origin);
    Coordinates(nc, var, geometry.coordinates);
    // Only the name is noted here. The list is written once at the end by WriteAncillary, since
    // later casts may still add to it.
    if (column.variable == "temperature") temperatureAncillary.push_back(name);
    else if (column.variable == "depth") depthAncillary.push_back(name);
    else if (column.variable == "salinity") salinityAncillary.push_back(name);
    return var;
  }

  void DefineLevelColumn(const std::string& name, const Cast& cast, const FlagPlan& plan) {
    // LevelColumnsOf gives this name only when plan.automatic is set, so the pointer can be
    // followed.
    if (name == "temperature_qc_automatic") {
      AddLevelColumn(name, DefineFlagColumn(name, *plan.automatic, true), true);
      return;
    }
    // Flag columns are looked for before the number columns, because their names are composed
    // rather than fixed and they need byte storage.
    for (const FlagColumn* column : plan.others)
      if (FlagVariableName(*column) == name) {
        AddLevelColumn(name, DefineFlagColumn(name, *column, false), true);
        return;
      }
    int var = -1;
    if (name == "salinity") {
      // The id is kept for WriteAncillary, which leaves salinity alone while it is -1.
      var = salinityVar = DefineFloat(name, "sea water practical salinity", "1", "sea_water_practical_salinity");
    } else if (name == "depth_uncertainty") {
      var = DefineFloat(name, "uncertainty of the depth", "m", "depth standard_error");
      depthAncillary.push_back(name);
    } else if (name == "temperature_uncertainty") {
      var = DefineFloat(name, "uncertainty of the sea water temperature", "degC",
                        "sea_water_temperature standard_error");
      temperatureAncillary.push_back(name);
    } else if (name == "salinity_uncertainty") {
      var = DefineFloat(name, "uncertainty of the sea water practical salinity", "1",
                        "sea_water_practical_salinity standard_error");
      salinityAncillary.push_back(name);
    } else if (name == "depth_raw") {
      var = DefineFloat(name, "depth below the sea surface as the probe's fall-rate equation gave it",
                        "m", nullptr);
      nc.Text(var, "positive", "down");
      nc.Text(var, "comment", "before the correction of depth; depth_equation names the equation");
    } else if (name == "temperature_raw") {
      var = DefineFloat(name, "sea water temperature as the probe read it", "degC", nullptr);
      nc.Text(var, "comment", "before the correction of temperature");
    } else {
      // A variable of the source can lead to two columns, its values and their uncertainty; the
      // name tells which is wanted. Both point back to the source's own spelling in an attribute,
      // but only the values carry its code. The first match ends the search.
      for (const ExtraColumn& extra : cast.levels.extra) {
        const bool uncertainty = ExtraName(extra) + "_uncertainty" == name;
        if (ExtraName(extra) != name && !uncertainty) continue;
        var = DefineFloat(name, (uncertainty ? "uncertainty of " + extra.name : extra.name).c_str(),
                          extra.units.empty() ? nullptr : extra.units.c_str(), nullptr);
        nc.Text(var, uncertainty ? "extra_uncertainty_of" : "extra_variable", extra.name);
        if (extra.code >= 0 && !uncertainty) nc.Attribute(var, "extra_code", NC_INT, {static_cast<double>(extra.code)});
        break;
      }
    }
    AddLevelColumn(name, var, false);
  }

  // block.size() does not yet count the cast being added. With ten drops waiting, the column gets
  // ten fill rows here and Gather adds the eleventh.
  void AddProfileColumn(ProfileColumn column) {
    column.PadTo(block.size());
    perProfile.push_back(std::move(column));
  }

  void DefineProfileText(const std::string& name, const char* dimension, std::size_t length,
                         const char* longName) {
    // `length` is at once the dimension in the file, the chunk and the width of a row in memory;
    // FlushProfiles writes with it, so the three must stay equal.
    ProfileColumn column;
    column.name = name;
    column.length = length;
    const int dim = nc.DefineDimension(dimension, length);
    column.var = nc.DefineVariable(name.c_str(), NC_CHAR, {geometry.profile, dim},
                                   {geometry.profileChunk, length});
    nc.Text(column.var, "long_name", longName);
    Coordinates(nc, column.var, "time lat lon");
    AddProfileColumn(std::move(column));
  }

  // A text per profile of any length.
  void DefineProfileString(const std::string& name, const char* longName) {
    ProfileColumn column;
    column.name = name;
    column.type = NC_STRING;
    column.var = nc.DefineVariable(name.c_str(), NC_STRING, {geometry.profile}, {geometry.profileChunk});
    nc.Text(column.var, "long_name", longName);
    Coordinates(nc, column.var, "time lat lon");
    AddProfileColumn(std::move(column));
  }

  void DefineMetadata(const MetadataColumn& meta) {
    if (meta.isText) {
      DefineProfileString(meta.name, meta.longName);
      return;
    }
    // The same fill is given to the file and to the rows padded in memory, so casts before and
    // after the definition look alike.
    ProfileColumn column;
    column.name = meta.name;
    column.type = NC_INT;
    column.fill = kIntFill;
    column.var = nc.DefineVariable(meta.name, NC_INT, {geometry.profile}, {geometry.profileChunk});
    nc.Text(column.var, "long_name", meta.longName);
    nc.Fill(column.var, NC_INT, kIntFill);
    Coordinates(nc, column.var, "time lat lon");
    AddProfileColumn(std::move(column));
  }

  void DefineSource() {
    // Casts before the first one with a source read back as empty, which the long name defines as
    // our automatic flags. That holds because the column is made for the first cast whose source
    // is not empty.
    DefineProfileString("temperature_qc_source",
                        "who set the flags of temperature_qc, their scheme and the file's name "
                        "for them; empty: the automatic quality control of xbt qc; none: no flags");
    temperatureAncillary.push_back("temperature_qc_source");
  }

  void DefineCorrection() {
    // These four columns are made as a group, and Ensure looks only for depth_equation to know
    // whether they exist. A column added to the group must be defined here too.
    DefineProfileText("depth_equation", "equation_strlen", kEquationLength,
                      "fall-rate equation that produced depth_raw");
    DefineProfileText("corrections", "corrections_strlen", kCorrectionsLength,
                      "corrections applied to depth_raw and temperature_raw, in order, with the "
                      "version of their tables");
    DefineProfileText("correction_basis", "basis_strlen", kBasisLength,
                      "where the correction state of the drop comes from");
    ProfileColumn inferred;
    inferred.name = "correction_inferred";
    inferred.type = NC_BYTE;
    inferred.var = nc.DefineVariable("correction_inferred", NC_BYTE, {geometry.profile},
                                     {geometry.profileChunk});
    nc.Text(inferred.var, "long_name", "the correction state was inferred, not stated by the source");
    nc.Fill(inferred.var, NC_BYTE, kByteFill);
    nc.Attribute(inferred.var, "flag_values", NC_BYTE, {0, 1});
    nc.Text(inferred.var, "flag_meanings", "stated inferred");
    Coordinates(nc, inferred.var, "time lat lon");
    AddProfileColumn(std::move(inferred));
  }

  // A table of entries on `dimension`, counted by `countName`.
  void DefineTable(const char* dimension, const char* countName, const char* longName,
                   const std::vector<std::pair<const char*, nc_type>>& fields,
                   const std::vector<const char*>& fieldNames) {
    EntryTable table;
    table.dimension = dimension;
    table.dim = nc.DefineDimension(dimension, NC_UNLIMITED);
    ProfileColumn count;
    count.name = countName;
    count.type = NC_INT;
    count.var = nc.DefineVariable(countName, NC_INT, {geometry.profile}, {geometry.profileChunk});
    nc.Text(count.var, "long_name", longName);
    // Zero rather than the usual fill: profiles written before the table existed then count no
    // entries, and running sums over the counts stay right.
    nc.Fill(count.var, NC_INT, 0);
    nc.Text(count.var, "entry_dimension", dimension);
    // Taken before the column is added, so it is the index the count column is about to get.
    table.count = static_cast<int>(perProfile.size());
    AddProfileColumn(std::move(count));
    // The two lists are read in step, so `fieldNames` needs a text for each field.
    for (std::size_t f = 0; f < fields.size(); ++f) {
      EntryField field;
      field.name = fields[f].first;
      field.type = fields[f].second;
      field.var = nc.DefineVariable(field.name.c_str(), field.type, {table.dim}, {kProfileBlock});
      nc.Text(field.var, "long_name", fieldNames[f]);
      if (field.type == NC_FLOAT) nc.Fill(field.var, NC_FLOAT, kFloatFill);
      if (field.type == NC_INT) nc.Fill(field.var, NC_INT, kIntFill);
      table.fields.push_back(std::move(field));
    }
    tables.push_back(std::move(table));
  }

  void DefineHistory() {
    // The order of the fields is fixed by Gather, which fills the text fields from a list by
    // position. The depth at index 6 and the flag at index 8 are numbers and are taken from the
    // entry directly.
    DefineTable("history", "history_count", "number of entries of this profile's history",
                {{"history_institution", NC_STRING}, {"history_software", NC_STRING},
                 {"history_software_release", NC_STRING}, {"history_date", NC_STRING},
                 {"history_action", NC_STRING}, {"history_parameter", NC_STRING},
                 {"history_depth", NC_FLOAT}, {"history_previous_value", NC_STRING},
                 {"history_qc_flag", NC_INT}},
                {"institution that acted", "software that acted", "version of the software",
                 "date of the action (yyyymmdd)", "action code (HB hit bottom, WB wire break, ...)",
                 "parameter acted on", "depth from which the action holds (m)",
                 "value before the action", "flag the action gave"});
    for (EntryField& field : tables.back().fields)
      if (field.name == "history_depth") nc.Text(field.var, "units", "m");
  }

  void DefineCodes() {
    // Gather fills these two by position as well, the name first and the value second.
    DefineTable("code", "code_count", "number of coded values of this profile",
                {{"code_name", NC_STRING}, {"code_value", NC_STRING}},
                {"code of a value the file holds (a surface code, a secondary header)",
                 "the coded value, as the file holds it"});
  }

  void DefineComments() {
    DefineTable("comment", "comment_count", "number of comments of this profile",
                {{"comment_text", NC_STRING}}, {"a comment the file holds on the profile"});
  }

  // Defines what `cast` carries and the file lacks yet.
  void Ensure(const Cast& cast, const FlagPlan& plan) {
    // Define is called only where something is missing, so a cast that carries nothing new does
    // not leave data mode.
    const auto define = [&] { Define(); };
    for (const std::string& name : LevelColumnsOf(cast, plan))
      if (Level(name) == nullptr) {
        define();
        DefineLevelColumn(name, cast, plan);
      }
    // A text counts as given when it is not empty, a number when it is not NaN. Once made, a
    // column stays, and casts without the value get an empty string or the fill.
    for (const MetadataColumn& column : kMetadataColumns) {
      const bool given = column.isText ? !column.text(cast.meta).empty()
                                                : !std::isnan(column.number(cast.meta));
      if (given && PerProfile(column.name) == nullptr) {
        define();
        DefineMetadata(column);
      }
    }
    if (!plan.source.empty() && PerProfile("temperature_qc_source") == nullptr) {
      define();
      DefineSource();
    }
    if (!StateIsTheProbes(cast.meta) && PerProfile("depth_equation") == nullptr) {
      define();
      DefineCorrection();
    }
    if (!cast.history.empty() && Table("history") == nullptr) {
      define();
      DefineHistory();
    }
    if (!cast.meta.codes.empty() && Table("code") == nullptr) {
      define();
      DefineCodes();
    }
    if (!cast.meta.comments.empty() && Table("comment") == nullptr) {
      define();
      DefineComments();
    }
  }

  // Gathers the cast's per-level values and its per-profile extras.
  void Gather(const Cast& cast, const FlagPlan& plan, std::vector<std::string>* notes) {
    const std::size_t n = cast.levels.size();
    std::size_t unwritable = 0;
    // Each column grown by the cast's levels at once, then filled in.
    for (LevelColumn& column : levels) {
      const ColumnValues v = ValuesOf(column.name, cast, plan);
      if (column.flags) {
        const std::size_t at = column.bytes.size();
        // A cast without flags of the principal scale has had no QC (0).
        column.bytes.resize(at + n, column.name == "temperature_qc" ? 0 : kByteFill);
        if (v.flags == nullptr) continue;
        signed char* const out = column.bytes.data() + at;
        const std::uint8_t* const flags = v.flags->data();
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint8_t flag = flags[i];
          // The file's byte is signed, so 127 is its highest value. kNoFlag already means missing
          // and is written as fill without being counted; other flags above 127 are written as
          // fill and counted for the note.
          if (flag != kNoFlag && flag > 127) ++unwritable;
          out[i] = flag == kNoFlag || flag > 127 ? kByteFill : static_cast<signed char>(flag);
        }
      } else {
        const std::size_t at = column.numbers.size();
        column.numbers.resize(at + n, kFloatFill);
        if (v.numbers == nullptr) continue;
        float* const out = column.numbers.data() + at;
        // ValuesOf has checked that this vector has `n` values, so the loop needs no test of its
        // own.
        const double* const numbers = v.numbers->data();
        for (std::size_t i = 0; i < n; ++i) out[i] = FloatOrFill(numbers[i]);
      }
    }
    if (unwritable > 0 && notes != nullptr)
      notes->push_back(std::to_string(unwritable) + " flags past 127 written as missing");
    const std::size_t p = block.size();  // this cast's row, once its block entry is added
    for (ProfileColumn& column : perProfile) {
      // This makes the cast's row with its default, and the branches below overwrite the last
      // element where the cast has something to say. A column that no branch touches keeps the
      // default.
      column.PadTo(p + 1);
      const auto text = [&](const std::string& value) {
        std::vector<char> row;
        PutText(row, value, column.length);
        // The new row is the last `length` characters of the column, so the padded text replaces
        // exactly that part.
        std::copy(row.begin(), row.end(), column.text.end() - static_cast<std::ptrdiff_t>(column.length));
      };
      const CorrectionState& state = cast.meta.correction;
      // When this is false the row stays blank, which stands for the equation that belongs to the
      // probe code.
      const bool said = !StateIsTheProbes(cast.meta);
      const MetadataColumn* meta = nullptr;
      for (const MetadataColumn& m : kMetadataColumns)
        if (column.name == m.name) meta = &m;
      if (meta != nullptr && meta->isText) {
        column.strings.back() = meta->text(cast.meta);
      } else if (meta != nullptr) {
        const double value = meta->number(cast.meta);
        // A number above 2147483647 keeps the fill, since converting it to int would be undefined.
        if (!std::isnan(value) && value <= 2147483647.0) column.ints.back() = static_cast<int>(value);
      } else if (column.name == "temperature_qc_source") column.strings.back() = plan.source;
      else if (column.name == "depth_equation" && said) text(DepthEquationName(state.equation));
      else if (column.name == "corrections" && said) text(CorrectionsText(state));
      else if (column.name == "correction_basis" && said) text(state.basis);
      else if (column.name == "correction_inferred" && said) column.bytes.back() = state.inferred ? 1 : 0;
    }
    for (EntryTable& table : tables) {
      std::size_t entries = 0;
      if (table.dimension == "history") {
        for (const HistoryEntry& h : cast.history) {
          // The positions follow DefineHistory. The empty text at index 6 only keeps the place of
          // the depth, and the flag at index 8 lies past the list but is not looked up in it.
          const std::string texts[] = {h.institution, h.software, h.version, h.date,
                                       h.action,      h.parameter, "",       h.previousValue};
          for (std::size_t f = 0; f < table.fields.size(); ++f) {
            EntryField& field = table.fields[f];
            if (field.type == NC_STRING) field.strings.push_back(texts[f]);
            else if (field.type == NC_FLOAT) field.numbers.push_back(FloatOrFill(h.depth));
            else field.ints.push_back(h.flag < 0 ? kIntFill : h.flag);
          }
        }
        entries = cast.history.size();
      } else if (table.dimension == "code") {
        for (const CodedValue& code : cast.meta.codes) {
          table.fields[0].strings.push_back(code.code);
          table.fields[1].strings.push_back(code.value);
        }
        entries = cast.meta.codes.size();
      } else {
        // The tables are history, code and comment, so what reaches this branch is the comments.
        for (const std::string& comment : cast.meta.comments) table.fields[0].strings.push_back(comment);
        entries = cast.meta.comments.size();
      }
      // The row was made by PadTo above, which is why the tables come after the profile columns. A
      // cast without entries gets a count of 0.
      perProfile[static_cast<std::size_t>(table.count)].ints.back() = static_cast<int>(entries);
    }
  }

  // Writes all waiting levels and empties the buffers. After a first block of 70000 levels the
  // next starts at 70000 on obs. The archive layout writes at row 0, level 0 and so can be flushed
  // only once.
  bool FlushLevels() {
    const std::size_t n = PendingLevels();
    if (n == 0) return nc.ok();
    for (LevelColumn& column : levels) {
      const std::vector<std::size_t> start =
          geometry.ragged ? std::vector<std::size_t>{levelsWritten} : std::vector<std::size_t>{0, 0};
      const std::vector<std::size_t> count =
          geometry.ragged ? std::vector<std::size_t>{n} : std::vector<std::size_t>{1, n};
      if (column.flags) nc.Put(column.var, start, count, column.bytes.data());
      else nc.Put(column.var, start, count, column.numbers.data());
      column.bytes.clear();
      column.numbers.clear();
    }
    levelsWritten += n;
    return nc.ok();
  }

  // Writes the waiting drops, their extra columns and their entries, then empties the buffers. The
  // profile columns share one start row, while each entry table continues from its own count.
  bool FlushProfiles() {
    const std::size_t n = block.size();
    if (n == 0) return nc.ok();
    PutProfileBlock(nc, profile, block, profilesWritten);
    // An archive file has no rowSize variable, since its z dimension already gives the number of
    // levels.
    if (rowSize != -1) nc.Put(rowSize, {profilesWritten}, {n}, block.rowSize.data());
    for (ProfileColumn& column : perProfile) {
      column.PadTo(n);
      if (column.type == NC_CHAR)
        nc.Put(column.var, {profilesWritten, 0}, {n, column.length}, column.text.data());
      else if (column.type == NC_STRING)
        nc.Put(column.var, {profilesWritten}, {n}, column.strings);
      else if (column.type == NC_BYTE)
        nc.Put(column.var, {profilesWritten}, {n}, column.bytes.data());
      else
        nc.Put(column.var, {profilesWritten}, {n}, column.ints.data());
      column.Clear();
    }
    for (EntryTable& table : tables) {
      // Counted before the loop, because the loop clears the vectors that the count comes from.
      const std::size_t entries = table.gathered();
      if (entries > 0)
        for (EntryField& field : table.fields) {
          if (field.type == NC_STRING) nc.Put(field.var, {table.written}, {entries}, field.strings);
          else if (field.type == NC_FLOAT) nc.Put(field.var, {table.written}, {entries}, field.numbers.data());
          else nc.Put(field.var, {table.written}, {entries}, field.ints.data());
          field.strings.clear();
          field.numbers.clear();
          field.ints.clear();
        }
      table.written += entries;
    }
    // The start row moves on only after every column has been written with it, and the block is
    // cleared last because its size was needed until then.
    profilesWritten += n;
    block.Clear();
    return nc.ok();
  }

  // The ancillary variables of temperature, depth and salinity, once the
  // casts have added some.
  void WriteAncillary() {
    // The temperature list begins with temperature_qc, which DefineTemperature has already
    // written, so it is replaced only when it has grown. An empty list gives no attribute. Both
    // callers have the file in define mode at this point.
    const auto join = [](const std::vector<std::string>& names) {
      std::string text;
      for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
      return text;
    };
    if (temperatureAncillary.size() > 1) nc.Text(temperatureVar, "ancillary_variables", join(temperatureAncillary));
    if (!depthAncillary.empty() && depthVar != -1) nc.Text(depthVar, "ancillary_variables", join(depthAncillary));
    if (!salinityAncillary.empty() && salinityVar != -1)
      nc.Text(salinityVar, "ancillary_variables", join(salinityAncillary));
  }

  // One cast: the per-drop columns (from `report` when given), then what
  // it carries beyond.
  void Add(const Cast& cast, XbtReport* report, std::vector<std::string>* notes) {
    // The steps depend on one another: the plan names the columns, Ensure defines them, and Gather
    // fills only those that exist.
    const FlagPlan plan = PlanFlags(cast);
    Ensure(cast, plan);
    if (!geometry.ragged && defining) {
      // An archive file's extras are all defined before its one cast.
    } else if (defining) {
      // Data is written outside define mode, so a cruise leaves it here, before Gather, whether
      // the definitions came from this cast or not.
      nc.EndDefine();
      defining = false;
    }
    Gather(cast, plan, notes);
    // A report gives the drop's own columns straight from its elements; level values and extras
    // come from the cast either way. The second is rounded down, 12.7 to 12, and one that is not
    // finite is passed as absent.
    if (report != nullptr) {
      const double second = cast.meta.time.second;
      block.Add(*report, std::isfinite(second) ? std::optional(static_cast<int>(std::floor(second)))
                                               : std::nullopt);
    } else {
      block.Add(cast, notes);
    }
    // The row sizes are what lets a reader find a profile on obs: after profiles of 300 and 250
    // levels the third starts at 550.
    block.rowSize.push_back(static_cast<int>(cast.levels.size()));
    coverage.Add(cast);
  }
};

}  // namespace

// Views of constant tables, valid as long as the program runs.
std::span<const ElementColumn> ElementColumns() { return kElementColumns; }
std::span<const MetadataColumn> MetadataColumns() { return kMetadataColumns; }

std::optional<double> LaunchSeconds(const XbtReport& report, std::optional<int> second) {
  const CalendarTime t = report.GetDateTime();
  // A part that is not known shows as out of range, and without one of them there is no launch
  // time. The second is not tested, as it comes in apart.
  if (t.tm_year < 0 || t.tm_mon < 0 || t.tm_mday < 1 || t.tm_hour < 0 || t.tm_min < 0)
    return std::nullopt;
  // timegm rewrites its argument to a date that exists, so it works on a copy. Comparing the copy
  // with the original is what exposes 30 February, which comes back as a day in March.
  CalendarTime parts = t;
  parts.tm_sec = 0;
  const std::time_t seconds = timegm(&parts);
  // A date the calendar does not have (30 February) names no real time.
  if (parts.tm_mday != t.tm_mday || parts.tm_mon != t.tm_mon || parts.tm_hour != t.tm_hour ||
      parts.tm_min != t.tm_min)
    return std::nullopt;
  // 60 is let through for a leap second. Another value outside 0 to 60 is dropped and the time
  // stays on the minute.
  const int extra = second && *second >= 0 && *second <= 60 ? *second : 0;
  return static_cast<double>(seconds) + extra;
}

std::string ProfileId(const XbtReport& report) {
  if (!report.uniqueTag.IsSet()) return {};
  // Eight digits with leading zeros fill kIdLength exactly: a raw value of 255 gives "000000FF".
  // The conversion to 32 bits comes first so that the text cannot grow longer.
  return Printf("%08X", static_cast<unsigned>(static_cast<std::uint32_t>(report.uniqueTag.GetRaw())));
}

std::string ProfileId(const Cast& cast) {
  // The first of these the cast has is taken: its tag, its own id, its WOD number. An id longer
  // than kIdLength is returned whole here and cut only when it is put into a block.
  if (cast.meta.uniqueTag) return Printf("%08X", static_cast<unsigned>(*cast.meta.uniqueTag));
  if (!cast.meta.id.empty()) return cast.meta.id;
  if (cast.meta.wodUniqueCast >= 0) return std::to_string(cast.meta.wodUniqueCast);
  return {};
}

std::string FlagVariableName(const FlagColumn& column) {
  // Only the variable comes from outside and needs cleaning. The name also serves as a key,
  // rebuilt to find the column again when it is defined and when it is filled.
  return Sanitized(column.variable) + "_qc_" + FlagSchemeName(column.scheme) + "_" +
         FlagSourceName(column.source);
}

Levels LevelsOf(const XbtReport& report) {
  const ProfileView view = ProfileOf(report);
  Levels levels;
  // Depths in centimetres and temperatures in hundredths of a degree are both divided by 100, so
  // 2015 gives 20.15. A missing value becomes NaN and keeps its place, so the two columns stay
  // level by level.
  const auto value = [](const std::optional<long long>& hundredths) {
    return hundredths ? static_cast<double>(*hundredths) / 100.0 : kNaN;
  };
  levels.depth.reserve(view.depthCm.size());
  levels.temperature.reserve(view.depthCm.size());
  for (std::size_t i = 0; i < view.depthCm.size(); ++i) {
    levels.depth.push_back(value(view.depthCm[i]));
    levels.temperature.push_back(value(view.temperatureCentidegrees[i]));
  }
  // `checked` is false, so every flag says that no quality control was performed and no background
  // is needed.
  levels.flags = TemperatureFlags(report, levels, false, nullptr);
  return levels;
}

std::vector<double> SoundSpeeds(const XbtReport& report, const Levels& levels, double salinity) {
  return SoundSpeeds(report, levels.depth, levels.temperature, salinity);
}

std::vector<double> SoundSpeeds(const XbtReport& report, std::span<const double> depth,
                                std::span<const double> temperature, double salinity) {
  // The result has one value per depth and starts as NaN, which remains wherever a depth or
  // temperature is missing.
  std::vector<double> speeds(depth.size(), kNaN);
  const double latitude = report.GetLatitude();
  // The conversion from depth to pressure depends on latitude, so a report without one gets no
  // speeds at all.
  if (latitude == kMissingValue) return speeds;
  for (std::size_t i = 0; i < speeds.size() && i < temperature.size(); ++i)
    if (std::isfinite(depth[i]) && std::isfinite(temperature[i]))
      speeds[i] = seawater::SoundSpeedAtDepth(seawater::SoundSpeedEquation::kUnesco, salinity,
                                              temperature[i], depth[i], latitude);
  return speeds;
}

std::vector<signed char> TemperatureFlags(const XbtReport& report, const Levels& levels,
                                          bool checked, const qc::Background* background) {
  return TemperatureFlags(report, levels.depth, levels.temperature, checked, background);
}

std::vector<signed char> TemperatureFlags(const XbtReport& report, std::span<const double> depth,
                                          std::span<const double> temperature, bool checked,
                                          const qc::Background* background) {
  // Without a check the result still has one flag per depth, so it can stand beside the levels as
  // usual.
  if (!checked) return std::vector<signed char>(depth.size(), kNoQcPerformed);
  const qc::Result result = qc::CheckLevels(report, depth, temperature, background);
  return std::vector<signed char>(result.flag.begin(), result.flag.end());
}

Cast CastOfDrop(const XbtReport& report, const Levels& levels, std::optional<int> launchSecond) {
  // Starts from the cast the report gives and puts the caller's levels in place of its own, so the
  // levels handed in may already have been changed or thinned.
  Cast cast = CastOfReport(report);
  if (launchSecond && *launchSecond >= 0 && *launchSecond <= 60) cast.meta.time.second = *launchSecond;
  // The elapsed times belong to the report's own levels. When the number of levels differs they no
  // longer match, and they are dropped.
  if (cast.levels.depth.size() != levels.depth.size()) cast.levels.elapsed.clear();
  cast.levels.depth = levels.depth;
  cast.levels.temperature = levels.temperature;
  // Temperature is brought to the length of depth, missing ones as NaN, because columns of another
  // length than the levels are ignored when written.
  cast.levels.temperature.resize(cast.levels.depth.size(), kNaN);
  FlagColumn flags{"temperature", FlagScheme::kIode, FlagSource::kAutomatic, kAutomaticFlagsOrigin, {}};
  for (std::size_t i = 0; i < levels.depth.size(); ++i) {
    // A level past the end of the given flags counts as not checked. A negative flag, such as the
    // byte fill, means missing and becomes kNoFlag.
    const int flag = i < levels.flags.size() ? levels.flags[i] : kNoQcPerformed;
    flags.values.push_back(flag < 0 ? kNoFlag : static_cast<std::uint8_t>(flag));
  }
  cast.levels.flags.push_back(std::move(flags));
  // Speeds are taken only when there is one for each level; otherwise the cast keeps what it had.
  if (levels.soundSpeed.size() == levels.depth.size()) cast.levels.soundSpeed = levels.soundSpeed;
  return cast;
}

std::string NceiFileName(const XbtReport& report) {
  // Only letters, digits and hyphens go into the name, so a slash or a space in a call sign cannot
  // reach the path.
  std::string sign;
  for (char c : report.GetCallSign())
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
      sign += c;
  if (sign.empty()) sign = "UNKNOWN";
  const CalendarTime t = report.GetDateTime();
  // tm_year counts from 1900 and tm_mon from 0: 116, 3, 18 at 05:42 gives 20160418T054200Z. The
  // seconds are written as 00.
  return "XBT_" + sign + "_" +
         Printf("%04d%02d%02dT%02d%02d00Z", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min) +
         ".nc";
}

std::string NceiFileName(const Cast& cast) {
  const auto kept = [](const std::string& text) {
    std::string out;
    for (char c : text)
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
        out += c;
    return out;
  };
  std::string sign = kept(cast.meta.callSign);
  if (sign.empty()) sign = "UNKNOWN";
  const std::optional<double> launch = EpochSeconds(cast.meta.time);
  // Without a launch time the id takes its place in the name, cleaned like the call sign, and
  // NOTIME stands in when there is no id either.
  if (!launch) {
    const std::string id = kept(ProfileId(cast));
    return "XBT_" + sign + "_" + (id.empty() ? "NOTIME" : id) + ".nc";
  }
  // The cast's time may have a fraction of a second. It is rounded down, and unlike the form for a
  // report the seconds appear in the name.
  const std::time_t seconds = static_cast<std::time_t>(std::floor(*launch));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return "XBT_" + sign + "_" + text + ".nc";
}

std::string CorrectionsText(const CorrectionState& state) {
  // StateOfTexts splits this text at "; " again, so no scheme or version may contain that pair of
  // characters. The file keeps the first 64 characters.
  std::string text;
  for (const Correction& c : state.applied) {
    if (!text.empty()) text += "; ";
    text += c.scheme;
    if (!c.version.empty()) text += " (" + c.version + ")";
  }
  return text;
}

CorrectionState StateOfTexts(const std::string& equation, const std::string& corrections,
                             const std::string& basis, bool inferred) {
  // The reverse of what Gather writes. An equation name that matches none of the kinds leaves the
  // default of CorrectionState.
  CorrectionState state;
  for (const DepthEquation kind :
       {DepthEquation::kUnknown, DepthEquation::kOriginal, DepthEquation::kHanawa1995,
        DepthEquation::kKizu2005, DepthEquation::kManufacturer, DepthEquation::kNotFallRate})
    if (equation == DepthEquationName(kind)) state.equation = kind;
  std::size_t at = 0;
  while (at < corrections.size()) {
    std::size_t end = corrections.find("; ", at);
    if (end == std::string::npos) end = corrections.size();
    std::string entry = corrections.substr(at, end - at);
    Correction c;
    // For "ch14 (2023)" the bracket is found at 4 and the length is 11, so the version is the 11 -
    // 4 - 3 = 4 characters from 6, "2023", and the entry is cut to "ch14". Without a closing
    // bracket at the end the whole entry is the scheme.
    const std::size_t open = entry.find(" (");
    if (open != std::string::npos && !entry.empty() && entry.back() == ')') {
      c.version = entry.substr(open + 2, entry.size() - open - 3);
      entry.resize(open);
    }
    c.scheme = entry;
    if (!c.scheme.empty()) state.applied.push_back(c);
    // Steps over the separator. After the last entry this lies past the end of the text, which
    // ends the loop.
    at = end + 2;
  }
  state.basis = basis;
  state.inferred = inferred;
  return state;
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
//   (what casts carry beyond a drop of our own: above)
// // global attributes: ACDD-1.3 and CF-1.8, featureType = "profile"
// }

struct CruiseWriter::State {
  Writer w;
  std::string dateCreated;
};

// Writer is known only inside this source file, so the class holds a bare pointer to State and
// owns it.
CruiseWriter::CruiseWriter() : state_(new State) {}
// This does not flush. Casts still gathered in memory reach the file only through Finish.
CruiseWriter::~CruiseWriter() { delete state_; }
std::size_t CruiseWriter::ProfileCount() const {
  // Counts the drops in the file together with those still waiting, so it is right between flushes
  // too.
  return state_->w.profilesWritten + state_->w.block.size();
}

bool CruiseWriter::Open(const std::string& path, const Provenance& provenance,
                        std::string& reason, bool soundSpeed) {
  State& s = *state_;
  Writer& w = s.w;
  NetcdfFile& nc = w.nc;
  s.dateCreated = provenance.dateCreated.empty() ? NowIso() : provenance.dateCreated;
  // When the file cannot be created nothing is defined, and the handle's error becomes the reason
  // at the end. An error among the definitions arrives the same way.
  if (nc.Create(path)) {
    const int profile = nc.DefineDimension("profile", NC_UNLIMITED);
    const int obs = nc.DefineDimension("obs", NC_UNLIMITED);
    // In the order of Geometry: ragged, profile dimension, level dimensions, level chunk, profile
    // chunk, coordinates. Variables added later by a cast are shaped by this.
    w.geometry = {true, profile, {obs}, {kLevelBlock}, kProfileBlock, "time lat lon depth"};
    w.rowSize = nc.DefineVariable("rowSize", NC_INT, {profile}, {kProfileBlock});
    nc.Text(w.rowSize, "long_name", "number of levels in this profile");
    nc.Text(w.rowSize, "sample_dimension", "obs");
    w.profile = DefineProfileColumns(nc, profile, kProfileBlock);
    w.depthVar = nc.DefineVariable("depth", NC_FLOAT, {obs}, {kLevelBlock}, 1);
    DefineDepthAttributes(nc, w.depthVar);
    nc.Fill(w.depthVar, NC_FLOAT, kFloatFill);
    // Depth is added first and so is the column PendingLevels counts by.
    w.AddLevelColumn("depth", w.depthVar, false);
    w.temperatureVar = DefineTemperature(nc, {obs}, {kLevelBlock}, "time lat lon depth");
    w.AddLevelColumn("temperature", w.temperatureVar, false);
    w.AddLevelColumn("temperature_qc", DefineFlags(nc, {obs}, {kLevelBlock}, "time lat lon depth"), true);
    if (soundSpeed)
      w.AddLevelColumn("sound_speed", DefineSoundSpeed(nc, {obs}, {kLevelBlock}, "time lat lon depth"),
                       false);
    DescribeFile(nc, provenance, "CF-1.8, ACDD-1.3", "Profile", s.dateCreated);
    NameCorrection(nc, provenance, w.depthVar, w.temperatureVar);
    nc.Text(NC_GLOBAL, "comment", "Contiguous ragged array representation of profiles, H.3.4");
    nc.EndDefine();
    // The flag must change together with EndDefine; otherwise Define would take the file to be
    // still open for definitions.
    w.defining = false;
  }
  if (!nc.ok()) reason = nc.error();
  return nc.ok();
}

bool CruiseWriter::Add(const Cast& cast, XbtReport* report, std::string& reason,
                       std::vector<std::string>* notes) {
  Writer& w = state_->w;
  // After a failure no cast is gathered any more, and each further call gives the first reason
  // again.
  if (!w.nc.ok()) {
    reason = w.nc.error();
    return false;
  }
  w.Add(cast, report, notes);
  // Levels can go out ahead of the profiles they belong to. That is harmless in the end, because
  // their row sizes follow when the block of profiles is written.
  if (w.PendingLevels() >= kLevelBlock) w.FlushLevels();
  if (w.block.size() == kProfileBlock) {
    // A block's profiles and the entries they count go out together, after
    // their levels.
    w.FlushLevels();
    w.FlushProfiles();
  }
  if (!w.nc.ok()) reason = w.nc.error();
  return w.nc.ok();
}

bool CruiseWriter::Add(XbtReport& report, const Levels& levels, std::string& reason,
                       std::optional<int> launchSecond) {
  // Both forms of the drop are passed: levels and extras come from the cast, the per-drop columns
  // from the report. No notes are collected on this path.
  return Add(CastOfDrop(report, levels, launchSecond), &report, reason);
}

bool CruiseWriter::Finish(std::string& reason) {
  // The last, partly filled blocks go out first. Coverage and the ancillary lists are known only
  // after the last cast, so the file returns to define mode to take them.
  Writer& w = state_->w;
  w.FlushLevels();
  w.FlushProfiles();
  w.Define();
  w.coverage.Write(w.nc);
  w.WriteAncillary();
  w.nc.EndDefine();
  // The calls above are not checked one by one; the verdict on them is taken here.
  if (!w.nc.Close()) {
    reason = w.nc.error();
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
//   (what the cast carries beyond a drop of our own, as in the cruise)
// // global attributes: ncei_template_version =
// //   "NCEI_NetCDF_Profile_Orthogonal_Template_v2.0", featureType = "profile",
// //   cdm_data_type = "Station", Conventions = "CF-1.6, ACDD-1.3", ACDD-1.3
// }

bool WriteNceiProfile(const std::string& path, const Cast& cast, XbtReport* report,
                      const Provenance& provenance, std::string& reason,
                      std::vector<std::string>* notes) {
  // Both refusals come before the file is created, so they leave nothing on disk.
  const std::size_t n = cast.levels.size();
  if (n == 0) {
    reason = "no levels to archive";
    return false;
  }
  // Here depth is the coordinate variable z, and a coordinate variable may not have missing
  // values. In a cruise depth is an ordinary column and may.
  if (std::any_of(cast.levels.depth.begin(), cast.levels.depth.end(),
                  [](double d) { return std::isnan(d); })) {
    reason = "levels without depth (no usable fall rate): the orthogonal template needs them";
    return false;
  }
  auto writer = std::make_unique<Writer>();
  Writer& w = *writer;
  NetcdfFile& nc = w.nc;
  const std::string dateCreated =
      provenance.dateCreated.empty() ? NowIso() : provenance.dateCreated;
  // A partial column of speeds is treated as none, since the variable needs a value for each
  // level.
  const bool soundSpeed = cast.levels.soundSpeed.size() == n;
  if (nc.Create(path)) {
    // Both dimensions are fixed, as the file will hold this one cast and its levels are already
    // counted.
    const int profile = nc.DefineDimension("profile", 1);
    const int z = nc.DefineDimension("z", n);
    w.geometry = {false, profile, {profile, z}, {}, 1, "time lat lon z"};
    w.profile = DefineProfileColumns(nc, profile, 1);
    // z lies on its own dimension, not on (profile, z), so it is not among the level columns. It
    // is written by hand further down, and temperature becomes the column PendingLevels counts by.
    const int depth = nc.DefineVariable("z", NC_FLOAT, {z});
    DefineDepthAttributes(nc, depth);
    w.depthVar = depth;
    w.temperatureVar = DefineTemperature(nc, {profile, z}, {}, "time lat lon z");
    nc.Text(w.temperatureVar, "grid_mapping", "crs");
    w.AddLevelColumn("temperature", w.temperatureVar, false);
    w.AddLevelColumn("temperature_qc", DefineFlags(nc, {profile, z}, {}, "time lat lon z"), true);
    if (soundSpeed) {
      const int speed = DefineSoundSpeed(nc, {profile, z}, {}, "time lat lon z");
      nc.Text(speed, "grid_mapping", "crs");
      w.AddLevelColumn("sound_speed", speed, false);
    }
    // A scalar that exists for its attributes, which describe the reference ellipsoid; temperature
    // and sound speed refer to it by name.
    const int crs = nc.DefineVariable("crs", NC_INT, {});
    nc.Text(crs, "grid_mapping_name", "latitude_longitude");
    nc.Text(crs, "epsg_code", "EPSG:4326");
    nc.Attribute(crs, "semi_major_axis", NC_DOUBLE, {6378137.0});
    nc.Attribute(crs, "inverse_flattening", NC_DOUBLE, {298.257223563});
    DescribeFile(nc, provenance, "CF-1.6, ACDD-1.3", "Station", dateCreated);
    NameCorrection(nc, provenance, depth, w.temperatureVar);
    nc.Text(NC_GLOBAL, "ncei_template_version", "NCEI_NetCDF_Profile_Orthogonal_Template_v2.0");
    // The file is still in define mode here. The cast's extra variables and the closing attributes
    // are all set before the single EndDefine, and only then is data written.
    w.Add(cast, report, notes);
    w.coverage.Write(nc);
    w.WriteAncillary();
    nc.EndDefine();
    w.defining = false;
    // The vector from AsFloats is a temporary that lives to the end of this statement, long enough
    // for Put to read from it.
    nc.Put(depth, {0}, {n}, AsFloats(cast.levels.depth).data());
    w.FlushLevels();
    w.FlushProfiles();
    const int zero = 0;
    // A scalar has no dimensions, hence the empty start and count.
    nc.Put(crs, {}, {}, &zero);
  }
  // Reached also when Create failed; the error it left is then the reason given.
  if (!nc.Close()) {
    reason = nc.error();
    return false;
  }
  return true;
}

bool WriteNceiProfile(const std::string& path, XbtReport& report, const Levels& levels,
                      const Provenance& provenance, std::string& reason,
                      std::optional<int> launchSecond) {
  // As in a cruise, the report supplies the per-drop columns and the cast the rest; cuts and
  // roundings are not noted on this path.
  return WriteNceiProfile(path, CastOfDrop(report, levels, launchSecond), &report, provenance,
                          reason);
}

}  // namespace xbt::netcdf
