/*
 * Converts casts between WOD's record form and the program's common cast model, in both
 * directions. Reading fills fields and level columns, and keeps further entries as coded values
 * under keys such as "v1.flag", "pi1", "b2" or "t1.5". Writing looks the same keys up again, so a
 * key changed on one side must change on the other. Where a field and a header tell the same
 * thing, the header's digits stay while they still read back as the field. Odd values met on
 * reading become notes; on writing, a depth, position or measured value that does not fit refuses
 * the cast.
 */
#include "formats/wod/wod_cast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "corrections/correction_state.h"

namespace xbt::wod {

namespace {

// Fills the places of a column for which the cast has no value, and makes Derive leave a header
// alone.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Used by ReadSecondaryFields to multiply and by WodOfCast to divide. Both must use this same
// constant, or an unchanged speed would no longer compare equal to its header.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;
constexpr double kZeroCelsius = 273.15;
// Level notes of one cast beyond which only their number is told.
constexpr int kLevelNotes = 10;

// Table 3 of the manual: the depth-dependent variables.
// code  name                 units
constexpr WodVariableInfo kVariables[] = {
    {1, "Temperature", "degC"},
    {2, "Salinity", "1"},
    {3, "Oxygen", "umol/kg"},
    {4, "Phosphate", "umol/kg"},
    {6, "Silicate", "umol/kg"},
    {8, "Nitrate", "umol/kg"},
    {9, "pH", "1"},
    {11, "Chlorophyll", "ug/l"},
    {17, "Alkalinity", "meq/l"},
    {20, "pCO2", "uatm"},
    {21, "DIC", "mmol/l"},
    {24, "Transmissivity", "1/m"},
    {25, "Pressure", "dbar"},
    {26, "Air temperature", "degC"},
    {27, "CO2 warming", "degC"},
    {28, "xCO2 atmosphere", "ppm"},
    {29, "Air pressure", "mbar"},
    {30, "Latitude", "degrees_north"},
    {31, "Longitude", "degrees_east"},
    {32, "Julian year-day", "day"},
    {33, "Tritium", "TU"},
    {34, "Helium", "nmol/kg"},
    {35, "Delta Helium-3", "percent"},
    {36, "Delta Carbon-14", "permil"},
    {37, "Delta Carbon-13", "permil"},
    {38, "Argon", "nmol/kg"},
    {39, "Neon", "nmol/kg"},
    {40, "CFC 11", "pmol/kg"},
    {41, "CFC 12", "pmol/kg"},
    {42, "CFC 113", "pmol/kg"},
    {43, "Delta Oxygen-18", "permil"},
};

// The names the cast model gives the variables with columns of their own.
constexpr int kTemperature = 1, kSalinity = 2;
// Secondary headers read into fields of the metadata.
constexpr int kBottomDepth = 10, kWindDirection = 21, kWindSpeed = 22, kDryBulb = 24,
              kProbeType = 29, kRecorder = 32, kDepthCorrection = 33, kDepthFix = 54,
              kShipSpeed = 49, kOriginatorFlagSet = 96;

// `format` must hold one conversion for a double and no other. A result longer than 63 characters
// is cut.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Century years are leap years when 400 divides them: 2000 is one, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must lie within 1 .. 12, as it indexes the table; CastOfWod tests the month before it
// calls this.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Gives the first entry when a code occurs twice, and nullptr when it is absent. The pointer goes
// into `entries` and is lost once that vector grows.
const WodCode* FindCode(const std::vector<WodCode>& entries, int code) {
  for (const WodCode& entry : entries)
    if (entry.code == code) return &entry;
  return nullptr;
}

// Appends without looking for an earlier value of the same code, so repeated headers keep their
// number and order.
void AddCode(CastMetadata& m, std::string code, std::string value) {
  m.codes.push_back({std::move(code), std::move(value)});
}

// A coded entry as coded values: its value, and IQuOD's mark when it says
// something.
void AddEntry(CastMetadata& m, const std::string& key, const WodCode& entry, bool iquod) {
  // The text form keeps the decimals written, which a double would lose. EntriesOf reads both the
  // value and the ".mark" code back, and takes a missing mark as the entry's default.
  AddCode(m, key, entry.value.Text());
  if (iquod && entry.mark != '0') AddCode(m, key + ".mark", std::string(1, entry.mark));
}

// Decimal hours as hour, minute and second, to the millisecond (WOD's
// hundredths of an hour are whole multiples of 36 s).
struct Clock {
  // -1 here and in `minute`, with NaN in `second`, means that there is no clock.
  int hour = -1;
  int minute = -1;
  double second = kNaN;
};

// Used for reading, and by HoursOf to test its candidates, so both directions agree on the
// rounding. Hours of 24 and more are split all the same, 25.5 giving 25 h 30 min; CastOfWod notes
// them.
Clock ClockOfHours(double hours) {
  Clock clock;
  // The upper limit keeps the millisecond count and the hour well inside their integer types.
  if (!std::isfinite(hours) || hours < 0.0 || hours > 1e6) return clock;
  // Rounded to whole milliseconds first, and split in integers after that. 1.1 h gives 3960000 ms,
  // hence 1 h, 6 min and 0 s, where splitting the double could end at 5 min and nearly 60 s.
  const long long millis = std::llround(hours * 3600.0 * 1000.0);
  clock.hour = static_cast<int>(millis / 3600000);
  clock.minute = static_cast<int>(millis / 60000 % 60);
  clock.second = static_cast<double>(millis % 60000) / 1000.0;
  return clock;
}

// Notes about levels, up to kLevelNotes of them; the rest counted.
class LevelNotes {
 public:
  // Holds a reference, so the vector must outlive this object.
  explicit LevelNotes(std::vector<std::string>& notes) : notes_(notes) {}
  // The closing count is written here because it is known only when the last level has been looked
  // at. In CastOfWod that is on return, and it lands in the caller's vector after the notes told
  // one by one.
  ~LevelNotes() {
    if (more_ > 0)
      notes_.push_back("and " + std::to_string(more_) + " more levels with impossible values");
  }
  LevelNotes(const LevelNotes&) = delete;
  LevelNotes& operator=(const LevelNotes&) = delete;

