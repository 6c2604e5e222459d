// The two netCDF layouts the xbt program writes, and the columns they share.
//
// A cruise: CF-1.8 discrete sampling geometry, featureType "profile", as a
// contiguous ragged array (H.3.4): one row per drop on the `profile`
// dimension, its levels one after another on `obs`, `rowSize` counting them.
// One drop for archiving: the NCEI netCDF profile template v2.0, orthogonal:
// profile = 1, the levels on z. Both carry the same per-drop columns, so that
// each reads back into the report it came from. The CDL of each is written
// above the function that defines it, in netcdf_layout.cpp.
#pragma once

#include <netcdf.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
// scale in their physical unit (double), others as the number they hold (int).
struct ElementColumn {
  const char* name;  // the netCDF variable
  Descriptor& (*element)(XbtReport& report);
  // The raw value itself is the number (the IMO number, which the
  // catalogue gives a scale the report does not use).
  bool identifier;
  const char* longName;
  const char* units;         // udunits text; nullptr for codes and counts
  const char* standardName;  // nullptr when CF names none
};
std::span<const ElementColumn> ElementColumns();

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
// flag of each level, or "no QC performed" on every level without it.
std::vector<signed char> TemperatureFlags(const XbtReport& report, const Levels& levels,
                                          bool checked);

// The sound speed of every level by the survey default (UNESCO 1983, pressure
// from depth at the drop's latitude) at practical salinity `salinity`; NaN
// where a level has no depth or temperature and on every level of a drop
// without a latitude.
std::vector<double> SoundSpeeds(const XbtReport& report, const Levels& levels, double salinity);

// Identification of this program in `source` and `history`.
struct Provenance {
  std::string commandLine;  // as given, for the history attribute
  std::string dateCreated;  // ISO 8601 UTC; the current time when empty
};

// Writes a cruise one drop at a time into a netCDF-4 file. Memory stays
// bounded whatever the number of drops: drops and levels are gathered in
// blocks of fixed size and written a block at a time.
class CruiseWriter {
 public:
  CruiseWriter();
  ~CruiseWriter();
  CruiseWriter(const CruiseWriter&) = delete;
  CruiseWriter& operator=(const CruiseWriter&) = delete;

  // Creates `path` (which must not exist) and defines the layout, with a
  // sound_speed variable when `soundSpeed` (each drop's Levels::soundSpeed).
  bool Open(const std::string& path, const Provenance& provenance, std::string& reason,
            bool soundSpeed = false);
  // Appends one drop and its levels; `launchSecond`, when the source gives
  // it, is the second of the launch time the report holds to the minute.
  bool Add(XbtReport& report, const Levels& levels, std::string& reason,
           std::optional<int> launchSecond = std::nullopt);
  // Writes what is gathered, the coverage attributes, and closes the file.
  bool Finish(std::string& reason);
  std::size_t ProfileCount() const;

 private:
  struct State;
  State* state_;
};

// Writes one drop as the NCEI orthogonal profile template into `path`, which
// must not exist, with a sound_speed variable when the levels carry one and
// the launch second as for CruiseWriter::Add. False, with the reason, when
// the drop has no depths (no usable fall rate) or the library refuses a step.
bool WriteNceiProfile(const std::string& path, XbtReport& report, const Levels& levels,
                      const Provenance& provenance, std::string& reason,
                      std::optional<int> launchSecond = std::nullopt);

// The name of a drop's archive file: XBT_<call sign>_<yyyymmddThhmm00Z>.nc,
// the call sign kept to letters, digits and '-' ("UNKNOWN" when missing).
std::string NceiFileName(const XbtReport& report);

// Seconds since 1970-01-01 00:00 UTC of the drop's launch, to the minute of
// the header and `second` beyond it when the source gives one; absent when
// the header's date and time are incomplete or name no real time.
std::optional<double> LaunchSeconds(const XbtReport& report,
                                    std::optional<int> second = std::nullopt);

// The unique tag as profile_id: 8 upper-case hexadecimal digits; empty when missing.
std::string ProfileId(const XbtReport& report);

}  // namespace xbt::netcdf
