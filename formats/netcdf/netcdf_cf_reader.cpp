// The layouts this toolkit writes, read back into casts: the cruise (a CF
// contiguous ragged array, rowSize counting each profile's levels on obs)
// and the archive file (the NCEI orthogonal template, temperature(profile,
// z)). Every variable netcdf_layout.cpp writes is read into the field it
// came from; a variable a cast did not fill holds its fill value and gives
// nothing back. Files of these layouts from elsewhere read the same way as
// far as they hold these variables.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cast/report_cast.h"
#include "corrections/correction_state.h"
#include "corrections/fall_rate.h"
#include "formats/netcdf/netcdf_layout.h"
#include "formats/netcdf/netcdf_reader.h"
#include "formats/netcdf/netcdf_reading.h"

namespace xbt::netcdf::reading {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Both readers walk the profiles in blocks of this size, so the per-profile vectors stay small
// however many casts a file holds. 2500 profiles are read as blocks of 1024, 1024 and 452.
constexpr std::size_t kBlock = 1024;

// Variables of one value per profile, and of one per level.
struct ProfileVars {
  Var time, lat, lon, id, callSign, shipName, instrumentName, fallRateA, fallRateB;
  // Both vectors run parallel to ElementColumns() and MetadataColumns(): entry c belongs to column
  // c. Absent variables keep their place as a Var that is not present, so the indexes never shift.
  std::vector<Var> elements;
  std::vector<Var> metadata;
  Var source, equation, corrections, basis, inferred;
  // Stays empty when the file has no time variable. ReadProfiles uses it only for a time value
  // that is not missing.
  std::string timeUnits;
};

struct LevelVars {
  Var depth, temperature, flags, automatic, soundSpeed, salinity;
  Var depthUncertainty, temperatureUncertainty, salinityUncertainty, depthRaw, temperatureRaw;
  std::vector<std::pair<Var, FlagColumn>> otherFlags;  // with the column each fills
  // A variable of the source's own: its values, its uncertainty, its column.
  struct Extra {
    Var values, uncertainty;
    ExtraColumn column;
  };
  std::vector<Extra> extras;
};

// Entries of a cast on a dimension of their own, taken in file order.
struct Entries {
  Var count;
  std::vector<Var> fields;
  // The first entry no profile has taken yet. It moves on by each profile's count, so the profiles
  // must be read in file order with none skipped, or later casts would get the entries of others.
  std::size_t next = 0;
  // The length of the entries' dimension, zero when the file lacks it. Any count above zero is
  // then refused as running past the entries.
  std::size_t length = 0;
};

ProfileVars FindProfileVars(const NetcdfFile& nc) {
  ProfileVars v;
  v.time = Find(nc, "time");
  v.lat = Find(nc, "lat");
  v.lon = Find(nc, "lon");
  v.id = Find(nc, "profile_id");
  v.callSign = Find(nc, "call_sign");
  v.shipName = Find(nc, "ship_name");
  v.instrumentName = Find(nc, "instrument_name");
  v.fallRateA = Find(nc, "fall_rate_a");
  v.fallRateB = Find(nc, "fall_rate_b");
  for (const ElementColumn& column : ElementColumns()) v.elements.push_back(Find(nc, column.name));
  for (const MetadataColumn& column : MetadataColumns()) v.metadata.push_back(Find(nc, column.name));
  v.source = Find(nc, "temperature_qc_source");
  v.equation = Find(nc, "depth_equation");
  v.corrections = Find(nc, "corrections");
  v.basis = Find(nc, "correction_basis");
  v.inferred = Find(nc, "correction_inferred");
  if (v.time.present()) v.timeUnits = nc.TextAttribute(v.time.id, "units");
  return v;
}

// The column of flags a variable of ours holds, from its attributes; false
// when it is no such variable.
bool FlagColumnOf(const NetcdfFile& nc, const Var& var, FlagColumn& column) {
  // A flag variable is recognised by its attributes and not by its name, and all three of these
  // must be there. The column is overwritten before the scheme is known to match, so a caller may
  // use it only when the result is true.
  const std::string variable = nc.TextAttribute(var.id, "flag_variable");
  const std::string scheme = nc.TextAttribute(var.id, "flag_scheme");
  const std::string source = nc.TextAttribute(var.id, "flag_source");
  if (variable.empty() || scheme.empty() || source.empty()) return false;
  column = FlagColumn{};
  column.variable = variable;
  bool known = false;
  for (FlagScheme s : {FlagScheme::kIode, FlagScheme::kGtspp, FlagScheme::kWod, FlagScheme::kIquod,
                       FlagScheme::kMqnc, FlagScheme::kOriginator})
    if (scheme == FlagSchemeName(s)) column.scheme = s, known = true;
  // An unmatched source does not reject the variable, as an unmatched scheme does: the column then
  // keeps the source a new FlagColumn starts with.
  for (FlagSource s : {FlagSource::kFile, FlagSource::kExpert, FlagSource::kAutomatic})
    if (source == FlagSourceName(s)) column.source = s;
  column.origin = nc.TextAttribute(var.id, "flag_origin");
  return known;
}

// The two layouts differ here only in the name of the depth variable, "depth" for the ragged array
// and "z" for the orthogonal one. The other names are shared.
LevelVars FindLevelVars(const NetcdfFile& nc, const char* depthName) {
  LevelVars v;
  v.depth = Find(nc, depthName);
  v.temperature = Find(nc, "temperature");
  v.flags = Find(nc, "temperature_qc");
  v.automatic = Find(nc, "temperature_qc_automatic");
  v.soundSpeed = Find(nc, "sound_speed");
  v.salinity = Find(nc, "salinity");
  v.depthUncertainty = Find(nc, "depth_uncertainty");
  v.temperatureUncertainty = Find(nc, "temperature_uncertainty");
  v.salinityUncertainty = Find(nc, "salinity_uncertainty");
  v.depthRaw = Find(nc, "depth_raw");
  v.temperatureRaw = Find(nc, "temperature_raw");
  // Flags and extra columns can have names not known beforehand, so every variable is examined for
  // the attributes that mark it. A variable with both kinds of marks would enter both lists.
  for (int id = 0; id < nc.VariableCount(); ++id) {
    const Var var = Find(nc, nc.VariableName(id));
    FlagColumn column;
    // temperature_qc_automatic is already held in v.automatic and ReadLevels reads it from there.
    // Without this test it would be added to the cast twice whenever it also carries the flag
    // attributes.
    if (var.present() && var.name != "temperature_qc_automatic" && FlagColumnOf(nc, var, column))
      v.otherFlags.push_back({var, column});
    const std::string extra = var.present() ? nc.TextAttribute(var.id, "extra_variable") : "";
    if (!extra.empty()) {
      LevelVars::Extra e;
      e.values = var;
      // The uncertainty is found by name alone: values in "oxygen" take theirs from
      // "oxygen_uncertainty". If there is none, the Var is not present and ReadLevels leaves the
      // column's uncertainty alone.
      e.uncertainty = Find(nc, var.name + "_uncertainty");
      e.column.name = extra;
      e.column.units = nc.TextAttribute(var.id, "units");
      // A code of -1 marks an extra variable that has no extra_code attribute.
      e.column.code = static_cast<int>(nc.NumberAttribute(var.id, "extra_code", -1));
      v.extras.push_back(std::move(e));
    }
  }
  return v;
}

// Whether `var` lies on `dims` exactly (absent variables pass).
bool On(Source& source, const Var& var, const std::vector<int>& dims, const char* words) {
  // The dimensions must agree in number and order, so a variable on (z, profile) fails where
  // (profile, z) is asked for. The slices read later rely on this, since they use one start and
  // count for every level variable.
  if (!var.present() || var.shape.dims == dims) return true;
  return source.Refuse(var.name + " does not lie on " + words);
}

// The text of row `at` of a per-profile text variable read a block at a time.
struct TextBlock {
  std::vector<std::string> rows;
  bool Read(Source& source, const Var& var, std::size_t first, std::size_t n) {
    return ReadTexts(source, var, first, n, rows);
  }
};

// The per-profile values of profiles first .. first + n - 1 into `casts`.
// `sources` takes each profile's temperature_qc_source.
bool ReadProfiles(Source& source, const ProfileVars& v, std::size_t first, std::size_t n,
                  std::vector<Cast>& casts, std::vector<std::string>& sources, bool& timeNoted) {
  // The vector is filled afresh for each block, and casts[i] is profile first + i of the file.
  // Starting from an empty Cast also means that the tests of metadata further down see only what
  // this profile's own columns have set.
  casts.assign(n, Cast{});
  std::vector<double> time, lat, lon, a, b, inferred;
  TextBlock id, callSign, shipName, instrument, flagSource, equation, corrections, basis;
  if (!ReadRun(source, v.time, first, n, kBlock, time) ||
      !ReadRun(source, v.lat, first, n, kBlock, lat) ||
      !ReadRun(source, v.lon, first, n, kBlock, lon) ||
      !ReadRun(source, v.fallRateA, first, n, kBlock, a) ||
      !ReadRun(source, v.fallRateB, first, n, kBlock, b) ||
      !ReadRun(source, v.inferred, first, n, kBlock, inferred) || !id.Read(source, v.id, first, n) ||
      !callSign.Read(source, v.callSign, first, n) || !shipName.Read(source, v.shipName, first, n) ||
      !instrument.Read(source, v.instrumentName, first, n) ||
      !flagSource.Read(source, v.source, first, n) || !equation.Read(source, v.equation, first, n) ||
      !corrections.Read(source, v.corrections, first, n) || !basis.Read(source, v.basis, first, n))
    return false;
  std::vector<std::vector<double>> elements(v.elements.size());
  for (std::size_t c = 0; c < v.elements.size(); ++c)
    if (!ReadRun(source, v.elements[c], first, n, kBlock, elements[c])) return false;
  std::vector<std::vector<double>> numbers(v.metadata.size());
  std::vector<std::vector<std::string>> texts(v.metadata.size());
  for (std::size_t c = 0; c < v.metadata.size(); ++c) {
    // Each metadata column fills just one of the two tables, texts or numbers, and its slot in the
    // other stays an empty vector. The loop over the casts must therefore test isText before it
    // indexes either of them with i.
    const bool text = MetadataColumns()[c].isText;
    if (text ? !ReadTexts(source, v.metadata[c], first, n, texts[c])
             : !ReadRun(source, v.metadata[c], first, n, kBlock, numbers[c]))
      return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    Cast& cast = casts[i];
    CastMetadata& m = cast.meta;
    m.callSign = callSign.rows[i];
    m.shipName = shipName.rows[i];
    m.probeName = instrument.rows[i];
    if (!std::isnan(time[i])) {
      // A time that is missing is passed over silently, while one that cannot be converted is
      // noted. The caller owns timeNoted and hands it to every block, so the note appears once for
      // the file and not once for each profile.
      const std::optional<double> seconds = SecondsOfCfTime(time[i], v.timeUnits);
      if (seconds) m.time = CastTimeOfSeconds(*seconds);
      else if (!timeNoted) {
        source.Note(Place("profile", first + i) + ": time " + Decimal(time[i]) + " in \"" +
                    v.timeUnits + "\" names no time; read as missing");
        timeNoted = true;
      }
    }
    m.latitude = lat[i];
    m.longitude = lon[i];
    m.fallRateA = a[i];
    // The file holds this coefficient in thousandths of the unit the cast uses: 2.25 in the file
    // becomes 0.00225 in the cast. fall_rate_a is taken over unscaled.
    m.fallRateB = std::isnan(b[i]) ? kNaN : b[i] / 1000.0;
    for (std::size_t c = 0; c < elements.size(); ++c) {
      const ElementColumn& column = ElementColumns()[c];
      // The setter decides whether a value is a valid code. When it returns false the value is
      // reported and the profile is still read.
      if (!std::isnan(elements[c][i]) && !column.set(m, elements[c][i]))
        source.Note(Place("profile", first + i) + ": " + column.name + " " +
                    Decimal(elements[c][i]) + " is no code; read as missing");
    }
    // This loop and the one over the elements have to come before the identifier and the
    // correction below, which depend on typeOfData, wodUniqueCast, id and probeCode as the columns
    // set them.
    for (std::size_t c = 0; c < v.metadata.size(); ++c) {
      const MetadataColumn& column = MetadataColumns()[c];
      if (column.isText && !texts[c][i].empty()) column.setText(m, texts[c][i]);
      if (!column.isText && !std::isnan(numbers[c][i])) column.setNumber(m, numbers[c][i]);
    }
    // profile_id is a record's unique tag (8 hexadecimal digits, with the
    // record's type of data), else the source's own identifier.
    const std::string& text = id.rows[i];
    char* end = nullptr;
    const unsigned long tag = std::strtoul(text.c_str(), &end, 16);
    // strtoul alone is too lenient, since it accepts leading blanks, a sign and a 0x prefix.
    // "0x12ab34" has 8 characters and would parse to its end, but its x is no hexadecimal digit,
    // so it is kept out by the check of each character.
    const bool hex = text.size() == 8 && end != nullptr && *end == '\0' &&
                     std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    // Eight digits alone do not make a tag: "12345678" without a type of data is kept as the
    // source's identifier. The identifier is also left alone when a metadata column has already
    // filled it, or when the text only repeats wodUniqueCast, which the cast holds as a number.
    if (hex && m.typeOfData >= 0) m.uniqueTag = static_cast<std::uint32_t>(tag);
    else if (m.id.empty() && !(m.wodUniqueCast >= 0 && text == std::to_string(m.wodUniqueCast)))
      m.id = text;
    // A file that names its depth equation states the correction outright. Without that text the
    // state is worked out from the probe code and the two coefficients read above.
    if (!equation.rows[i].empty()) {
      // A missing correction_inferred is NaN, which never equals 1.0, so it counts as not
      // inferred.
      m.correction = StateOfTexts(equation.rows[i], corrections.rows[i], basis.rows[i],
                                  inferred[i] == 1.0);
      // The coefficients of the correction come from the named equation and the probe code. Those
      // read from fall_rate_a and fall_rate_b remain in the metadata beside them and may differ.
      const corrections::FallRateEquation coefficients =
          corrections::EquationOf(m.correction.equation, m.probeCode);
      m.correction.fallRateA = coefficients.a;
      m.correction.fallRateB = coefficients.b;
    } else {
      m.correction = corrections::StateOfProbe(m.probeCode, m.fallRateA, m.fallRateB);
    }
  }
  sources = std::move(flagSource.rows);
  return true;
}

// Parses "<source> <scheme> <origin>" of temperature_qc_source.
void SourceOf(const std::string& text, FlagColumn& column) {
  // These defaults stand for an empty text, as when the file has no such variable or the profile
  // left it blank. The flags are then taken as automatic ones.
  column.source = FlagSource::kAutomatic;
  column.scheme = FlagScheme::kIode;
  column.origin = kAutomaticFlagsOrigin;
  if (text.empty()) return;
  const std::size_t first = text.find(' ');
  // The text is cut at its first two spaces only, so the origin may itself contain spaces: "A B C
  // D" gives source "A", scheme "B" and origin "C D". With a single word, both positions are npos
  // and the scheme and origin come out empty.
  const std::size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
  const std::string source = text.substr(0, first);
  const std::string scheme = first == std::string::npos ? "" : text.substr(first + 1, second - first - 1);
  // A word that matches none of the names leaves the default in place, here and for the scheme
  // below. The origin, in contrast, is replaced even by an empty one once there is any text.
  for (FlagSource s : {FlagSource::kFile, FlagSource::kExpert, FlagSource::kAutomatic})
    if (source == FlagSourceName(s)) column.source = s;
  for (FlagScheme s : {FlagScheme::kIode, FlagScheme::kMqnc})
    if (scheme == FlagSchemeName(s)) column.scheme = s;
  column.origin = second == std::string::npos ? "" : text.substr(second + 1);
}

// A column of values that are all missing holds nothing of the cast.
bool AnyValue(const std::vector<double>& values) {
  // An empty vector also gives false, so a cast with no levels gets no optional columns.
  return std::any_of(values.begin(), values.end(), [](double v) { return !std::isnan(v); });
}

// The levels of one cast, read by `read` (a variable to its values).
template <typename Read>
bool ReadLevels(Source& source, const LevelVars& v, const std::string& where,
                const std::string& flagSource, Cast& cast, const Read& read) {
  // The layout is hidden in `read`: the ragged reader takes a slice of obs, the orthogonal reader
  // a row of (profile, z). The typeOfData of the cast must be set already, so ReadProfiles has to
  // come first.
  CastLevels& l = cast.levels;
  std::vector<double> values;
  if (!read(v.depth, l.depth) || !read(v.temperature, l.temperature)) return false;
  // The values go through the shared scratch vector, and the cast's column is assigned only if one
  // of them is not missing. An absent variable and one that this cast left unfilled therefore look
  // the same, and both leave the column as it was.
  const auto optional = [&](const Var& var, std::vector<double>& column) {
    if (!var.present()) return true;
    if (!read(var, values)) return false;
    if (AnyValue(values)) column = values;
    return true;
  };
  if (!optional(v.soundSpeed, l.soundSpeed) || !optional(v.salinity, l.salinity) ||
      !optional(v.depthUncertainty, l.depthUncertainty) ||
      !optional(v.temperatureUncertainty, l.temperatureUncertainty) ||
      !optional(v.salinityUncertainty, l.salinityUncertainty) ||
      !optional(v.depthRaw, l.depthRaw) || !optional(v.temperatureRaw, l.temperatureRaw))
    return false;
  // The text "none" says that this cast has no such flags, and the variable is not even read.
  // Otherwise the column is added without a test for values, unlike the other flag columns, so it
  // can be present with every flag missing.
  if (v.flags.present() && flagSource != "none") {
    if (!read(v.flags, values)) return false;
    FlagColumn column;
    column.variable = "temperature";
    SourceOf(flagSource, column);
    column.values = FlagsOf(source, values, where, "temperature_qc");
    l.flags.push_back(std::move(column));
  }
  // A file can hold automatic flags beside those of temperature_qc. They become a second column on
  // temperature, told apart from the first by its source and origin.
  if (v.automatic.present()) {
    if (!read(v.automatic, values)) return false;
    if (AnyValue(values))
      l.flags.push_back({"temperature", FlagScheme::kIode, FlagSource::kAutomatic,
                         kAutomaticFlagsOrigin, FlagsOf(source, values, where, v.automatic.name)});
  }
  for (const LevelVars::Extra& extra : v.extras) {
    // The name, units and code found once for the file are copied for each cast, and the values
    // are then read into the copy. A column without values is dropped whole, before its
    // uncertainty is looked at.
    ExtraColumn column = extra.column;
    if (!read(extra.values, column.values)) return false;
    if (!AnyValue(column.values)) continue;
    if (extra.uncertainty.present()) {
      if (!read(extra.uncertainty, values)) return false;
      if (AnyValue(values)) column.uncertainty = values;
    }
    l.extra.push_back(std::move(column));
  }
  for (const auto& [var, pattern] : v.otherFlags) {
    if (!read(var, values)) return false;
    if (!AnyValue(values)) continue;
    // The pattern is shared by all casts of the file, so it is copied here and only the copy
    // receives this cast's flags.
    FlagColumn column = pattern;
    column.values = FlagsOf(source, values, where, var.name);
    l.flags.push_back(std::move(column));
  }
  if (cast.meta.typeOfData == 1) {
    // A record's samples are a tenth of a second apart.
    l.elapsed.resize(l.size());
    // Time follows from the position alone: sample 0 is at 0.0 s and sample 25 at 2.5 s.
    for (std::size_t i = 0; i < l.size(); ++i) l.elapsed[i] = static_cast<double>(i) / 10.0;
  }
  return true;
}

// The history, coded values and comments of the cast, from the tables.
bool ReadEntries(Source& source, std::vector<Entries>& tables, std::size_t p, Cast& cast) {
  // The position t decides what a table means: 0 is the history, 1 the coded values, 2 the
  // comments. FindEntries builds them in this order, and the two must be changed together.
  for (std::size_t t = 0; t < tables.size(); ++t) {
    Entries& e = tables[t];
    if (!e.count.present()) continue;
    double value = kNaN;
    std::size_t n = 0;
    if (!ReadOne(source, e.count, p, value) ||
        !CountOf(source, value, kMaxEntries, Place("profile", p) + ": " + e.count.name, 0, n))
      return false;
    // The comparison is with what is left, because next + n could overflow. With 10 entries of
    // which 8 are taken, 2 remain and a count of 3 is refused; the min keeps the subtraction from
    // wrapping below zero.
    if (n > e.length - std::min(e.next, e.length))
      return source.Refuse(Place("profile", p) + ": " + e.count.name + " runs past its entries");
    if (n == 0) continue;
    std::vector<std::vector<std::string>> texts(e.fields.size());
    std::vector<std::vector<double>> numbers(e.fields.size());
    for (std::size_t f = 0; f < e.fields.size(); ++f) {
      const Var& var = e.fields[f];
      // The type in the file decides how a field is read, whatever the cast expects of it, so a
      // field of the wrong type is no error.
      const bool text = var.present() && (var.shape.type == NC_STRING || var.shape.type == NC_CHAR);
      if (text ? !ReadTexts(source, var, e.next, n, texts[f])
               : !ReadRun(source, var, e.next, n, kMaxEntries, numbers[f]))
        return false;
      // Both tables are brought to n rows for every field, so that the indexing below holds
      // whichever one was read. A text field stored as numbers gives empty strings, and a numeric
      // field stored as text gives missing values.
      texts[f].resize(n);
      numbers[f].resize(n, kNaN);
    }
    for (std::size_t i = 0; i < n; ++i) {
      // The field numbers below are positions in the lists given to FindEntries. Field 6, the
      // depth, and field 8, the flag, are the two taken as numbers.
      if (t == 0) {
        HistoryEntry h;
        h.institution = texts[0][i];
        h.software = texts[1][i];
        h.version = texts[2][i];
        h.date = texts[3][i];
        h.action = texts[4][i];
        h.parameter = texts[5][i];
        h.depth = numbers[6][i];
        h.previousValue = texts[7][i];
        h.flag = IntegerOf(numbers[8][i]).value_or(-1);
        cast.history.push_back(h);
      } else if (t == 1) {
        cast.meta.codes.push_back({texts[0][i], texts[1][i]});
      } else {
        cast.meta.comments.push_back(texts[0][i]);
      }
    }
    // This is reached only after all fields of the profile were read from the same start, so the
    // fields of one entry stay together. Profiles with counts 2, 0 and 3 start at entries 0, 2 and
    // 2.
    e.next += n;
  }
  return true;
}

std::vector<Entries> FindEntries(Source& source) {
  const NetcdfFile& nc = source.nc;
  const auto table = [&](const char* count, const char* dimension,
                         std::initializer_list<const char*> fields) {
    Entries e;
    e.count = Find(nc, count);
    const int dim = nc.FindDimension(dimension);
    e.length = dim >= 0 ? source.nc.DimensionLength(dim) : 0;
    for (const char* field : fields) e.fields.push_back(Find(nc, field));
    return e;
  };
  return {table("history_count", "history",
                {"history_institution", "history_software", "history_software_release",
                 "history_date", "history_action", "history_parameter", "history_depth",
                 "history_previous_value", "history_qc_flag"}),
          table("code_count", "code", {"code_name", "code_value"}),
          table("comment_count", "comment", {"comment_text"})};
}

// The per-profile variables that must lie on the profile dimension.
bool ProfileVarsOn(Source& source, const ProfileVars& v, int profileDim) {
  // Numbers must have the profile dimension and no other, since one value is read for each
  // profile.
  for (const Var* var : {&v.time, &v.lat, &v.lon, &v.fallRateA, &v.fallRateB, &v.inferred})
    if (var->present() && (var->shape.rank() != 1 || var->shape.dims[0] != profileDim))
      return source.Refuse(var->name + " does not lie on the profiles");
  for (const Var& var : v.elements)
    if (var.present() && (var.shape.rank() != 1 || var.shape.dims[0] != profileDim))
      return source.Refuse(var.name + " does not lie on the profiles");
  // Texts may have further dimensions, as an array of characters has one for the length of the
  // text, so only the first is compared. The test for rank 0 comes first because a scalar has no
  // dims[0].
  for (const Var* var : {&v.id, &v.callSign, &v.shipName, &v.instrumentName, &v.source,
                         &v.equation, &v.corrections, &v.basis})
    if (var->present() && (var->shape.rank() == 0 || var->shape.dims[0] != profileDim))
      return source.Refuse(var->name + " does not lie on the profiles");
  return true;
}

}  // namespace

