// The two netCDF layouts the xbt program writes, and the columns they share.
//
// A cruise: CF-1.8 discrete sampling geometry, featureType "profile", as a
// contiguous ragged array (H.3.4): one row per drop on the `profile`
// dimension, its levels one after another on `obs`, `rowSize` counting them.
// One drop for archiving: the NCEI netCDF profile template v2.0, orthogonal:
// profile = 1, the levels on z. Both carry the same per-drop columns, so that
// each reads back into the cast it came from. The CDL of each is written
// above the function that defines it, in netcdf_layout.cpp.
//
// Both take casts of any source. A drop of our own recorder gives exactly
// the variables it always gave; what a cast carries beyond it (flags of a
// file or an expert on their own scale, salinity, uncertainties, depths and
// temperatures before a correction, the correction state, the history of
// an expert's edits, surface codes and comments) adds the variables that
// hold it, the first time a cast carries it.
#pragma once

#include <netcdf.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../../cast/cast.h"
#include "../../qc/background.h"
#include "../../reports/xbt_report.h"
#include "netcdf_file.h"

namespace xbt::netcdf {

// Temperature quality flags (the IOC scheme that Argo and IMOS use):
// rejects are 3 and 4.
struct QcFlag {
  signed char value;
  const char* meaning;
};
inline constexpr QcFlag kQcFlags[] = {
    {0, "no_qc_performed"},
    {1, "good_data"},
    {2, "probably_good_data"},
    {3, "bad_data_that_are_potentially_correctable"},
    {4, "bad_data"},
    {5, "value_changed"},
    {9, "missing_value"},
};
inline constexpr signed char kNoQcPerformed = 0;

// One element of the report written as a per-drop variable: numbers with a
// scale in their physical unit (double), others as the number they hold
// (int); the same value as a cast's metadata holds it.
struct ElementColumn {
  const char* name;  // the netCDF variable
  Descriptor& (*element)(XbtReport& report);
  // The raw value itself is the number (the IMO number, which the
  // catalogue gives a scale the report does not use).
  bool identifier;
  const char* longName;
  const char* units;         // udunits text; nullptr for codes and counts
  const char* standardName;  // nullptr when CF names none
  double (*get)(const CastMetadata& meta);        // NaN when the cast has none
  // Sets the field to a number of the file (not NaN); false when the field
  // cannot hold it (a code that is no whole number).
  bool (*set)(CastMetadata& meta, double value);
};
std::span<const ElementColumn> ElementColumns();

// What else of a cast's metadata a file holds per profile, once a cast of
// the file gives it: texts (line, cruise, country, the file's own
// identifier where profile_id cannot hold it, the scheme of the profile
// flag) and whole numbers (WOD unique cast and probe type, launcher,
// digitization, the profile flag).
struct MetadataColumn {
  const char* name;
  const char* longName;
  bool isText;                                     // a text, else a whole number
  std::string (*text)(const CastMetadata& meta);   // empty: the cast has none
  void (*setText)(CastMetadata& meta, const std::string& value);
  double (*number)(const CastMetadata& meta);      // NaN: the cast has none
  bool (*setNumber)(CastMetadata& meta, double value);
};
std::span<const MetadataColumn> MetadataColumns();

// The levels of one drop as the files carry them: depth in metres (NaN where
// it cannot be known), temperature in degrees Celsius (NaN when missing) and
// one quality flag per level.
struct Levels {
  std::vector<double> depth;
  std::vector<double> temperature;
  std::vector<signed char> flags;
  // m/s per level (NaN where there is no temperature); empty when the file
  // carries no sound speed.
  std::vector<double> soundSpeed;
};

// The levels of the profile form the report's type of data names: samples
// with their fall-rate depths, every second metre, or the inflection points.
Levels LevelsOf(const XbtReport& report);

// The temperature flags written for a drop: the automatic quality control's
// flag of each level against `background` (null: the tests that need one
// are skipped), or "no QC performed" on every level without it.
std::vector<signed char> TemperatureFlags(const XbtReport& report, const Levels& levels,
                                          bool checked, const qc::Background* background);
// The same for the depths and temperatures of a cast's columns.
std::vector<signed char> TemperatureFlags(const XbtReport& report, std::span<const double> depth,
                                          std::span<const double> temperature, bool checked,
                                          const qc::Background* background);

// The sound speed of every level by the survey default (UNESCO 1983, pressure
// from depth at the drop's latitude) at practical salinity `salinity`; NaN
// where a level has no depth or temperature and on every level of a drop
// without a latitude.
std::vector<double> SoundSpeeds(const XbtReport& report, const Levels& levels, double salinity);
std::vector<double> SoundSpeeds(const XbtReport& report, std::span<const double> depth,
                                std::span<const double> temperature, double salinity);

// The cast a drop of our own recorder is written as: its report's metadata
// (CastOfReport) with the launch second the source gives, the levels given,
// their flags as our automatic quality control's, and their sound speed.
Cast CastOfDrop(const XbtReport& report, const Levels& levels,
                std::optional<int> launchSecond = std::nullopt);

// The origin named for our automatic quality control's flags.
inline constexpr const char* kAutomaticFlagsOrigin = "xbt qc";

// Identification of this program in `source` and `history`.
struct Provenance {
  std::string commandLine;  // as given, for the history attribute
  std::string dateCreated;  // ISO 8601 UTC; the current time when empty
  // The correction the casts went through, named in the global attributes
  // xbt_correction_scheme, xbt_correction_version and references and in the
  // comments of depth and temperature: its scheme ("h95", "ch14"), the
  // version of its tables and its source in words; empty when none.
  std::string correctionScheme = {};
  std::string correctionVersion = {};
  std::string correctionReference = {};
};

// Writes a cruise one cast at a time into a netCDF-4 file. Memory stays
// bounded whatever the number of casts: casts and levels are gathered in
// blocks of fixed size and written a block at a time.
class CruiseWriter {
 public:
  CruiseWriter();
  ~CruiseWriter();
  CruiseWriter(const CruiseWriter&) = delete;
  CruiseWriter& operator=(const CruiseWriter&) = delete;