  void Add(std::size_t level, const std::string& what) {
    // With 13 impossible values the first ten are told and `more_` ends at 3.
    if (told_ < kLevelNotes) {
      notes_.push_back("level " + std::to_string(level + 1) + ": " + what);
      ++told_;
    } else {
      ++more_;
    }
  }

 private:
  std::vector<std::string>& notes_;
  int told_ = 0;
  int more_ = 0;
};

// A secondary header's value; NaN when the cast has none.
double HeaderValue(const WodCast& wod, int code) {
  // The entry must also hold a number: a header that is there but empty gives NaN, just like one
  // that is absent.
  const WodCode* entry = FindCode(wod.secondary, code);
  return entry != nullptr && entry->value.Present() ? entry->value.Value() : kNaN;
}

// Secondary headers that are fields of the metadata too.
void ReadSecondaryFields(const WodCast& wod, CastMetadata& m) {
  // Goes through the entries in file order, so the last of several with one code decides the
  // field. The entries themselves stay in the cast's codes, where WodOfCast finds them again.
  for (const WodCode& entry : wod.secondary) {
    if (!entry.value.Present()) continue;
    const double value = entry.value.Value();
    switch (entry.code) {
      case kBottomDepth: m.waterDepth = value; break;
      case kWindDirection:
        // The header counts in tens of degrees, so 27 becomes 270. Values outside 1 .. 36 name no
        // direction and leave the field unset, though the code list still holds them.
        if (value >= 1.0 && value <= 36.0) m.windDirection = value * 10.0;
        break;
      case kWindSpeed: m.windSpeed = value * kMetresPerSecondPerKnot; break;
      case kDryBulb: m.airTemperature = value + kZeroCelsius; break;
      case kProbeType: m.wodProbeType = static_cast<int>(value); break;
      case kRecorder: m.recorderCode = static_cast<int>(value); break;
      case kShipSpeed: m.shipSpeed = value * kMetresPerSecondPerKnot; break;
      default: break;
    }
  }
}

}  // namespace

// An unknown code gives an entry with empty texts, not null pointers, so callers can test the
// first character of the name.
WodVariableInfo FindWodVariable(int code) {
  for (const WodVariableInfo& row : kVariables)
    if (row.code == code) return row;
  return {code, "", ""};
}

// A code the column carries wins over its name. Without one the name must match the table exactly,
// letter case included: "Oxygen" gives 3, "oxygen" gives -1.
int WodCodeOf(const ExtraColumn& column) {
  if (column.code >= 1) return column.code;
  for (const WodVariableInfo& row : kVariables)
    if (column.name == row.name) return row.code;
  return -1;
}

// Does not fail: an impossible date, position or level value is kept as it came and told in
// `notes`. The metadata is filled first because the correction state and the names of the
// originator's flags are drawn from the headers.
Cast CastOfWod(const WodCast& wod, std::vector<std::string>& notes) {
  Cast cast;
  cast.format = "wod-ascii";
  CastMetadata& m = cast.meta;
  m.wodUniqueCast = wod.uniqueCast;
  m.country = wod.country;
  while (!m.country.empty() && m.country.back() == ' ') m.country.pop_back();
  while (!m.country.empty() && m.country.front() == ' ') m.country.erase(0, 1);
  // WodOfCast does not read this one back; it chooses the version anew from the uncertainties.
  AddCode(m, "version", std::string(1, wod.version));
  AddCode(m, "cruise", std::to_string(wod.cruise));
  if (wod.profileType != 0) AddCode(m, "profile type", std::to_string(wod.profileType));

  // ---- when and where
  m.time.year = wod.year;
  m.time.month = wod.month;
  m.time.day = wod.day;
  // The month is tested first because DaysInMonth may not be asked about month 0 or 13. Day 0
  // passes without a note; it is also what WodOfCast writes for a cast with no day.
  if (wod.month < 1 || wod.month > 12)
    notes.push_back("month " + std::to_string(wod.month) + " is out of range");
  else if (wod.day > DaysInMonth(wod.year, wod.month) || wod.day < 0)
    notes.push_back("day " + std::to_string(wod.day) + " is out of range for month " +
                    std::to_string(wod.month));
  if (wod.time.Present()) {
    const double hours = wod.time.Value();
    const Clock clock = ClockOfHours(hours);
    m.time.hour = clock.hour;
    m.time.minute = clock.minute;
    m.time.second = clock.second;
    // Written as a negated range so that NaN would be noted too. 24.5 h is noted and still stored
    // as hour 24, minute 30, while a negative time leaves hour and minute at -1.
    if (!(hours >= 0.0 && hours < 24.0))
      notes.push_back("time " + wod.time.Text() + " h is out of range");
  }
  m.latitude = wod.latitude.Value();
  m.longitude = wod.longitude.Value();
  // A position out of range is noted but stays in the cast. NaN compares false and gives no note.
  if (std::fabs(m.latitude) > 90.0)
    notes.push_back("latitude " + wod.latitude.Text() + " is out of range");
  if (std::fabs(m.longitude) > 180.0)
    notes.push_back("longitude " + wod.longitude.Text() + " is out of range");
  if (wod.latitudeUncertainty.Present())
    AddCode(m, "latitude uncertainty", wod.latitudeUncertainty.Text());
  if (wod.longitudeUncertainty.Present())
    AddCode(m, "longitude uncertainty", wod.longitudeUncertainty.Text());

  // ---- character data, headers
  for (const WodText& text : wod.texts) {
    // The first text of type 1 becomes the cruise and further ones become codes, in their order.
    // WodOfCast writes m.cruise ahead of those codes, which restores the sequence.
    if (text.type == 1 && m.cruise.empty())
      m.cruise = text.text;
    else
      AddCode(m, text.type == 1 ? "originator cruise" : "station", text.text);
  }
  // The variable goes into the key and the person's code into the value: variable 1 with code 215
  // becomes "pi1" holding "215".
  for (const WodInvestigator& investigator : wod.investigators)
    AddCode(m, "pi" + std::to_string(investigator.variable), std::to_string(investigator.code));
  for (const WodVariable& variable : wod.variables) {
    const std::string key = "v" + std::to_string(variable.code);
    AddCode(m, key + ".flag", std::to_string(variable.profileFlag));
    for (const WodCode& entry : variable.metadata)
      AddEntry(m, key + "." + std::to_string(entry.code), entry, wod.Iquod());
    // The flag of the temperature profile is held twice, as code "v1.flag" and in this field. When
    // writing, the field wins over the code if it is set in the WOD scheme.
    if (variable.code == kTemperature) {
      m.profileFlag = variable.profileFlag;
      m.profileFlagScheme = FlagScheme::kWod;
    }
  }
  for (const WodCode& entry : wod.secondary)
    AddEntry(m, std::to_string(entry.code), entry, wod.Iquod());
  for (const WodCode& entry : wod.biology)
    AddEntry(m, "b" + std::to_string(entry.code), entry, wod.Iquod());
  // Sets are numbered from 1 in the keys, so code 5 of the first set is "t1.5". WodOfCast counts
  // up from 1 in the same way.
  for (std::size_t s = 0; s < wod.taxa.size(); ++s) {
    for (const WodTaxon& taxon : wod.taxa[s]) {
      const std::string key = "t" + std::to_string(s + 1) + "." + std::to_string(taxon.code);
      AddCode(m, key, taxon.value.Text());
      // Two digits side by side: flag 0 and originator's flag 3 give "03". Both being 0 is left
      // unsaid, and the writer takes the missing code as two zeros.
      if (taxon.flag != 0 || taxon.originatorFlag != 0)
        AddCode(m, key + ".flags",
                std::to_string(taxon.flag) + std::to_string(taxon.originatorFlag));
    }
  }
  ReadSecondaryFields(wod, m);
  // An absent header goes in as NaN, which keeps it apart from a header that says 0.
  m.correction = corrections::StateOfWodHeaders(HeaderValue(wod, kDepthCorrection),
                                               HeaderValue(wod, kDepthFix), m.probeCode,
                                               wod.profileType == 1);

  // ---- levels
  const std::size_t n = wod.levels.size();
  const bool iquod = wod.Iquod();
  // Originator's flags are shown if the cast names a flag set in header 96 or if one such flag
  // differs from 0. Otherwise a column full of zeros would look like a judgement somebody made.
  bool originator = FindCode(wod.secondary, kOriginatorFlagSet) != nullptr;
  CastLevels& levels = cast.levels;
  levels.depth.resize(n);
  levels.temperature.assign(n, kNaN);
  // Starts out as kNoFlag, so a level without a depth keeps "no flag" and is not taken for one
  // accepted with flag 0.
  FlagColumn depthFlags{"depth", FlagScheme::kWod, FlagSource::kAutomatic, "WOD depth flag",
                        std::vector<std::uint8_t>(n, kNoFlag)};
  FlagColumn depthOriginator{"depth", FlagScheme::kOriginator, FlagSource::kFile,
                             "originator's depth flag", std::vector<std::uint8_t>(n, kNoFlag)};
  if (iquod) levels.depthUncertainty.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const WodLevel& level = wod.levels[i];
    levels.depth[i] = level.depth.Value();
    if (iquod) levels.depthUncertainty[i] = level.depthUncertainty.Value();
    if (!level.depth.Present()) continue;
    depthFlags.values[i] = static_cast<std::uint8_t>(level.depthFlag);
    depthOriginator.values[i] = static_cast<std::uint8_t>(level.depthOriginatorFlag);
    originator = originator || level.depthOriginatorFlag != 0;
  }