// The shape of the file is checked in full before any cast is built, then the profiles are read by
// block: first their own values, then for each its levels and its entries, then delivery. Casts
// delivered before a bad rowSize turns up stay delivered, though the result is false.
bool ReadCfRagged(Source& source) {
  NetcdfFile& nc = source.nc;
  const Var rowSize = Find(nc, "rowSize");
  if (rowSize.shape.type == NC_CHAR || rowSize.shape.type == NC_STRING)
    return source.Refuse("rowSize holds text, not counts of levels");
  if (!IsNumericType(rowSize.shape.type))
    return source.Refuse("rowSize holds no numbers");
  // The attribute sample_dimension of rowSize names the dimension the levels lie on, so it need
  // not be called obs.
  const int obsDim = nc.FindDimension(nc.TextAttribute(rowSize.id, "sample_dimension").c_str());
  if (rowSize.shape.rank() != 1 || obsDim < 0)
    return source.Refuse("rowSize names no sample dimension");
  const int profileDim = rowSize.shape.dims[0];
  const std::size_t profiles = rowSize.shape.lengths[0];
  const std::size_t obs = nc.DimensionLength(obsDim);
  if (profiles > kMaxCasts)
    return source.Refuse(std::to_string(profiles) + " profiles, more than a file may hold (" +
                         std::to_string(kMaxCasts) + ")");
  const ProfileVars pv = FindProfileVars(nc);
  LevelVars lv = FindLevelVars(nc, "depth");
  if (!lv.temperature.present()) return source.Refuse("no temperature variable");
  if (!ProfileVarsOn(source, pv, profileDim)) return false;
  // Every level variable is read with the same offset and count, so all of them have to lie on the
  // sample dimension and on nothing else.
  for (const Var* var : {&lv.depth, &lv.temperature, &lv.flags, &lv.automatic, &lv.soundSpeed,
                         &lv.salinity, &lv.depthUncertainty, &lv.temperatureUncertainty,
                         &lv.salinityUncertainty, &lv.depthRaw, &lv.temperatureRaw})
    if (!On(source, *var, {obsDim}, "the levels (obs)")) return false;
  for (const auto& [var, column] : lv.otherFlags)
    if (!On(source, var, {obsDim}, "the levels (obs)")) return false;
  for (const LevelVars::Extra& extra : lv.extras)
    if (!On(source, extra.values, {obsDim}, "the levels (obs)") ||
        !On(source, extra.uncertainty, {obsDim}, "the levels (obs)"))
      return false;
  std::vector<Entries> tables = FindEntries(source);
  if (!source.outcome.ok) return false;

  std::vector<double> rows;
  std::vector<Cast> casts;
  std::vector<std::string> sources;
  bool timeNoted = false;
  // The first level of the current profile, which is the sum of all counts before it: sizes 3, 0
  // and 5 start at 0, 3 and 3. No index is stored in the file, so a profile can only be found by
  // passing over those before it.
  std::size_t offset = 0;
  for (std::size_t first = 0; first < profiles && !source.stopped; first += kBlock) {
    const std::size_t n = std::min(kBlock, profiles - first);
    if (!ReadRun(source, rowSize, first, n, kBlock, rows) ||
        !ReadProfiles(source, pv, first, n, casts, sources, timeNoted))
      return false;
    for (std::size_t i = 0; i < n && !source.stopped; ++i) {
      const std::size_t p = first + i;
      const std::string where = Place("profile", p);
      const double row = rows[i];
      // The tests from here to the level limit must precede the conversion to std::size_t, which
      // is undefined for NaN and for negative values.
      if (std::isnan(row)) return source.Refuse("rowSize of " + where + " is missing");
      if (row < 0 || row != std::floor(row))
        return source.Refuse("rowSize of " + where + " is " + Decimal(row) +
                             ", not a count of levels");
      // The subtraction cannot wrap, because each earlier count was held to what was left at its
      // turn. With 8 levels in all and offset 5, a count of 4 is over the remaining 3 and is
      // refused.
      if (row > static_cast<double>(obs - offset))
        return source.Refuse("rowSize of " + where + " runs past the levels (" +
                             std::to_string(obs) + " in all)");
      if (row > static_cast<double>(kMaxLevels))
        return source.Refuse(where + " has " + TooManyLevels(static_cast<std::size_t>(row)));
      const std::size_t levels = static_cast<std::size_t>(row);
      Cast& cast = casts[i];
      // The lambda sees offset by reference, so offset may move on only once ReadLevels is done
      // with this cast.
      const auto read = [&](const Var& var, std::vector<double>& values) {
        return ReadRun(source, var, offset, levels, kMaxLevels, values);
      };
      if (!ReadLevels(source, lv, where, sources[i], cast, read) || !ReadEntries(source, tables, p, cast))
        return false;
      cast.format = "cf-ragged";
      offset += levels;
      if (!source.Deliver(cast, where)) break;
    }
  }
  // Leaving the loops early because no more casts are wanted is not a failure by itself; the
  // outcome alone decides the result.
  return source.outcome.ok;
}

