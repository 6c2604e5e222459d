/*
 * Turns the variables of an open netCDF file into checked numbers, texts, flags, counts and times,
 * from which a layout's reader can build casts. A variable is looked up once by name, then read in
 * blocks or rows; type, shape and bound are tested before the library is asked for data, and
 * missing numbers come out as NaN. The Source carries the state shared by these steps: the file,
 * the outcome, the note sink and the stop flag. A failing read records its reason there and
 * returns false, which the caller is to pass straight up. A finished cast goes through Deliver,
 * which checks its columns, notes impossible values and hands it to the sink.
 */
#include "formats/netcdf/netcdf_reading.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "formats/netcdf/netcdf_reader.h"

namespace xbt::netcdf::reading {

namespace {

// Stands for a missing number in everything read here. It equals nothing, itself included, so it
// has to be tested with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The most notes of one kind a cast gets; the rest are counted.
constexpr std::size_t kNotesOfAKind = 3;

std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

const char* TypeName(nc_type type) {
  switch (type) {
    case NC_CHAR: return "text";
    case NC_STRING: return "strings";
    default: return IsNumericType(type) ? "numbers" : "a type of the file's own";
  }
}

// The library's default fill of a numeric type, used when a variable names
// no fill value of its own.
double DefaultFill(nc_type type) {
  switch (type) {
    case NC_BYTE: return NC_FILL_BYTE;
    case NC_UBYTE: return NC_FILL_UBYTE;
    case NC_SHORT: return NC_FILL_SHORT;
    case NC_USHORT: return NC_FILL_USHORT;
    case NC_INT: return NC_FILL_INT;
    case NC_UINT: return NC_FILL_UINT;
    // The 64-bit fills are rounded when turned into double. Values of the variable reach the
    // comparison as doubles too, rounded in the same way, so a stored fill still compares equal.
    case NC_INT64: return static_cast<double>(NC_FILL_INT64);
    case NC_UINT64: return static_cast<double>(NC_FILL_UINT64);
    case NC_FLOAT: return NC_FILL_FLOAT;
    default: return NC_FILL_DOUBLE;
  }
}

// For a float variable the comparison is also made in float, since an attribute may hold the same
// number in double: -99.99 stored as a float and widened differs from the double -99.99, yet both
// narrow to one float.
bool IsMissingValue(double value, const Missing& missing) {
  if (std::isnan(value)) return true;
  for (double m : missing.values)
    if (value == m || (missing.single && static_cast<float>(value) == static_cast<float>(m)))
      return true;
  // Fill values of floating types near 9.97e36, however they were stored.
  return std::fabs(value) >= 9.9e36;
}

// The product of `count`, or a number past `bound` when it would overflow.
std::size_t Total(const std::vector<std::size_t>& count, std::size_t bound) {
  // Starts at 1, so an empty `count`, which is how a scalar is read, gives one value.
  std::size_t total = 1;
  for (std::size_t n : count) {
    // Dividing the bound instead of multiplying first keeps the product from wrapping. With a
    // bound of 10 and counts 4 and 3, 4 exceeds 10 / 3 = 3 and the result is 11, which tells that
    // the bound is passed but not the true product. The test for zero avoids a division by it.
    if (n != 0 && total > bound / n) return bound + 1;
    total *= n;
  }
  return total;
}

// `month` must be 1 to 12, as it indexes the table; CheckValues tests it first in the same
// condition. February has 28 days in 1900 and 29 in 2000.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Notes of one kind on a cast: the first few named, the rest counted.
struct NoteRun {
  std::vector<std::string> lines;
  std::size_t more = 0;
  void Add(std::string line) {
    if (lines.size() < kNotesOfAKind) lines.push_back(std::move(line));
    else ++more;
  }
  // Five bad depths give three lines of their own and then "and 2 more depths out of range", so a
  // damaged cast cannot flood the notes.
  void Tell(const Source& source, const std::string& where, const char* kind) const {
    for (const std::string& line : lines) source.Note(where + ": " + line);
    if (more > 0) source.Note(where + ": and " + std::to_string(more) + " more " + kind);
  }
};

// Only writes notes: the cast is const and goes on unchanged, whatever is found. Values that are
// not finite are passed over as missing.
void CheckValues(const Source& source, const Cast& cast, const std::string& where) {
  const CastMetadata& m = cast.meta;
  if (std::isfinite(m.latitude) && std::fabs(m.latitude) > 90.0)
    source.Note(where + ": latitude " + Number(m.latitude) + " is out of range");
  // Both customs of longitude are accepted, -180 to 180 and 0 to 360.
  if (std::isfinite(m.longitude) && (m.longitude < -180.0 || m.longitude > 360.0))
    source.Note(where + ": longitude " + Number(m.longitude) + " is out of range");
  const CastTime& t = m.time;
  // A negative part means not given. One given part is enough for the check, so a year and month
  // without a day are noted, while a wholly absent date is not.
  if (t.year >= 0 || t.month >= 0 || t.day >= 0) {
    // The order matters: the month is known to be 1 to 12 before DaysInMonth looks it up.
    const bool real = t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 &&
                      t.day >= 1 && t.day <= DaysInMonth(t.year, t.month);
    if (!real) {
      char text[80];
      std::snprintf(text, sizeof text, "launch date %04d-%02d-%02d is not a date", t.year,
                    t.month, t.day);
      source.Note(where + ": " + text);
    }
  }
  // An hour without a minute is noted as well. A missing second is accepted, but one of 60 or more
  // is not, though the note shows only hour and minute.
  if ((t.hour >= 0 || t.minute >= 0) &&
      !(t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
        (std::isnan(t.second) || (t.second >= 0 && t.second < 60)))) {
    char text[80];
    std::snprintf(text, sizeof text, "launch time %02d:%02d is not a time", t.hour, t.minute);
    source.Note(where + ": " + text);
  }
  NoteRun depths, jumps, temperatures;
  const CastLevels& l = cast.levels;
  double above = kNaN;
  for (std::size_t i = 0; i < l.size(); ++i) {
    const double z = l.depth[i];
    const std::string level = "level " + std::to_string(i + 1) + ": ";
    if (std::isfinite(z) && (z < -5.0 || z > 12000.0))
      depths.Add(level + "depth " + Number(z) + " m is out of range");
    if (std::isfinite(z) && std::isfinite(above) && std::fabs(z - above) > 1000.0)
      jumps.Add(level + "depth jumps by " + Number(z - above) + " m from the level above");
    // Keeps the last finite depth, so a gap does not hide a jump: for depths 10, missing, 1500 the
    // third level is noted as jumping by 1490 m.
    if (std::isfinite(z)) above = z;
    // The temperature column may be shorter than the depths; levels past its end count as missing.
    const double celsius = i < l.temperature.size() ? l.temperature[i] : kNaN;
    if (std::isfinite(celsius) && (celsius < -5.0 || celsius > 50.0))
      temperatures.Add(level + "temperature " + Number(celsius) + " degC is out of range");
  }
  depths.Tell(source, where, "depths out of range");
  jumps.Tell(source, where, "jumps of depth");
  temperatures.Tell(source, where, "temperatures out of range");
}

// Cut to the first NUL, trimmed.
std::string RowText(const char* begin, std::size_t length) {
  // A text that fills its whole row has no NUL at its end, so the search for one is held to the
  // row's length.
  return Trimmed(std::string(begin, strnlen(begin, length)));
}

}  // namespace

// Returns false so that a reader can record the reason and leave in one statement. A later refusal
// would replace the reason, so callers stop at the first.
bool Source::Refuse(std::string reason) {
  outcome.ok = false;
  outcome.reason = std::move(reason);
  return false;
}

void Source::Note(const std::string& line) const {
  if (notes) notes(line);
}

// False means either a refusal or a sink that wants no more; `stopped` is set here only for the
// latter. The columns are checked before CheckValues walks them, and the cast is counted before
// the sink sees it, so the one it stops at is included in the count.
bool Source::Deliver(Cast& cast, const std::string& where) {
  if (const std::string misfit = CheckColumns(cast.levels); !misfit.empty())
    return Refuse(where + ": " + misfit);
  CheckValues(*this, cast, where);
  ++outcome.casts;
  if (take && !take(cast)) stopped = true;
  return !stopped;
}

// A variable that is not there is no error here. The name is kept for use in messages, and the id
// is set only once the shape has been read too.
Var Find(const NetcdfFile& nc, const std::string& name) {
  Var var;
  var.name = name;
  const int id = nc.FindVariable(name.c_str());
  if (id >= 0 && nc.Shape(id, var.shape)) var.id = id;
  return var;
}

Missing MissingOf(const NetcdfFile& nc, const Var& var) {
  Missing missing;
  if (!var.present()) return missing;
  missing.single = var.shape.type == NC_FLOAT;
  for (const char* name : {"_FillValue", "missing_value"})
    for (double value : nc.NumberAttributes(var.id, name)) missing.values.push_back(value);
  // The default fill applies unless _FillValue is given; a missing_value alone does not replace
  // it, so both are then treated as missing.
  if (!nc.HasAttribute(var.id, "_FillValue")) missing.values.push_back(DefaultFill(var.shape.type));
  return missing;
}

// Reads a hyperslab, with `start` and `count` holding one entry per dimension, both empty for a
// scalar. An absent variable gives as many NaN as were asked for, so optional columns need no
// special case in the callers.
bool ReadBlock(Source& source, const Var& var, const std::vector<std::size_t>& start,
               const std::vector<std::size_t>& count, std::size_t bound,
               std::vector<double>& values) {
  // The bound is tested before `values` is sized, so a huge count from a damaged file is refused
  // rather than allocated.
  const std::size_t total = Total(count, bound);
  if (total > bound)
    return source.Refuse(var.name + ": " + std::to_string(total) + " values at once, more than " +
                         std::to_string(bound));
  values.assign(total, kNaN);
  if (!var.present() || total == 0) return true;
  if (!IsNumericType(var.shape.type))
    return source.Refuse(var.name + " holds " + TypeName(var.shape.type) + ", not numbers");
  if (start.size() != var.shape.rank() || count.size() != var.shape.rank())
    return source.Refuse(var.name + " has " + std::to_string(var.shape.rank()) +
                         " dimensions where " + std::to_string(count.size()) + " are expected");
  // Written as a subtraction because start + count could wrap; the start is tested first so that
  // the subtraction cannot. With length 10 and start 8, a count of 3 exceeds the 2 left and is
  // refused.
  for (std::size_t d = 0; d < count.size(); ++d)
    if (start[d] > var.shape.lengths[d] || count[d] > var.shape.lengths[d] - start[d])
      return source.Refuse(var.name + " is shorter than its dimensions say");
  if (!source.nc.Get(var.id, start, count, values.data()))
    return source.Refuse(var.name + ": " + source.nc.error());
  const Missing missing = MissingOf(source.nc, var);
  // Missing values are sought before floats are rewritten in their decimal form, so the fills are
  // compared with the numbers as the library gave them.
  for (double& v : values) {
    if (IsMissingValue(v, missing)) v = kNaN;
    else if (missing.single) v = AsWritten(static_cast<float>(v));
  }
  return true;
}

// Reads `n` rows from `first` along the first dimension. Further dimensions are allowed only at
// length 1, as in latitude(profile, 1).
bool ReadRun(Source& source, const Var& var, std::size_t first, std::size_t n, std::size_t bound,
             std::vector<double>& values) {
  if (!var.present()) {
    values.assign(n, kNaN);
    return true;
  }
  const std::size_t rank = var.shape.rank();
  if (rank == 0) {
    // A scalar can serve only row 0, so a file with a single profile may leave out the profile
    // dimension.
    if (first + n > 1) return source.Refuse(var.name + " holds one value, not one per profile");
    // The empty start and count read one value; the resize drops it again when no rows were asked
    // for.
    return ReadBlock(source, var, {}, {}, bound, values) && (values.resize(n), true);
  }
  std::vector<std::size_t> start(rank, 0), count(rank, 1);
  start[0] = first;
  count[0] = n;
  for (std::size_t d = 1; d < rank; ++d)
    if (var.shape.lengths[d] != 1)
      return source.Refuse(var.name + " has " + std::to_string(rank) +
                           " dimensions, where one value a row is expected");
  return ReadBlock(source, var, start, count, bound, values);
}

// An absent variable gives NaN and true; on failure `value` is left as it was.
bool ReadOne(Source& source, const Var& var, std::size_t at, double& value) {
  std::vector<double> values;
  if (!ReadRun(source, var, at, 1, 1, values)) return false;
  value = values.empty() ? kNaN : values[0];
  return true;
}

bool ReadTexts(Source& source, const Var& var, std::size_t first, std::size_t n,
               std::vector<std::string>& rows) {
  // The rows start out empty, which is also the result for an absent variable.
  rows.assign(n, std::string());
  if (!var.present() || n == 0) return true;
  const VariableShape& s = var.shape;
  if (s.type == NC_STRING) {
    if (s.rank() > 1) return source.Refuse(var.name + " has more dimensions than a column of texts");
    if (s.rank() == 0) {
      if (first + n > 1) return source.Refuse(var.name + " holds one text, not one per profile");
      std::vector<std::string> one;
      if (!source.nc.Get(var.id, {}, {}, one, kMaxTextLength))
        return source.Refuse(var.name + ": " + source.nc.error());
      rows[0] = Trimmed(one.empty() ? std::string() : one[0]);
      return true;
    }
    if (first > s.lengths[0] || n > s.lengths[0] - first)
      return source.Refuse(var.name + " is shorter than its dimensions say");
    if (!source.nc.Get(var.id, {first}, {n}, rows, kMaxTextLength))
      return source.Refuse(var.name + ": " + source.nc.error());
    for (std::string& row : rows) row = Trimmed(row);
    return true;
  }
  if (s.type != NC_CHAR)
    return source.Refuse(var.name + " holds " + TypeName(s.type) + ", not text");
  if (s.rank() == 0 || s.rank() > 2)
    return source.Refuse(var.name + " has " + std::to_string(s.rank()) +
                         " dimensions, where a text or a column of texts is expected");
  const std::size_t length = s.lengths.back();
  if (length > kMaxTextLength)
    return source.Refuse(var.name + " is " + std::to_string(length) +
                         " characters long, more than a text holds (" +
                         std::to_string(kMaxTextLength) + ")");
  // For one dimension the count is the text's length already. For two, the first entry is replaced
  // below, giving {n, length}.
  std::vector<std::size_t> start(s.rank(), 0), count(s.rank(), length);
  if (s.rank() == 2) {
    if (first > s.lengths[0] || n > s.lengths[0] - first)
      return source.Refuse(var.name + " is shorter than its dimensions say");
    start[0] = first;
    count[0] = n;
  } else if (first + n > 1) {
    return source.Refuse(var.name + " holds one text, not one per profile");
  }
  if (length == 0) return true;
  // The rows lie end to end without separators: with a length of 8, row 2 starts at character 16.
  std::string block(n * length, '\0');
  if (!source.nc.Get(var.id, start, count, block.data()))
    return source.Refuse(var.name + ": " + source.nc.error());
  for (std::size_t r = 0; r < n; ++r) rows[r] = RowText(block.data() + r * length, length);
  return true;
}

bool ReadText(Source& source, const Var& var, std::size_t at, std::string& text) {
  std::vector<std::string> rows;
  // A variable that holds just one text, a scalar string or a single row of characters, is read at
  // row 0 whatever `at` is, so one text can serve every profile. Others are read at row `at`.
  if (var.present() && var.shape.rank() == (var.shape.type == NC_STRING ? 0u : 1u)) {
    if (!ReadTexts(source, var, 0, 1, rows)) return false;
  } else if (!ReadTexts(source, var, at, 1, rows)) {
    return false;
  }
  text = rows.empty() ? std::string() : rows[0];
  return true;
}

// NUL counts as blank because fixed-width texts are often padded with it. Blanks inside the text
// stay, and a text of blanks alone becomes empty.
std::string Trimmed(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  return text.substr(first);
}

// Whole numbers from 0 to 254 pass. Others, such as 300, -1 or 2.5, become kNoFlag and are counted
// in `reading`, which keeps the first with its level. NaN is simply missing and is not counted.
std::uint8_t FlagOf(double value, std::size_t level, FlagReading& reading) {
  if (std::isnan(value)) return kNoFlag;
  if (value >= 0 && value <= 254 && value == std::floor(value)) return static_cast<std::uint8_t>(value);
  if (reading.bad++ == 0) {
    reading.first = value;
    reading.firstLevel = level;
  }
  return kNoFlag;
}

// One note covers the whole column: three bad flags, the first 300 at index 4, give "3 levels hold
// no flag (300 at level 5), read as missing".
std::vector<std::uint8_t> FlagsOf(const Source& source, const std::vector<double>& values,
                                  const std::string& where, const std::string& column) {
  std::vector<std::uint8_t> flags(values.size(), kNoFlag);
  FlagReading reading;
  for (std::size_t i = 0; i < values.size(); ++i) flags[i] = FlagOf(values[i], i, reading);
  if (reading.bad > 0)
    source.Note(where + ": " + column + ": " + std::to_string(reading.bad) +
                (reading.bad == 1 ? " level holds" : " levels hold") + " no flag (" +
                Number(reading.first) + " at level " + std::to_string(reading.firstLevel + 1) +
                "), read as missing");
  return flags;
}

// A missing value gives `ifMissing`, which is not held to `bound`, so the caller must pass one
// that fits.
bool CountOf(Source& source, double value, std::size_t bound, const std::string& what,
             std::size_t ifMissing, std::size_t& count) {
  if (std::isnan(value)) {
    count = ifMissing;
    return true;
  }
  if (!(value >= 0) || value != std::floor(value))
    return source.Refuse(what + " is " + Number(value) + ", not a count");
  // Infinity gets past the whole-number test and is caught here. The cast below relies on both
  // tests, as converting a double out of range is undefined.
  if (value > static_cast<double>(bound))
    return source.Refuse(what + " is " + Number(value) + ", more than " + std::to_string(bound));
  count = static_cast<std::size_t>(value);
  return true;
}

// The range is tested before the cast for the same reason. 7.0 gives 7; 7.5, NaN and 3e9 give
// nothing.
std::optional<int> IntegerOf(double value) {
  if (!std::isfinite(value) || value != std::floor(value) || value < -2147483648.0 ||
      value > 2147483647.0)
    return std::nullopt;
  return static_cast<int>(value);
}

std::optional<long long> IntegerOfText(const std::string& text) {
  const std::string t = Trimmed(text);
  long long value = 0;
  const char* begin = t.data();
  // from_chars accepts a minus but no plus, so the plus is stepped over by hand. The whole text
  // must be used up: "+12" gives 12, "12a" nothing, and neither does a number too large for long
  // long.
  if (!t.empty() && t[0] == '+') ++begin;
  const auto [end, error] = std::from_chars(begin, t.data() + t.size(), value);
  if (t.empty() || error != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// Gives seconds since 1970 in UTC. A value of 2 with "hours since 1970-01-02 00:00 +01:00" gives
// 86400 - 3600 + 7200 = 90000. Months and years have no fixed length and are not among the units
// taken.
std::optional<double> SecondsOfCfTime(double value, const std::string& units) {
  if (!std::isfinite(value)) return std::nullopt;
  std::string u;
  // Lower case throughout, so the "T" and "Z" of an ISO time are matched below as "t" and "z".
  for (char c : units) u += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t since = u.find(" since ");
  if (since == std::string::npos) return std::nullopt;
  const std::string unit = Trimmed(u.substr(0, since));
  double factor = 0;
  if (unit == "seconds" || unit == "second" || unit == "secs" || unit == "sec" || unit == "s")
    factor = 1;
  else if (unit == "minutes" || unit == "minute" || unit == "mins" || unit == "min")
    factor = 60;
  else if (unit == "hours" || unit == "hour" || unit == "hrs" || unit == "hr" || unit == "h")
    factor = 3600;
  else if (unit == "days" || unit == "day" || unit == "d")
    factor = 86400;
  else
    return std::nullopt;
  // yyyy-mm-dd[ or T]hh:mm[:ss[.f]][Z| UTC| GMT| +hh[:mm]| 0:00]
  const std::string ref = Trimmed(u.substr(since + 7));
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, consumed = 0;
  double second = 0;
  if (std::sscanf(ref.c_str(), "%d-%d-%d%n", &year, &month, &day, &consumed) != 3)
    return std::nullopt;
  std::string rest = ref.substr(static_cast<std::size_t>(consumed));
  if (!rest.empty() && (rest[0] == 't' || rest[0] == ' ')) {
    int more = 0;
    const std::string clock = rest.substr(1);
    // `rest` is replaced only when a clock was read, so in "2000-01-01 utc" the zone is still
    // there for the step below and the time stays midnight.
    if (std::sscanf(clock.c_str(), "%d:%d%n", &hour, &minute, &more) == 2) {
      rest = clock.substr(static_cast<std::size_t>(more));
      if (!rest.empty() && rest[0] == ':') {
        char* end = nullptr;
        second = std::strtod(rest.c_str() + 1, &end);
        rest = end;
      }
    }
  }
  rest = Trimmed(rest);
  double offset = 0;
  if (!rest.empty() && rest != "z" && rest != "utc" && rest != "gmt") {
    int sign = 1, oh = 0, om = 0;
    std::string zone = rest;
    if (zone[0] == '+' || zone[0] == '-') {
      sign = zone[0] == '-' ? -1 : 1;
      zone = zone.substr(1);
    }
    if (std::sscanf(zone.c_str(), "%d:%d", &oh, &om) < 1) return std::nullopt;
    // Four digits without a colon are hours and minutes run together: "+0530" is read as 530 and
    // split into 5 and 30, an offset of 19800 seconds.
    if (zone.find(':') == std::string::npos && zone.size() == 4) {
      om = oh % 100;
      oh /= 100;
    }
    offset = sign * (oh * 3600.0 + om * 60.0);
  }
  CastTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  const std::optional<double> base = EpochSeconds(t);
  if (!base) return std::nullopt;
  // A zone ahead of UTC reaches the reference clock time earlier, so its offset is taken away.
  const double seconds = *base - offset + value * factor;
  // Within the years 1 .. 9999.
  if (!(seconds >= -62135596800.0 && seconds < 253402300800.0)) return std::nullopt;
  return seconds;
}

CastTime CastTimeOfSeconds(double seconds) {
  // Rounded to the millisecond before it is split, so that the carry reaches the minute: 119.9996
  // becomes 120, two minutes and 0 seconds, not one minute and 60. The second rounding below
  // clears the binary remainder the split leaves.
  const double rounded = std::round(seconds * 1000.0) / 1000.0;
  CastTime t = TimeOfEpoch(rounded);
  if (!std::isnan(t.second)) t.second = std::round(t.second * 1000.0) / 1000.0;
  return t;
}

double AsWritten(float value) {
  if (!std::isfinite(value)) return value;
  char text[32];
  // to_chars writes no NUL, so one character is held back for the one strtod needs.
  const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

std::string Decimal(double value) { return Number(value); }

// Counts from 1 for the reader of a note: "profile" and index 2 give "profile 3".
std::string Place(const char* kind, std::size_t index) {
  return std::string(kind) + " " + std::to_string(index + 1);
}

// Only words the reason; comparing with kMaxLevels and refusing are up to the caller.
std::string TooManyLevels(std::size_t levels) {
  return std::to_string(levels) + " levels, more than a cast may hold (" +
         std::to_string(kMaxLevels) + ")";
}

}  // namespace xbt::netcdf::reading