  struct VariableColumns {
    // Where the values of the variable at hand go: into a fixed column of the cast or into the
    // newest extra column.
    std::vector<double>* values;
    std::vector<double>* uncertainty;
    std::string name;
  };
  std::vector<FlagColumn> valueFlags;
  std::vector<FlagColumn> originatorFlags;
  for (std::size_t v = 0; v < wod.variables.size(); ++v) {
    const int code = wod.variables[v].code;
    VariableColumns target{nullptr, nullptr, ""};
    if (code == kTemperature) {
      target = {&levels.temperature, &levels.temperatureUncertainty, "temperature"};
    } else if (code == kSalinity) {
      levels.salinity.assign(n, kNaN);
      target = {&levels.salinity, &levels.salinityUncertainty, "salinity"};
    } else {
      const WodVariableInfo info = FindWodVariable(code);
      ExtraColumn column;
      // A code outside the table still gets a name: 5 becomes "variable 5". The code is stored
      // beside it, so the column can be written back without looking the name up.
      column.name = *info.name ? info.name : "variable " + std::to_string(code);
      column.units = info.units;
      column.code = code;
      column.values.assign(n, kNaN);
      levels.extra.push_back(std::move(column));
    }
    // The addresses are taken after the push_back, which may move the extra columns. They hold
    // until the next one, that is for this turn of the loop, and the name is a copy for that
    // reason.
    if (target.values == nullptr) {
      ExtraColumn& column = levels.extra.back();
      target = {&column.values, &column.uncertainty, column.name};
    }
    // Sized in an IQuOD cast alone; an empty uncertainty column is how the model says that there
    // is none.
    if (iquod) target.uncertainty->assign(n, kNaN);
    FlagColumn flags{target.name, FlagScheme::kWod, FlagSource::kAutomatic,
                     "WOD " + target.name + " flag", std::vector<std::uint8_t>(n, kNoFlag)};
    FlagColumn theirs{target.name, FlagScheme::kOriginator, FlagSource::kFile,
                      "originator's " + target.name + " flag",
                      std::vector<std::uint8_t>(n, kNoFlag)};
    for (std::size_t i = 0; i < n; ++i) {
      const WodLevel& level = wod.levels[i];
      // A level may hold fewer values than the cast has variables. The columns then keep the NaN
      // and kNoFlag they were filled with.
      if (v >= level.values.size()) continue;
      const WodValue& value = level.values[v];
      (*target.values)[i] = value.value.Value();
      if (iquod) (*target.uncertainty)[i] = value.uncertainty.Value();
      if (!value.value.Present()) continue;
      flags.values[i] = static_cast<std::uint8_t>(value.flag);
      theirs.values[i] = static_cast<std::uint8_t>(value.originatorFlag);
      originator = originator || value.originatorFlag != 0;
    }
    // Held back rather than added to the cast at once, as `originator` is settled only after the
    // last variable has been gone through.
    valueFlags.push_back(std::move(flags));
    originatorFlags.push_back(std::move(theirs));
  }
  // The extra columns are final now: the pointers above are not used again.
  const std::string set = CodeValue(m, std::to_string(kOriginatorFlagSet));
  if (!set.empty()) {
    depthOriginator.origin += " (set " + set + ")";
    for (FlagColumn& column : originatorFlags) column.origin += " (set " + set + ")";
  }
  if (n > 0 || !wod.variables.empty()) levels.flags.push_back(std::move(depthFlags));
  if (originator) levels.flags.push_back(std::move(depthOriginator));
  // Keeps a variable's own two flag columns next to each other, WOD's before the originator's.
  for (std::size_t v = 0; v < valueFlags.size(); ++v) {
    levels.flags.push_back(std::move(valueFlags[v]));
    if (originator) levels.flags.push_back(std::move(originatorFlags[v]));
  }

