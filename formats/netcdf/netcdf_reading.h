// What the readers of every netCDF layout share: variables found by name
// with their shapes, reads checked against type, shape and the bounds
// before memory is taken, fill values as NaN, flags held to their scale,
// CF time units, and the notes each reader gives on the values of a cast.
// Used by the readers in netcdf_*_reader.cpp only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../../cast/cast.h"
#include "../../cast/cast_reader.h"
#include "netcdf_file.h"

namespace xbt::netcdf::reading {

// A file being read into casts: the open file, where casts and notes go,
// and the outcome so far.
struct Source {
  NetcdfFile& nc;
  const CastSink& take;
  const NoteSink& notes;
  ReadOutcome outcome;
  bool stopped = false;  // the sink asked for no more casts

  // Not ok, with `reason`; false, for a reader to return.
  bool Refuse(std::string reason);
  void Note(const std::string& line) const;
  // Names the impossible values of `cast` (position, time, depths) as notes
  // placed at `where`, then hands it on. False when the sink wants no more.
  bool Deliver(Cast& cast, const std::string& where);
};

// A variable found by name, with its shape; absent when `id` is -1.
struct Var {
  int id = -1;
  std::string name;
  VariableShape shape;
  bool present() const { return id >= 0; }
};
Var Find(const NetcdfFile& nc, const std::string& name);

// The number a value the file marks as missing reads as: its _FillValue or
// missing_value, the library's default fill of its type, or NaN.
struct Missing {
  std::vector<double> values;
  bool single = false;  // a float variable: values as written in decimal
};
Missing MissingOf(const NetcdfFile& nc, const Var& var);

// The numbers of the block at `start` of `count` values of `var`, in row
// order, missing values as NaN. Refused (false, the source's reason set)
// when the variable is not numeric, the block does not lie within it, or it
// holds more than `bound` values.
bool ReadBlock(Source& source, const Var& var, const std::vector<std::size_t>& start,
               const std::vector<std::size_t>& count, std::size_t bound,
               std::vector<double>& values);
// Values first .. first + n - 1 along the first dimension of a variable
// whose other dimensions are all one long (or of a scalar, first 0, n 1).
bool ReadRun(Source& source, const Var& var, std::size_t first, std::size_t n, std::size_t bound,
             std::vector<double>& values);
// One value of such a variable; NaN when it is absent.
bool ReadOne(Source& source, const Var& var, std::size_t at, double& value);

// Rows first .. first + n - 1 of a text variable: char(rows, length) or
// string(rows); a char(length) or a scalar string is one row. Each row is
// cut at its first NUL and trimmed of blanks; an absent variable gives
// empty rows. Refused when the variable is of another type or shape, or its
// length passes kMaxTextLength.
bool ReadTexts(Source& source, const Var& var, std::size_t first, std::size_t n,
               std::vector<std::string>& rows);
// The one text of a scalar text variable, or row `at` of a column of them.
bool ReadText(Source& source, const Var& var, std::size_t at, std::string& text);

// `text` without the blanks and NULs around it.
std::string Trimmed(std::string text);

// The flag a file value is: a whole number 0 .. 254, else kNoFlag. Values
// that are numbers but no flag are counted in `bad` (the first kept in
// `first`), for one note a column.
struct FlagReading {
  std::size_t bad = 0;
  double first = 0;
  std::size_t firstLevel = 0;
};
std::uint8_t FlagOf(double value, std::size_t level, FlagReading& reading);
// The flags of `values`, noting at `where` those that are no flag.
std::vector<std::uint8_t> FlagsOf(const Source& source, const std::vector<double>& values,
                                  const std::string& where, const std::string& column);

// A count the file holds as a number: a whole number within 0 .. `bound`.
// Missing (NaN) gives `ifMissing`; anything else is refused, naming `what`.
bool CountOf(Source& source, double value, std::size_t bound, const std::string& what,
             std::size_t ifMissing, std::size_t& count);

// A whole number that fits `int`, else absent: codes and dates held as
// floating point.
std::optional<int> IntegerOf(double value);
// The same for a text holding one ("052" gives 52); absent for any other text.
std::optional<long long> IntegerOfText(const std::string& text);

// Seconds since 1970-01-01 00:00:00 UTC of `value` in CF time `units`
// ("days since 1950-01-01 00:00:00 UTC"); absent for units of no such form
// or a value out of the years 1 .. 9999.
std::optional<double> SecondsOfCfTime(double value, const std::string& units);

// The instant as a cast holds it, to the millisecond.
CastTime CastTimeOfSeconds(double seconds);

// The decimal a single-precision value was written from (its shortest
// form): 0.67f reads as 0.67, not 0.6700000166893005.
double AsWritten(float value);

// A number as a note names it: its shortest decimal ("1e+20", "139.5").
std::string Decimal(double value);

// "profile 3" for the cast at index 2.
std::string Place(const char* kind, std::size_t index);

// Why a cast of `levels` levels, more than kMaxLevels, is refused:
// "70000 levels, more than a cast may hold (65534)".
std::string TooManyLevels(std::size_t levels);

}  // namespace xbt::netcdf::reading

namespace xbt::netcdf::reading {

// ---- the layouts ---------------------------------------------------------------------

bool ReadCfRagged(Source& source);
bool ReadNceiOrthogonal(Source& source);
bool ReadMqnc(Source& source);
bool ReadImos(Source& source);
bool ReadWod(Source& source, bool ragged);

}  // namespace xbt::netcdf::reading