  // Creates `path` (which must not exist) and defines the layout, with a
  // sound_speed variable when `soundSpeed` (each cast's levels.soundSpeed).
  bool Open(const std::string& path, const Provenance& provenance, std::string& reason,
            bool soundSpeed = false);
  // Appends one cast and its levels. `report`, for a cast made from one of
  // our records or exports, is that report: the per-drop elements are then
  // written as it holds them. What the file cannot hold as the cast has it
  // (an identifier cut to 8 characters, a flag past the byte's range) is
  // added to `notes` when given.
  bool Add(const Cast& cast, XbtReport* report, std::string& reason,
           std::vector<std::string>* notes = nullptr);
  // Appends a drop of our own recorder and its levels (CastOfDrop);
  // `launchSecond`, when the source gives it, is the second of the launch
  // time the report holds to the minute.
  bool Add(XbtReport& report, const Levels& levels, std::string& reason,
           std::optional<int> launchSecond = std::nullopt);
  // Writes what is gathered, the coverage attributes, and closes the file.
  bool Finish(std::string& reason);
  std::size_t ProfileCount() const;

 private:
  struct State;
  State* state_;
};

// Writes one cast as the NCEI orthogonal profile template into `path`,
// which must not exist, with a sound_speed variable when its levels carry
// one; `report` and `notes` as for CruiseWriter::Add. False, with the
// reason, when the cast has no levels or a level without depth (no usable
// fall rate), or the library refuses a step.
bool WriteNceiProfile(const std::string& path, const Cast& cast, XbtReport* report,
                      const Provenance& provenance, std::string& reason,
                      std::vector<std::string>* notes = nullptr);
// The same for a drop of our own recorder and its levels (CastOfDrop), the
// launch second as for CruiseWriter::Add.
bool WriteNceiProfile(const std::string& path, XbtReport& report, const Levels& levels,
                      const Provenance& provenance, std::string& reason,
                      std::optional<int> launchSecond = std::nullopt);

// The name of a drop's archive file: XBT_<call sign>_<yyyymmddThhmm00Z>.nc,
// the call sign kept to letters, digits and '-' ("UNKNOWN" when missing).
std::string NceiFileName(const XbtReport& report);
// The same for a cast, to the second it gives (XBT_<call sign>_<yyyymmddThhmmssZ>.nc,
// "XBT_<call sign>_<id>.nc" without a complete launch time).
std::string NceiFileName(const Cast& cast);

// Seconds since 1970-01-01 00:00 UTC of the drop's launch, to the minute of
// the header and `second` beyond it when the source gives one; absent when
// the header's date and time are incomplete or name no real time.
std::optional<double> LaunchSeconds(const XbtReport& report,
                                    std::optional<int> second = std::nullopt);

// The unique tag as profile_id: 8 upper-case hexadecimal digits; empty when missing.
std::string ProfileId(const XbtReport& report);
// A cast's profile_id: the unique tag as above, else the file's own
// identifier, else the WOD unique cast number; empty when it has none.
std::string ProfileId(const Cast& cast);

// The name of the variable of a column of flags that is not temperature_qc:
// <variable>_qc_<scheme>_<source> ("depth_qc_iquod_file").
std::string FlagVariableName(const FlagColumn& column);

// How the correction state is written: the corrections applied, in order,
// with the version of their tables ("h95-linear; ch14 (2023)"), and read back.
std::string CorrectionsText(const CorrectionState& state);
CorrectionState StateOfTexts(const std::string& equation, const std::string& corrections,
                             const std::string& basis, bool inferred);

}  // namespace xbt::netcdf