  // Values no ocean holds, at levels the file has not flagged.
  LevelNotes levelNotes(notes);
  // Looked up after the last flag column has been added, since a push_back could move what this
  // points to. It is nullptr when the cast has no temperature variable.
  const FlagColumn* temperatureFlags = FindFlags(levels, "temperature", FlagSource::kAutomatic);
  for (std::size_t i = 0; i < n; ++i) {
    const double depth = levels.depth[i];
    // A level already flagged in the file needs no further note. A missing depth is NaN or unset
    // and is not judged by its flag column here.
    const bool depthAccepted = wod.levels[i].depthFlag == 0;
    if (depthAccepted && depth < 0.0) levelNotes.Add(i, Format("depth %g m is negative", depth));
    if (depthAccepted && depth > 12000.0)
      levelNotes.Add(i, Format("depth %g m is deeper than any ocean", depth));
    const double temperature = levels.temperature[i];
    // Missing temperatures fail both comparisons below, being NaN, and so give no note.
    const bool accepted = temperatureFlags == nullptr || temperatureFlags->values[i] == 0;
    if (accepted && (temperature < -3.0 || temperature > 45.0))
      levelNotes.Add(i, Format("temperature %g degrees C is impossible in the sea", temperature));
  }
  return cast;
}

namespace {

// A coded value's text as a packed number: "18.00", "-0.05", "7".
bool NumberOfText(std::string_view text, WodNumber& number) {
  // Builds the number from its characters, without passing through a double, so the decimals
  // written survive. An empty text gives the default number and true, so a code that is absent is
  // no error. On false the caller must not use `number`.
  number = WodNumber{};
  if (text.empty()) return true;
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) ++i;
  long long digits = 0;
  int count = 0;
  int precision = -1;
  for (; i < text.size(); ++i) {
    // Counts the decimals from here on. A second point is no longer caught by this test and fails
    // the digit test below.
    if (text[i] == '.' && precision < 0) {
      precision = 0;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') return false;
    digits = digits * 10 + (text[i] - '0');
    ++count;
    if (precision >= 0) ++precision;
    // Stops at the tenth digit, long before `digits` could overflow.
    if (count > 9) return false;
  }
  // Turns away a text with no digit in it, such as "-" or ".".
  if (count == 0) return false;
  if (precision < 0) precision = 0;
  if (precision > 9) return false;
  number.digits = negative ? -digits : digits;
  number.precision = precision;
  // The sign takes a place in `total` but not in `significant`. "18.00" gives digits 1800,
  // precision 2, total 4; "-0.05" gives digits -5, precision 2, total 4 and significant 3.
  number.total = std::max(count, 1) + (negative ? 1 : 0);
  number.significant = number.total - (negative ? 1 : 0);
  return number.total <= 9;
}

// Coded values as entries: those whose key is `prefix` then a number, in
// their order, with IQuOD's marks.
bool EntriesOf(const CastMetadata& m, std::string_view prefix, std::vector<WodCode>& entries,
               std::string& reason) {
  // One list holds codes of many kinds, so keys that do not match are passed over in silence. With
  // prefix "v1." the key "v1.3" is an entry, while "v1.flag" and "v1.3.mark" are not, as what
  // follows the prefix is no number. A matching key whose value is no number refuses the whole
  // cast.
  for (const CodedValue& coded : m.codes) {
    const std::string_view key = coded.code;
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) continue;
    const std::string_view number = key.substr(prefix.size());
    const bool isNumber =
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        (number.size() > 1 && number[0] == '-' &&
         std::all_of(number.begin() + 1, number.end(),
                     [](char c) { return c >= '0' && c <= '9'; }));
    // Six characters at most keep std::stoi within the range of int.
    if (!isNumber || number.size() > 6) continue;
    WodCode entry;
    entry.code = std::stoi(std::string(number));
    if (!NumberOfText(coded.value, entry.value)) {
      reason = "coded value " + coded.code + " \"" + coded.value + "\" is no WOD number";
      return false;
    }
    // A mark counts only when it is a single character; otherwise the entry keeps its default one.
    const std::string mark = CodeValue(m, coded.code + ".mark");
    if (mark.size() == 1) entry.mark = mark[0];
    entries.push_back(entry);
  }
  return true;
}

