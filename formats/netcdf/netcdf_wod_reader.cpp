// World Ocean Database (and IQuOD) netCDF: a collection of casts as ragged
// arrays (wodreadme, appendix 12), or a single cast per file.
//   collection: dimension casts; per cast wod_unique_cast, lat, lon, time, date,
//     GMT_time, country, Platform, dataset ...; per variable VAR (z, Temperature,
//     Salinity, Oxygen, ...) a dimension VAR_obs holding every cast's values one
//     after another, VAR_row_size(casts) counting each cast's (0: the cast lacks
//     VAR, else as many as z), and beside VAR on VAR_obs its VAR_uncertainty,
//     VAR_IQUODflag, VAR_WODflag and VAR_sigfigs; VAR_WODprofileflag(casts).
//   single cast: the same variables, one value each, the levels on one
//     dimension, no row sizes.
// XBT casts carry needs_z_fix and depth_eq, the state of their depths.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "corrections/correction_state.h"
#include "formats/netcdf/netcdf_reader.h"
#include "formats/netcdf/netcdf_reading.h"

namespace xbt::netcdf::reading {

namespace {

// Stands for "no value given" in the per-cast numbers, in the level columns, and in the date,
// hours and time gathered for a cast.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Casts whose per-cast variables and row sizes are read at one go; level values are read cast by
// cast. 2500 casts make blocks of 1024, 1024 and 452.
constexpr std::size_t kBlock = 1024;

// WOD probe types (secondary header 29), by the name WOD netCDF files give
// them in `dataset`.
struct ProbeType {
  int code;
  const char* name;
};
// code, dataset name
constexpr ProbeType kProbeTypes[] = {
    {1, "MBT"},              {2, "XBT"},           {3, "DBT"},
    {4, "CTD"},              {5, "STD"},           {6, "XCTD"},
    {7, "bottle/rossette/net"}, {8, "underway/surface"}, {9, "profiling float"},
    {10, "moored buoy"},     {11, "drifting buoy"}, {12, "towed CTD"},
    {13, "animal mounted"},  {14, "bucket"},       {15, "glider"},
    {16, "microBT"},
};

// Compares without regard to case, so "xbt" and "XBT" both give 2. The lengths must match first,
// which keeps the index within both texts. A name outside the table gives -1, for which WodOfCast
// derives no header 29.
int ProbeTypeOf(const std::string& dataset) {
  for (const ProbeType& type : kProbeTypes) {
    const std::string_view name = type.name;
    if (dataset.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(dataset[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return type.code;
  }
  return -1;
}

// Ten significant digits keep whole numbers of up to ten digits free of an exponent, so a date
// shows as 19950307 in notes and codes.
std::string NumberText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The size test has to come first: for a text shorter than the ending the unsigned subtraction
// would wrap round.
bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A variable measured per level, with what lies beside it.
struct Measured {
  std::string name;  // "z", "Temperature", ...
  Var values, rowSize, uncertainty, iquodFlag, wodFlag;
  // Moves on by the cast's row size, even for a column that is left out, so the casts must be
  // taken in file order.
  std::size_t offset = 0;  // where the next cast's values start
  std::size_t length = 0;  // values on its dimension
  // For a single-cast file this holds one entry, the length of the dimension.
  std::vector<double> rows;  // row sizes of the block of casts being read
};

// The cast's name of a WOD variable.
std::string VariableOf(const std::string& wodName) {
  // Flag columns carry these names, and WodOfCast looks flags up by "depth", "temperature" and
  // "salinity". Other variables keep their WOD name, which is the name of their extra column as
  // well.
  if (wodName == "z") return "depth";
  if (wodName == "Temperature") return "temperature";
  if (wodName == "Salinity") return "salinity";
  return wodName;
}

// A variable of one value per cast.
struct PerCast {
  Var var;
  // Chooses which of the two vectors a block fills; entry i of it belongs to the cast at first +
  // i.
  bool text = false;
  std::vector<double> numbers;
  std::vector<std::string> texts;
};

}  // namespace

// Goes over the variable list twice, once for the level columns and once for the per-cast values,
// then walks the casts in blocks. A single-cast file takes the same path as a collection of one
// cast whose row sizes are the dimension lengths. A refusal part way returns false although
// earlier casts may already have been handed on.
bool ReadWod(Source& source, bool ragged) {
  NetcdfFile& nc = source.nc;
  const int count = nc.VariableCount();
  // The levels: z and every variable measured beside it.
  std::vector<Measured> measured;
  Measured z;
  z.name = "z";
  z.values = Find(nc, "z");
  if (!z.values.present() || z.values.shape.rank() != 1)
    return source.Refuse("z is not a column of depths");
  // Needs m.values to have one dimension, since it takes lengths[0]; the code before each call
  // checks that. A column beside the values must share their dimension because it is read with the
  // same offsets. An absent one is accepted here and skipped when the levels are read.
  const auto complete = [&](Measured& m) {
    m.uncertainty = Find(nc, m.name + "_uncertainty");
    m.iquodFlag = Find(nc, m.name + "_IQUODflag");
    m.wodFlag = Find(nc, m.name + "_WODflag");
    m.length = m.values.shape.lengths[0];
    for (const Var* beside : {&m.uncertainty, &m.iquodFlag, &m.wodFlag})
      if (beside->present() && beside->shape.dims != m.values.shape.dims)
        return source.Refuse(beside->name + " does not lie beside " + m.name);
    return true;
  };
  int castsDim = -1;
  if (ragged) {
    z.rowSize = Find(nc, "z_row_size");
    if (z.rowSize.shape.rank() != 1 || !IsNumericType(z.rowSize.shape.type))
      return source.Refuse("z_row_size is not one count per cast");
    // The other row sizes and the per-cast variables are recognised by lying on this dimension.
    castsDim = z.rowSize.shape.dims[0];
  }
  if (!complete(z)) return false;
  const int zDim = z.values.shape.dims[0];
  for (int id = 0; id < count; ++id) {
    const std::string name = nc.VariableName(id);
    Measured m;
    if (ragged) {
      // A collection finds its variables by their row sizes: "Temperature_row_size" less its last
      // 9 characters gives "Temperature". z is passed over because it has a Measured of its own.
      if (!EndsWith(name, "_row_size") || name == "z_row_size") continue;
      m.name = name.substr(0, name.size() - 9);
      m.rowSize = Find(nc, name);
      m.values = Find(nc, m.name);
      if (!m.values.present() || !IsNumericType(m.values.shape.type)) continue;  // plankton and the like
      if (m.values.shape.rank() != 1 || m.rowSize.shape.rank() != 1 || m.rowSize.shape.dims[0] != castsDim)
        return source.Refuse(name + " and " + m.name + " are no ragged column");
    } else {
      // With no row sizes to go by, a numeric variable on z's dimension counts as measured unless
      // its name marks it as an uncertainty, a flag, significant figures or something belonging to
      // z.
      const Var var = Find(nc, name);
      if (name == "z" || var.shape.rank() != 1 || var.shape.dims[0] != zDim ||
          !IsNumericType(var.shape.type) || EndsWith(name, "_uncertainty") ||
          EndsWith(name, "_IQUODflag") || EndsWith(name, "_WODflag") || EndsWith(name, "_sigfigs") ||
          name.rfind("z_", 0) == 0)
        continue;
      m.name = name;
      m.values = var;
    }
    if (!complete(m)) return false;
    measured.push_back(std::move(m));
  }

  // The per-cast variables.
  std::size_t casts = 1;
  if (ragged) {
    casts = z.rowSize.shape.lengths[0];
    if (casts > kMaxCasts)
      return source.Refuse(std::to_string(casts) + " casts, more than a file may hold (" +
                           std::to_string(kMaxCasts) + ")");
  }
  std::vector<PerCast> perCast;
  for (int id = 0; id < count; ++id) {
    const std::string name = nc.VariableName(id);
    const Var var = Find(nc, name);
    if (!var.present() || EndsWith(name, "_row_size") || EndsWith(name, "_rowsize") || name == "crs")
      continue;
    const VariableShape& s = var.shape;
    // One value per cast means, in a collection, the casts dimension first, with a second one
    // allowed for the characters of a text. In a single-cast file it means a scalar, or a char
    // array that does not lie on z's dimension.
    bool one = false;
    if (ragged) one = s.rank() >= 1 && s.dims[0] == castsDim &&
                      (s.rank() == 1 || (s.rank() == 2 && s.type == NC_CHAR));
    else one = (s.rank() == 0 && s.type != NC_CHAR) || (s.rank() == 1 && s.type == NC_CHAR && s.dims[0] != zDim);
    if (!one || !(IsNumericType(s.type) || s.type == NC_CHAR || s.type == NC_STRING)) continue;
    PerCast column;
    column.var = var;
    column.text = s.type == NC_CHAR || s.type == NC_STRING;
    perCast.push_back(std::move(column));
  }
  const std::string timeUnits = [&] {
    const Var time = Find(nc, "time");
    return time.present() ? nc.TextAttribute(time.id, "units") : std::string();
  }();
  const auto unitsOf = [&](const Var& var) { return nc.TextAttribute(var.id, "units"); };
  // Principal investigators: a ragged list of their own.
  const Var investigators = Find(nc, "Primary_Investigator");
  const Var investigatorVars = Find(nc, "Primary_Investigator_VAR");
  const Var investigatorRows = Find(nc, "Primary_Investigator_rowsize");
  // Runs on from block to block, as the investigators of successive casts follow one another in
  // one list.
  std::size_t investigatorOffset = 0;

  for (std::size_t first = 0; first < casts && !source.stopped; first += kBlock) {
    const std::size_t n = std::min(kBlock, casts - first);
    for (PerCast& column : perCast) {
      const bool read = column.text
          ? ReadTexts(source, column.var, first, n, column.texts)
          : ReadRun(source, column.var, first, n, kBlock, column.numbers);
      if (!read) return false;
    }
    std::vector<double> investigatorCounts;
    if (ragged) {
      if (!ReadRun(source, z.rowSize, first, n, kBlock, z.rows)) return false;
      for (Measured& m : measured)
        if (!ReadRun(source, m.rowSize, first, n, kBlock, m.rows)) return false;
      if (investigatorRows.present() &&
          !ReadRun(source, investigatorRows, first, n, kBlock, investigatorCounts))
        return false;
    } else {
      // Takes the place of row sizes, so that the level code below serves both layouts.
      z.rows = {static_cast<double>(z.length)};
      for (Measured& m : measured) m.rows = {static_cast<double>(m.length)};
    }
    for (std::size_t i = 0; i < n && !source.stopped; ++i) {
      const std::size_t c = first + i;
      const std::string where = Place("cast", c);
      Cast cast;
      cast.format = ragged ? "wod-ragged" : "wod-single";
      CastMetadata& meta = cast.meta;
      // Gathered here and settled after the column loop, since columns come in the file's order
      // and GMT_time may stand before date.
      double date = kNaN, hours = kNaN, time = kNaN;
      std::string needsZFix, depthEquation;
      for (const PerCast& column : perCast) {
        const std::string& name = column.var.name;
        if (column.text) {
          const std::string& text = column.texts[i];
          if (text.empty()) continue;
          if (name == "country") meta.country = text;
          else if (name == "originators_cruise_identifier") meta.cruise = text;
          else if (name == "Platform") meta.shipName = text;
          else if (name == "needs_z_fix") needsZFix = text;
          else if (name == "depth_eq") depthEquation = text;
          else if (name == "Temperature_Instrument") meta.probeName = text;
          if (name == "dataset") meta.wodProbeType = ProbeTypeOf(text);
          // Country, cruise and platform go to their fields alone. The other texts are kept as
          // codes too, so the wording of dataset or depth_eq stays with the cast after it has been
          // turned into a number or a state.
          if (name != "country" && name != "originators_cruise_identifier" && name != "Platform")
            meta.codes.push_back({name, text});
          continue;
        }
        const double value = column.numbers[i];
        if (std::isnan(value)) continue;
        if (name == "wod_unique_cast") {
          // A fraction or a negative number is noted and the field stays as it was.
          if (const std::optional<int> uid = IntegerOf(value); uid && *uid >= 0) meta.wodUniqueCast = *uid;
          else source.Note(where + ": wod_unique_cast " + NumberText(value) + " is no cast number");
        } else if (name == "lat") {
          meta.latitude = value;
        } else if (name == "lon") {
          meta.longitude = value;
        } else if (name == "time") {
          time = value;
        } else if (name == "date") {
          date = value;
        } else if (name == "GMT_time") {
          hours = value;
        } else if (name == "Bottom_Depth") {
          meta.waterDepth = value;
        } else if (name == "Wind_Speed") {
          // Knots become metres per second: 10 knots give 10 * 1852 / 3600, about 5.14. A value in
          // other units is taken as it stands.
          meta.windSpeed = unitsOf(column.var) == "knots" ? value * 1852.0 / 3600.0 : value;
        } else if (name == "Dry_Bulb_Temp") {
          // Degrees Celsius become kelvin, 20 giving 293.15; a value in other units passes
          // unchanged.
          meta.airTemperature = unitsOf(column.var) == "degree_C" ? value + 273.15 : value;
        } else if (name == "Temperature_WODprofileflag") {
          if (const std::optional<int> flag = IntegerOf(value); flag && *flag >= 0 && *flag <= 254) {
            meta.profileFlag = *flag;
            meta.profileFlagScheme = FlagScheme::kWod;
          } else {
            source.Note(where + ": Temperature_WODprofileflag " + NumberText(value) + " is no flag");
          }
        } else {
          meta.codes.push_back({name, NumberText(value)});
        }
      }
      // The date and the hour of day as WOD gives them; `time` where they are missing.
      const std::optional<int> day = IntegerOf(date);
      // 19950307 splits into 1995, 3 and 7. A date that is 0, negative or no whole number falls
      // through to `time`, and is noted if that is missing too.
      if (day && *day > 0) {
        meta.time.year = *day / 10000;
        meta.time.month = *day / 100 % 100;
        meta.time.day = *day % 100;
        if (!std::isnan(hours)) {
          if (hours >= 0 && hours < 24) {
            // Rounded to the millisecond before it is split, so a binary fraction does not cost a
            // minute: 6.51 h gives 23436 s, hence 6 h, 30 min and 36 s.
            const double seconds = std::round(hours * 3600.0 * 1000.0) / 1000.0;
            meta.time.hour = static_cast<int>(seconds / 3600.0);
            meta.time.minute = static_cast<int>((seconds - meta.time.hour * 3600.0) / 60.0);
            meta.time.second =
                std::round((seconds - meta.time.hour * 3600.0 - meta.time.minute * 60.0) * 1000.0) / 1000.0;
          } else {
            source.Note(where + ": GMT_time " + NumberText(hours) + " h is no time of day");
          }
        }
      } else if (!std::isnan(time)) {
        if (const std::optional<double> seconds = SecondsOfCfTime(time, timeUnits))
          meta.time = CastTimeOfSeconds(*seconds);
        else
          source.Note(where + ": time " + NumberText(time) + " in \"" + timeUnits + "\" names no time");
      } else if (!std::isnan(date)) {
        source.Note(where + ": date " + NumberText(date) + " is no date");
      }
      // Has to follow the column loop, which may meet needs_z_fix and depth_eq at any place in the
      // file's order.
      meta.correction = corrections::StateOfWodTexts(needsZFix, depthEquation, meta.probeCode);

      if (investigators.present() && !investigatorCounts.empty()) {
        std::size_t pis = 0;
        if (!CountOf(source, investigatorCounts[i], kMaxEntries,
                     where + ": Primary_Investigator_rowsize", 0, pis))
          return false;
        std::vector<std::string> names, vars;
        // Names and the variables they answer for lie side by side, so one offset serves both
        // lists.
        if (!ReadTexts(source, investigators, investigatorOffset, pis, names) ||
            !ReadTexts(source, investigatorVars, investigatorOffset, pis, vars))
          return false;
        for (std::size_t k = 0; k < pis; ++k)
          meta.codes.push_back({"Primary_Investigator", names[k] + (vars[k].empty() ? "" : " (" + vars[k] + ")")});
        investigatorOffset += pis;
      }

      // The levels.
      std::size_t levels = 0;
      // The count may not pass what is left of z: with 100 values and an offset of 90, at most 10.
      // The inner min keeps the unsigned subtraction from wrapping, and a missing size counts as 0
      // levels.
      if (!CountOf(source, z.rows[i], std::min(kMaxLevels, z.length - std::min(z.offset, z.length)),
                   where + ": z_row_size", 0, levels))
        return false;
      CastLevels& l = cast.levels;
      std::vector<double> values;
      const auto read = [&](const Var& var, std::size_t offset, std::size_t n2,
                            std::vector<double>& out) {
        return ReadRun(source, var, offset, n2, kMaxLevels, out);
      };
      const auto flags = [&](const Measured& m, std::size_t offset, std::size_t n2) {
        // IQuOD and WOD flags are kept as separate columns, each with its own scheme. `values` is
        // scratch space, overwritten by the next set.
        for (const auto& [var, scheme] : {std::pair{&m.iquodFlag, FlagScheme::kIquod},
                                          std::pair{&m.wodFlag, FlagScheme::kWod}}) {
          if (!var->present()) continue;
          if (!read(*var, offset, n2, values)) return false;
          l.flags.push_back({VariableOf(m.name), scheme, FlagSource::kFile, var->name,
                             FlagsOf(source, values, where, var->name)});
        }
        return true;
      };
      if (!read(z.values, z.offset, levels, l.depth) || !flags(z, z.offset, levels)) return false;
      if (z.uncertainty.present() && !read(z.uncertainty, z.offset, levels, l.depthUncertainty))
        return false;
      // Moved on once the depths, their flags and their uncertainty have been read at the old
      // offset.
      z.offset += levels;
      for (Measured& m : measured) {
        std::size_t rows = 0;
        if (!CountOf(source, m.rows[i], m.length - std::min(m.offset, m.length),
                     where + ": " + m.name + "_row_size", 0, rows))
          return false;
        if (rows == 0) continue;
        const std::size_t offset = m.offset;
        // Moved on before the lengths are compared, so that a column left out here still lines up
        // for the next cast.
        m.offset += rows;
        if (rows != levels) {
          source.Note(where + ": " + m.name + " has " + std::to_string(rows) + " values where z has " +
                      std::to_string(levels) + "; left out");
          continue;
        }
        std::vector<double> column, uncertainty;
        if (!read(m.values, offset, rows, column) || !flags(m, offset, rows)) return false;
        if (m.uncertainty.present() && !read(m.uncertainty, offset, rows, uncertainty)) return false;
        if (m.name == "Temperature") {
          l.temperature = std::move(column);
          l.temperatureUncertainty = std::move(uncertainty);
        } else if (m.name == "Salinity") {
          l.salinity = std::move(column);
          l.salinityUncertainty = std::move(uncertainty);
        } else {
          // The code is -1 because the file gives a name alone; WodCodeOf finds the code by that
          // name when the cast is written in WOD's own format.
          l.extra.push_back({m.name, unitsOf(m.values), -1, std::move(column), std::move(uncertainty)});
        }
      }
      // A cast without temperature still gets a column as long as its depths, filled with NaN.
      if (l.temperature.empty()) l.temperature.assign(levels, kNaN);
      // An uncertainty column without a single number is emptied. Emptiness carries meaning:
      // WodOfCast chooses the version 'Q' as soon as one uncertainty column is not empty.
      for (auto* column : {&l.depthUncertainty, &l.temperatureUncertainty, &l.salinityUncertainty})
        if (std::none_of(column->begin(), column->end(), [](double v) { return !std::isnan(v); }))
          column->clear();
      for (ExtraColumn& extra : l.extra)
        if (std::none_of(extra.uncertainty.begin(), extra.uncertainty.end(),
                         [](double v) { return !std::isnan(v); }))
          extra.uncertainty.clear();
      if (!source.Deliver(cast, where)) break;
    }
  }
  return source.outcome.ok;
}

}  // namespace xbt::netcdf::reading
