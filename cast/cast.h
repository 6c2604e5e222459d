// A cast: one temperature profile as the world exchanges it, whatever format
// it came in. Every reader produces casts; every writer, quality control,
// sound speed and the plots take them. It is plain data: one block of launch
// metadata, the levels as columns (one entry per level in every column that
// is present), the flags beside them with their scheme and source, the
// correction state of the depths and temperatures, and the history a file
// records. Missing numbers are NaN, missing codes -1, missing text empty.
//
// A drop of our own recorder (XbtReport) converts to a cast and back in one
// place, cast/report_cast.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbt {

// A number the source does not give.
inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The launch time in UTC as the source gives it. Fields it does not give are
// -1; `second` is NaN when the source holds the time to the minute only (a
// record, a BUFR message) and may be fractional (WOD's decimal hours).
struct CastTime {
  int year = -1;
  int month = -1;  // 1..12
  int day = -1;
  int hour = -1;
  int minute = -1;
  double second = kNoValue;

  bool HasDate() const { return year >= 0 && month >= 1 && day >= 1; }
  bool HasTime() const { return hour >= 0 && minute >= 0; }
};

// Seconds since 1970-01-01 00:00:00 UTC; absent unless date and time are all
// given and name a real instant (no 30 February, no hour 25). Seconds not
// given count as 0.
std::optional<double> EpochSeconds(const CastTime& time);
// The inverse, to the second (fractions kept in `second`).
CastTime TimeOfEpoch(double seconds);

// Which fall-rate equation produced a cast's depths.
enum class DepthEquation : std::uint8_t {
  kUnknown,      // the source does not say
  kOriginal,     // the manufacturer's (6.472, -2.16e-3 for T-4/T-6/T-7/Deep Blue)
  kHanawa1995,   // Hanawa et al. (1995) (6.691, -2.25e-3), or the table's new equation
  kKizu2005,     // Kizu et al. (2005), TSK T-5
  kManufacturer, // another probe's own equation (T-5, T-10, T-11, Fast Deep ...)
  kNotFallRate,  // depths measured or given by other means (pressure, a CTD)
};
const char* DepthEquationName(DepthEquation equation);  // "unknown", "original", "hanawa-1995", ...

// One correction applied to a cast since its depths were first computed.
struct Correction {
  std::string scheme;   // "h95", "h95-linear", "ch14", or the name a file gives
  std::string version;  // of the scheme's tables ("2023"); empty when none
  std::string detail;   // what was applied, in words
};

// What a cast's depths and temperatures are: the equation behind the depths
// (with its coefficients when known) and every correction applied since.
struct CorrectionState {
  DepthEquation equation = DepthEquation::kUnknown;
  double fallRateA = kNoValue;  // m/s, of that equation
  double fallRateB = kNoValue;  // m/s^2 (negative: -0.00225 for H95)
  std::vector<Correction> applied;
  // Where the state comes from: "the probe code's equation", "WOD secondary
  // header 33 = 1", ... ; "inferred from the depths" when it was inferred.
  std::string basis;
  bool inferred = false;
};

// The flag schemes a cast's flags may be on.
enum class FlagScheme : std::uint8_t {
  kIode,   // IOC/IODE 0..9 (IMOS, Argo, CoTeDe, our quality control)
  kGtspp,  // BUFR 0 33 050, GTSPP 0..15
  kWod,    // WOD 0..9 (0 accepted, 1..9 the reason a level was rejected)
  kIquod,  // IQuOD 0..4 (IODE-like)
  kMqnc,   // CSIRO MQUEST ProfQP characters '0'..'9', stored as their digit
  kOriginator,  // the data originator's own 0..9, on the set a file names
                // (WOD secondary header 96)
};
// "iode", "gtspp", "wod", "iquod", "mqnc", "originator"
const char* FlagSchemeName(FlagScheme scheme);

// Who set a column of flags.
enum class FlagSource : std::uint8_t {
  kFile,       // the file holds them, without saying who set them
  kExpert,     // an expert's edit (MQNC, IMOS delayed mode)
  kAutomatic,  // automatic quality control (ours or the file's)
};
const char* FlagSourceName(FlagSource source);  // "file", "expert", "automatic"

// A level with no flag of its own in a column.
inline constexpr std::uint8_t kNoFlag = 255;

// One column of per-level flags of one variable.
struct FlagColumn {
  std::string variable;  // "temperature", "depth", "salinity", ...
  FlagScheme scheme = FlagScheme::kIode;
  FlagSource source = FlagSource::kFile;
  std::string origin;                // the file's own name for it ("ProfQP", "Temperature_WODflag")
  std::vector<std::uint8_t> values;  // one per level; kNoFlag where the level has none
};

// A per-level variable the model has no column of its own for (oxygen,
// phosphate, pH of a WOD cast ...).
struct ExtraColumn {
  std::string name;  // "Oxygen", "pH"
  std::string units;
  int code = -1;                   // the format's code for it (WOD variable code)
  std::vector<double> values;      // one per level, NaN where missing
  std::vector<double> uncertainty; // empty when the file gives none
};