// Sets the entry `code` to `value` unless it holds it already (`read` turns
// an entry's number into the field's value).
template <typename Read>
bool Derive(std::vector<WodCode>& entries, int code, double value, double coded, Read read,
            std::string& reason) {
  // NaN means the cast says nothing here, so an entry that exists is left as it is.
  if (std::isnan(value)) return true;
  auto entry = std::find_if(entries.begin(), entries.end(),
                            [&](const WodCode& e) { return e.code == code; });
  // An exact comparison is right here, because `read` repeats the arithmetic that made the field.
  // A wind header of "10.0" knots gave 10 * 1852 / 3600, gives the same double again, and so keeps
  // its written decimals.
  if (entry != entries.end() && entry->value.Present() && read(entry->value.Value()) == value)
    return true;
  // `coded` is the value in the header's units, `value` in those of the field; it is the former
  // that gets written.
  WodNumber number;
  if (!PackNumber(coded, number)) {
    reason = "secondary header " + std::to_string(code) + Format(" %g does not fit", coded);
    return false;
  }
  if (entry == entries.end()) {
    entries.push_back({code, number, '0'});
  } else {
    // Replaces the number alone, so the entry keeps its place and its mark.
    entry->value = number;
  }
  return true;
}

// The decimal hours that read back as the cast's clock, with the fewest
// decimals.
WodNumber HoursOf(const CastTime& time) {
  // A clock without seconds counts as on the full minute.
  const double second = std::isnan(time.second) ? 0.0 : time.second;
  const double hours = time.hour + time.minute / 60.0 + second / 3600.0;
  const long long millis = std::llround(second * 1000.0);
  WodNumber number;
  // Tries 0 to 7 decimals until ClockOfHours gives the same clock. 12:30:00 is 12.5 h: no decimals
  // round to 13 and fail, one gives 125 with precision 1 and fits. Seven decimals are off by 0.18
  // ms at most, which is enough to restore a whole millisecond.
  for (int precision = 0; precision <= 7; ++precision) {
    double scale = 1.0;
    for (int k = 0; k < precision; ++k) scale *= 10.0;
    WodNumber candidate;
    candidate.digits = std::llround(hours * scale);
    candidate.precision = precision;
    const Clock clock = ClockOfHours(candidate.Value());
    number = candidate;
    if (clock.hour == time.hour && clock.minute == time.minute &&
        std::llround(clock.second * 1000.0) == millis)
      break;
  }
  // Counts the digits, at least one, so midnight is written as a single 0. The width may not fall
  // below the decimals: 0:03 is 0.05 h, with one digit in 5 but two decimals, hence total 2.
  int digits = 1;
  for (long long rest = number.digits / 10; rest > 0; rest /= 10) ++digits;
  number.total = std::max(digits, number.precision);
  number.significant = number.total;
  return number;
}

}  // namespace