// Unlike the ragged layout, every profile shares one depth axis, so the limits on levels and
// profiles can both be checked once from the shape of temperature. No offset is kept for the
// levels: the profile number is the row.
bool ReadNceiOrthogonal(Source& source) {
  NetcdfFile& nc = source.nc;
  LevelVars lv = FindLevelVars(nc, "z");
  // The ranks are tested before the dimensions are indexed. The last condition ties z to the
  // second dimension of temperature, so that depth k belongs to column k of each row.
  if (!lv.depth.present() || !lv.temperature.present() || lv.temperature.shape.rank() != 2 ||
      lv.depth.shape.rank() != 1 || lv.depth.shape.dims[0] != lv.temperature.shape.dims[1])
    return source.Refuse("no temperature(profile, z) with z(z)");
  const int profileDim = lv.temperature.shape.dims[0];
  const int zDim = lv.depth.shape.dims[0];
  const std::size_t profiles = lv.temperature.shape.lengths[0];
  const std::size_t levels = lv.temperature.shape.lengths[1];
  if (levels > kMaxLevels) return source.Refuse(TooManyLevels(levels));
  if (profiles > kMaxCasts)
    return source.Refuse(std::to_string(profiles) + " profiles, more than a file may hold (" +
                         std::to_string(kMaxCasts) + ")");
  const ProfileVars pv = FindProfileVars(nc);
  if (!ProfileVarsOn(source, pv, profileDim)) return false;
  // The depth is missing from this list on purpose, as it lies on z alone and was checked above.
  for (const Var* var : {&lv.temperature, &lv.flags, &lv.automatic, &lv.soundSpeed, &lv.salinity,
                         &lv.depthUncertainty, &lv.temperatureUncertainty, &lv.salinityUncertainty,
                         &lv.depthRaw, &lv.temperatureRaw})
    if (!On(source, *var, {profileDim, zDim}, "(profile, z)")) return false;
  for (const auto& [var, column] : lv.otherFlags)
    if (!On(source, var, {profileDim, zDim}, "(profile, z)")) return false;
  for (const LevelVars::Extra& extra : lv.extras)
    if (!On(source, extra.values, {profileDim, zDim}, "(profile, z)") ||
        !On(source, extra.uncertainty, {profileDim, zDim}, "(profile, z)"))
      return false;
  std::vector<Entries> tables = FindEntries(source);
  if (!source.outcome.ok) return false;
  std::vector<double> depths;
  // The axis is read once here and copied into each cast, in place of a read per profile.
  if (!ReadRun(source, lv.depth, 0, levels, kMaxLevels, depths)) return false;
  std::vector<Cast> casts;
  std::vector<std::string> sources;
  bool timeNoted = false;
  for (std::size_t first = 0; first < profiles && !source.stopped; first += kBlock) {
    const std::size_t n = std::min(kBlock, profiles - first);
    if (!ReadProfiles(source, pv, first, n, casts, sources, timeNoted)) return false;
    for (std::size_t i = 0; i < n && !source.stopped; ++i) {
      const std::size_t p = first + i;
      const std::string where = Place("profile", p);
      Cast& cast = casts[i];
      const auto read = [&](const Var& var, std::vector<double>& values) {
        // The depth is recognised by its address, so ReadLevels must be handed this same lv and
        // pass on its members by reference. A copy of the Var would fall through to the
        // two-dimensional read below, which does not fit a variable on z alone.
        if (&var == &lv.depth) {
          values = depths;
          return true;
        }
        // One row of the array: for profile 4 with 50 levels the start is {4, 0} and the count {1,
        // 50}.
        return ReadBlock(source, var, {p, 0}, {1, levels}, kMaxLevels, values);
      };
      if (!ReadLevels(source, lv, where, sources[i], cast, read) || !ReadEntries(source, tables, p, cast))
        return false;
      cast.format = "ncei-orthogonal";
      if (!source.Deliver(cast, where)) break;
    }
  }
  return source.outcome.ok;
}

}  // namespace xbt::netcdf::reading