// Per-level columns: depth and temperature always have one entry per level;
// every other column is empty or has one entry per level.
struct CastLevels {
  std::vector<double> depth;        // metres below the surface, positive down
  std::vector<double> temperature;  // degrees Celsius
  std::vector<double> salinity;     // practical salinity
  std::vector<double> soundSpeed;   // m/s
  std::vector<double> elapsed;      // seconds since launch (fall-rate drops)
  // Depth and temperature before the corrections of the correction state
  // (IMOS DEPTH_RAW, TEMP_RAW); empty when nothing was corrected.
  std::vector<double> depthRaw;
  std::vector<double> temperatureRaw;
  std::vector<double> depthUncertainty;
  std::vector<double> temperatureUncertainty;
  std::vector<double> salinityUncertainty;
  std::vector<FlagColumn> flags;
  std::vector<ExtraColumn> extra;

  std::size_t size() const { return depth.size(); }
};

// One action of an expert's or a processing system's edit, as a file's
// history holds it (MQNC history records, IMOS HISTORY_*).
struct HistoryEntry {
  std::string institution;    // "CS"
  std::string software;       // "CSCB"
  std::string version;
  std::string date;           // yyyymmdd
  std::string action;         // "HB" hit bottom, "WB" wire break, "NG" no good ...
  std::string parameter;      // "TEMP", "DEPH", "LATI"
  double depth = kNoValue;    // the depth from which the action holds (m)
  std::string previousValue;
  int flag = -1;              // the severity the action gave
};

// A coded value the model names no field for, kept as the file gives it:
// MQNC surface codes ("PEQ$" "052"), WOD secondary headers ("29" "2"), ...
struct CodedValue {
  std::string code;
  std::string value;
};

// Everything of a cast but its levels.
struct CastMetadata {
  // ---- identity
  std::string callSign;
  std::string shipName;
  long long imoNumber = -1;
  long long wodUniqueCast = -1;
  std::optional<std::uint32_t> uniqueTag;  // the CRC tag of one of our records
  std::string id;                          // the file's own identifier of the profile
  std::string line;                        // SOOP line ("PX02")
  std::string cruise;                      // the originator's cruise
  std::string country;                     // WOD/NODC country code
  // ---- where and when
  double latitude = kNoValue;   // degrees north
  double longitude = kNoValue;  // degrees east, as the file gives it
  CastTime time;
  // ---- instrument
  int probeCode = -1;     // WMO code table 1770 (0 22 067)
  std::string probeName;  // in words, as the table or the file gives it
  double fallRateA = kNoValue;  // m/s, of the probe code (or the file's)
  double fallRateB = kNoValue;  // m/s^2, negative
  int recorderCode = -1;  // WMO code table 4770 (0 22 068)
  int launcherType = -1;  // 0 22 120 (BUFR)
  long long probeSerial = -1;
  int wodProbeType = -1;  // WOD secondary header 29 (2 = XBT)
  int softwareVersion = -1;
  int digitization = -1;  // 0 02 032: 0 values at selected depths, 1 inflection points
  // ---- what the ship observed at launch (SI units)
  int windInstrument = -1;
  double windDirection = kNoValue;  // degrees
  double windSpeed = kNoValue;      // m/s
  double airTemperature = kNoValue; // kelvin
  int currentMethod = -1;
  double currentDirection = kNoValue;  // degrees
  double currentSpeed = kNoValue;      // m/s
  double shipHeading = kNoValue;       // degrees
  double shipSpeed = kNoValue;         // m/s
  double waterDepth = kNoValue;        // total water depth, m
  // ---- our record's own elements (-1 where the cast came from elsewhere)
  int typeOfData = -1;  // 1 samples, 2 every second metre, 3 inflection points
  int dataQuality = -1;
  int reportSubCategory = -1;
  int inmarsatSubCategory = -1;
  // ---- quality and state
  int profileFlag = -1;  // the file's flag of the whole profile, on `profileFlagScheme`
  FlagScheme profileFlagScheme = FlagScheme::kIode;
  CorrectionState correction;
  std::vector<CodedValue> codes;
  std::vector<std::string> comments;
};

struct Cast {
  CastMetadata meta;
  CastLevels levels;
  std::vector<HistoryEntry> history;
  // What the format it came from is called ("record", "edf", "prf",
  // "cf-ragged", "ncei-orthogonal", "mqnc", "imos-fv01", "wod-ascii",
  // "wod-ragged", "bufr").
  std::string format;
};

// The first flag column of `variable` (from `source` when given); null when
// the cast has none.
const FlagColumn* FindFlags(const CastLevels& levels, std::string_view variable);
const FlagColumn* FindFlags(const CastLevels& levels, std::string_view variable,
                            FlagSource source);
// The same for changing it.
FlagColumn* FindFlags(CastLevels& levels, std::string_view variable, FlagSource source);

// The value of a coded value; empty when the cast has none of that code.
std::string CodeValue(const CastMetadata& meta, std::string_view code);

// Why the columns do not fit together (a column whose length is neither 0
// nor the number of levels); empty when they do.
std::string CheckColumns(const CastLevels& levels);

}  // namespace xbt