// The reverse of CastOfWod. Data WOD has no place for is left out with a note, while data that
// does not fit a field ends the work with false and `reason`. After false `wod` is only partly
// filled, and `notes` may already have grown.
bool WodOfCast(const Cast& cast, WodCast& wod, std::vector<std::string>& notes,
               std::string& reason) {
  wod = WodCast{};
  const CastMetadata& m = cast.meta;
  const CastLevels& levels = cast.levels;
  // Has to come first, as the level loop further down indexes the columns by level with no length
  // test of its own.
  if (const std::string why = CheckColumns(levels); !why.empty()) {
    reason = why;
    return false;
  }
  // One uncertainty column that is not empty makes the whole cast an IQuOD one. The level loop
  // asks for the same condition before it writes uncertainties.
  const bool iquod = !levels.depthUncertainty.empty() || !levels.temperatureUncertainty.empty() ||
                     !levels.salinityUncertainty.empty() ||
                     std::any_of(levels.extra.begin(), levels.extra.end(),
                                 [](const ExtraColumn& c) { return !c.uncertainty.empty(); });
  wod.version = iquod ? 'Q' : 'C';
  wod.uniqueCast = m.wodUniqueCast >= 0 ? m.wodUniqueCast : 0;
  // "99" is written for a cast without a country. The message below shows m.country, which in that
  // case cannot be the cause, since "99" has the right length.
  wod.country = m.country.empty() ? "99" : m.country;
  if (wod.country.size() != 2) {
    reason = "country code \"" + m.country + "\" is not 2 characters";
    return false;
  }
  const std::string cruise = CodeValue(m, "cruise");
  // Up to nine digits are taken as the cruise number; an empty or other text leaves the number at
  // its default.
  if (!cruise.empty() && cruise.size() <= 9 &&
      std::all_of(cruise.begin(), cruise.end(), [](char c) { return c >= '0' && c <= '9'; }))
    wod.cruise = std::stoll(cruise);
  // The limits are those of the fields' width, not of the calendar: month 13 passes, as CastOfWod
  // lets it through with a note. A negative year or month means the cast has no date.
  if (m.time.year < 0 || m.time.year > 9999 || m.time.month < 0 || m.time.month > 99) {
    reason = m.time.year < 0 || m.time.month < 0 ? "no date (a WOD cast needs its year and month)"
                                                  : "the date does not fit the WOD fields";
    return false;
  }
  wod.year = m.time.year;
  wod.month = m.time.month;
  // An unknown, negative day is written as 0.
  wod.day = std::max(m.time.day, 0);
  if (wod.day > 99) {
    reason = "day " + std::to_string(wod.day) + " does not fit its field";
    return false;
  }
  if (m.time.HasTime()) wod.time = HoursOf(m.time);
  if (!PackNumber(m.latitude, wod.latitude) || !PackNumber(m.longitude, wod.longitude)) {
    reason = "the position does not fit the WOD fields";
    return false;
  }
  if (iquod) {
    NumberOfText(CodeValue(m, "latitude uncertainty"), wod.latitudeUncertainty);
    NumberOfText(CodeValue(m, "longitude uncertainty"), wod.longitudeUncertainty);
  }
  wod.profileType = CodeValue(m, "profile type") == "1" ? 1 : 0;

  // ---- the variables: temperature, salinity, then the extra columns with a
  // code, in the order of their codes
  struct Source {
    // Points into the cast's own columns without copying them, so these must stay as they are
    // until the levels are written.
    int code;
    std::string name;
    const std::vector<double>* values;
    const std::vector<double>* uncertainty;
  };
  const auto anyValue = [](const std::vector<double>& values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return !std::isnan(v); });
  };
  std::vector<Source> sources;
  // Temperature is written even without a value when the cast has neither salinity nor extra
  // columns, so a cast of depths alone still has one variable.
  if (anyValue(levels.temperature) || (levels.salinity.empty() && levels.extra.empty()))
    sources.push_back({kTemperature, "temperature", &levels.temperature,
                       &levels.temperatureUncertainty});
  if (anyValue(levels.salinity))
    sources.push_back({kSalinity, "salinity", &levels.salinity, &levels.salinityUncertainty});
  for (const ExtraColumn& column : levels.extra) {
    // Columns from ReadWod come with code -1 and are known by name here: "Oxygen" gives 3.
    const int code = WodCodeOf(column);
    if (code < 1 || code == kTemperature || code == kSalinity) {
      notes.push_back(column.name + " left out: no WOD variable code");
      continue;
    }
    sources.push_back({code, column.name, &column.values, &column.uncertainty});
  }
  // From here on the order of `sources` is fixed: wod.variables, the flag columns and the values
  // of a level are matched to it by index.
  std::stable_sort(sources.begin(), sources.end(),
                   [](const Source& a, const Source& b) { return a.code < b.code; });
  if (!levels.soundSpeed.empty())
    notes.push_back("sound speed left out: WOD has no variable for it");
  for (const FlagColumn& column : levels.flags)
    if (column.scheme != FlagScheme::kWod && column.scheme != FlagScheme::kOriginator)
      notes.push_back(column.variable + " flags (" + FlagSchemeName(column.scheme) +
                      ", " + FlagSourceName(column.source) + ") left out: not WOD flags");

  for (const Source& source : sources) {
    WodVariable variable;
    variable.code = source.code;
    const std::string key = "v" + std::to_string(source.code);
    const std::string flag = CodeValue(m, key + ".flag");
    // The field comes first. The code "v1.flag" is the fallback for temperature and the one source
    // for the other variables, and must be a single digit.
    if (source.code == kTemperature && m.profileFlag >= 0 &&
        m.profileFlagScheme == FlagScheme::kWod)
      variable.profileFlag = m.profileFlag;
    else if (flag.size() == 1 && flag[0] >= '0' && flag[0] <= '9')
      variable.profileFlag = flag[0] - '0';
    if (!EntriesOf(m, key + ".", variable.metadata, reason)) return false;
    wod.variables.push_back(std::move(variable));
  }

  // ---- character data and headers
  if (!m.cruise.empty()) wod.texts.push_back({1, m.cruise});
  for (const CodedValue& coded : m.codes) {
    if (coded.code == "originator cruise") wod.texts.push_back({1, coded.value});
    if (coded.code == "station") wod.texts.push_back({2, coded.value});
  }
  for (const WodText& text : wod.texts)
    if (text.text.size() > 99) {
      reason = "originator's code \"" + text.text + "\" is longer than 99 characters";
      return false;
    }
  for (const CodedValue& coded : m.codes) {
    // At least one character must follow "pi". Codes that merely begin that way, or whose number
    // or value is not whole, are passed over without a note.
    if (coded.code.size() < 3 || coded.code.compare(0, 2, "pi") != 0) continue;
    WodInvestigator investigator;
    WodNumber variable, code;
    if (!NumberOfText(coded.code.substr(2), variable) || !NumberOfText(coded.value, code) ||
        variable.precision != 0 || code.precision != 0)
      continue;
    investigator.variable = static_cast<int>(variable.digits);
    investigator.code = static_cast<int>(code.digits);
    wod.investigators.push_back(investigator);
  }
  // With an empty prefix the keys that are plain numbers match, such as "10"; keys with letters or
  // a point do not. This has to run before the Derive calls, which compare the fields with these
  // entries.
  if (!EntriesOf(m, "", wod.secondary, reason) || !EntriesOf(m, "b", wod.biology, reason))
    return false;
  const auto same = [](double v) { return v; };
  // The chain ends at the first value that does not fit, so `reason` names that one. Each pair of
  // conversions undoes the other: metres per second to knots and back, kelvin to degrees Celsius
  // and back.
  bool ok = Derive(wod.secondary, kBottomDepth, m.waterDepth, m.waterDepth, same, reason) &&
            Derive(wod.secondary, kWindSpeed, m.windSpeed, m.windSpeed / kMetresPerSecondPerKnot,
                   [](double v) { return v * kMetresPerSecondPerKnot; }, reason) &&
            Derive(wod.secondary, kShipSpeed, m.shipSpeed, m.shipSpeed / kMetresPerSecondPerKnot,
                   [](double v) { return v * kMetresPerSecondPerKnot; }, reason) &&
            Derive(wod.secondary, kDryBulb, m.airTemperature, m.airTemperature - kZeroCelsius,
                   [](double v) { return v + kZeroCelsius; }, reason);
  if (ok && !std::isnan(m.windDirection)) {
    // The header holds tens of degrees, so 274 is written as 27. North is 36, not 0: a direction
    // of 3 rounds to 0 and becomes 36, which ReadSecondaryFields accepts where it would pass over
    // 0.
    double tens = std::round(m.windDirection / 10.0);
    if (tens == 0.0) tens = 36.0;
    ok = Derive(wod.secondary, kWindDirection, m.windDirection, tens,
                [](double v) { return v * 10.0; }, reason);
  }
  // Negative codes mean "unknown" in the model and become NaN, for which Derive writes nothing.
  const auto code = [](int value) { return value < 0 ? kNaN : static_cast<double>(value); };
  ok = ok &&
       Derive(wod.secondary, kProbeType, code(m.wodProbeType), code(m.wodProbeType), same,
              reason) &&
       Derive(wod.secondary, kRecorder, code(m.recorderCode), code(m.recorderCode), same, reason);
  // Header 33 from the state of a cast that holds neither header: a WOD
  // cast whose state header 54 gave keeps it as it came.
  if (ok && FindCode(wod.secondary, kDepthCorrection) == nullptr &&
      FindCode(wod.secondary, kDepthFix) == nullptr) {
    if (m.correction.equation == DepthEquation::kOriginal)
      ok = Derive(wod.secondary, kDepthCorrection, 0.0, 0.0, same, reason);
    else if (m.correction.equation == DepthEquation::kHanawa1995)
      ok = Derive(wod.secondary, kDepthCorrection, 1.0, 1.0, same, reason);
  }
  if (!ok) return false;
  // Derived headers were appended at the end and are brought into place here. The stable sort
  // keeps entries with the same code in their given order.
  std::stable_sort(wod.secondary.begin(), wod.secondary.end(),
                   [](const WodCode& a, const WodCode& b) { return a.code < b.code; });
  // Ends at the first set number without entries, so sets must be numbered from 1 without a gap,
  // as CastOfWod numbers them.
  for (int set = 1;; ++set) {
    const std::string prefix = "t" + std::to_string(set) + ".";
    std::vector<WodCode> entries;
    if (!EntriesOf(m, prefix, entries, reason)) return false;
    if (entries.empty()) break;
    std::vector<WodTaxon> taxa;
    for (const WodCode& entry : entries) {
      WodTaxon taxon{entry.code, entry.value, 0, 0};
      const std::string flags = CodeValue(m, prefix + std::to_string(entry.code) + ".flags");
      // Takes apart the two digits CastOfWod joined: "03" is flag 0 and originator's flag 3.
      // Anything else leaves both at 0.
      if (flags.size() == 2 && flags[0] >= '0' && flags[0] <= '9' && flags[1] >= '0' &&
          flags[1] <= '9') {
        taxon.flag = flags[0] - '0';
        taxon.originatorFlag = flags[1] - '0';
      }
      taxa.push_back(taxon);
    }
    wod.taxa.push_back(std::move(taxa));
  }

  // ---- levels
  const std::size_t n = levels.size();
  // Gives the first column of that variable and scheme, whatever its source, or nullptr, which
  // flagAt takes as flag 0 throughout.
  const auto flagsOf = [&](const std::string& variable, FlagScheme scheme) -> const FlagColumn* {
    for (const FlagColumn& column : levels.flags)
      if (column.variable == variable && column.scheme == scheme) return &column;
    return nullptr;
  };
  const auto flagAt = [&](const FlagColumn* column, std::size_t i, int& flag) {
    flag = 0;
    // WOD's levels have no sign for "not flagged", so kNoFlag becomes 0, the same as accepted.
    if (column == nullptr || column->values[i] == kNoFlag) return true;
    // The flag's field is one digit wide: 9 passes, 10 refuses the cast.
    if (column->values[i] > 9) {
      reason = column->variable + " flag " + std::to_string(column->values[i]) + " at level " +
               std::to_string(i + 1) + " is not one digit";
      return false;
    }
    flag = column->values[i];
    return true;
  };
  const FlagColumn* depthFlags = flagsOf("depth", FlagScheme::kWod);
  const FlagColumn* depthOriginator = flagsOf("depth", FlagScheme::kOriginator);
  std::vector<const FlagColumn*> valueFlags, originatorFlags;
  for (const Source& source : sources) {
    valueFlags.push_back(flagsOf(source.name, FlagScheme::kWod));
    originatorFlags.push_back(flagsOf(source.name, FlagScheme::kOriginator));
  }
  int lostDepths = 0;
  wod.levels.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    WodLevel& level = wod.levels[i];
    if (!PackNumber(levels.depth[i], level.depth)) {
      reason = Format("depth %g does not fit its field", levels.depth[i]);
      return false;
    }
    // Without a depth the level keeps its place but gets no values and no flags. The break counts
    // it once, however many of its variables had a value.
    if (!level.depth.Present()) {
      for (const Source& source : sources)
        if (!std::isnan((*source.values)[i])) {
          ++lostDepths;
          break;
        }
      continue;
    }
    if (!flagAt(depthFlags, i, level.depthFlag) ||
        !flagAt(depthOriginator, i, level.depthOriginatorFlag))
      return false;
    if (iquod && !levels.depthUncertainty.empty())
      PackNumber(levels.depthUncertainty[i], level.depthUncertainty);
    // One entry for each source, in the same order, so that entry v belongs to wod.variables[v].
    level.values.resize(sources.size());
    for (std::size_t v = 0; v < sources.size(); ++v) {
      WodValue& value = level.values[v];
      if (!PackNumber((*sources[v].values)[i], value.value)) {
        reason = sources[v].name + Format(" %g does not fit its field", (*sources[v].values)[i]);
        return false;
      }
      // A missing value keeps its default flags and uncertainty; a flag the cast holds for it is
      // not written.
      if (!value.value.Present()) continue;
      if (!flagAt(valueFlags[v], i, value.flag) ||
          !flagAt(originatorFlags[v], i, value.originatorFlag))
        return false;
      if (iquod && !sources[v].uncertainty->empty())
        PackNumber((*sources[v].uncertainty)[i], value.uncertainty);
    }
  }
  if (lostDepths > 0)
    notes.push_back(std::to_string(lostDepths) +
                    " levels without a depth written as missing levels, their values left out");
  return true;
}

bool AppendWodCast(const Cast& cast, std::string& out, std::vector<std::string>& notes,
                   std::string& reason) {
  // The text is built apart and joined to `out` only when both steps have succeeded, so a refused
  // cast leaves `out` as it was. Notes made before the refusal remain in `notes`.
  WodCast wod;
  std::string text;
  if (!WodOfCast(cast, wod, notes, reason) || !FormatWodCast(wod, text, reason)) return false;
  AppendWodLines(text, out);
  return true;
}

}  // namespace xbt::wod
