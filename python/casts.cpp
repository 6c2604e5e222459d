// xbt.Cast: a cast's metadata as attributes, its levels as numpy arrays
// viewing the cast's own columns, its flags, extra variables, history and
// correction state; and the helpers every binding file shares.
#include <pybind11/stl.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>

#include "cast/report_cast.h"
#include "python/binding.h"

namespace xbt::python {

using namespace pybind11::literals;

namespace {

// ---- values between the cast and Python ------------------------------------

py::object IntOrNone(long long value) { return value < 0 ? py::object(py::none()) : py::int_(value); }

// Codes are stored as plain integers with a negative value meaning unknown, so None goes in as -1
// and IntOrNone turns it back into None on reading. The two functions must keep the same
// convention.
long long IntOf(const py::handle& value, const char* name) {
  if (value.is_none()) return -1;
  // Python's bool is a subclass of int, so without the second test probe_code=True would be stored
  // as code 1. A float such as 52.0 is refused too, not truncated.
  if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
    throw py::type_error(std::string(name) + " takes a whole number or None");
  const long long number = value.cast<long long>();
  // A negative number given by the caller would be read back as None, so it is refused here and
  // the sentinel can come only from None.
  if (number < 0) throw py::value_error(std::string(name) + " is never negative (None when unknown)");
  return number;
}

// None becomes kNoValue; anything else goes through Python's own float(), so an int, a numpy
// scalar or the text "3.5" is accepted, and whatever float() refuses raises its usual error. The
// handle is borrowed into an object because the converting constructor of py::float_ takes an
// object, which holds its own reference meanwhile.
double DoubleOf(const py::handle& value) {
  if (value.is_none()) return kNoValue;
  return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

// The launch time as numpy.datetime64 in nanoseconds; NaT when the cast's
// date and time do not name an instant.
py::object TimeOf(const CastTime& time) {
  const py::object datetime64 = py::module_::import("numpy").attr("datetime64");
  const std::optional<double> seconds = EpochSeconds(time);
  if (!seconds) return datetime64("NaT", "ns");
  // Seconds are scaled to whole nanoseconds and rounded, since datetime64 takes an integer count
  // with the unit: 1.5 s after the epoch becomes 1500000000 ns.
  return datetime64(py::int_(std::llround(*seconds * 1e9)), "ns");
}

// Anything numpy.datetime64 takes (a datetime64, datetime, ISO text); None
// or NaT for no time.
CastTime CastTimeOf(const py::handle& value) {
  if (value.is_none()) return {};
  const py::module_ numpy = py::module_::import("numpy");
  // Asking for "ns" brings a coarser unit to the same scale, so the integer read below is a
  // nanosecond count whatever the caller passed. "2016-01-06T11:01" gives 1452078060000000000,
  // which becomes 1452078060.0 seconds for TimeOfEpoch.
  const py::object instant = numpy.attr("datetime64")(value, "ns");
  // NaT has to be caught before the conversion to int64: numpy stores it as the smallest 64-bit
  // integer, which would otherwise pass for an instant in the distant past.
  if (numpy.attr("isnat")(instant).cast<bool>()) return {};
  const long long ns = instant.attr("astype")("int64").cast<long long>();
  return TimeOfEpoch(static_cast<double>(ns) / 1e9);
}

// Unlike TimeOf, this keeps a time that is only partly known. A missing whole part is negative and
// a missing second is NaN, and both come out as None: a date without a clock time gives (2016, 1,
// 6, None, None, None).
py::tuple TimeFields(const CastTime& t) {
  const auto field = [](int v) { return v < 0 ? py::object(py::none()) : py::int_(v); };
  return py::make_tuple(field(t.year), field(t.month), field(t.day), field(t.hour),
                        field(t.minute),
                        std::isnan(t.second) ? py::object(py::none()) : py::float_(t.second));
}

// The dict and its list are built anew at each read, so changing them in Python does not reach the
// cast. The corrections keep the order in which the state holds them.
py::dict CorrectionOf(const CorrectionState& state) {
  py::list applied;
  for (const Correction& c : state.applied)
    applied.append(py::dict("scheme"_a = Text(c.scheme), "version"_a = Text(c.version),
                            "detail"_a = Text(c.detail)));
  return py::dict("equation"_a = DepthEquationName(state.equation),
                  "fall_rate_a"_a = state.fallRateA, "fall_rate_b"_a = state.fallRateB,
                  "applied"_a = applied, "basis"_a = Text(state.basis),
                  "inferred"_a = state.inferred);
}

// Text goes through Text(), so bytes that are not UTF-8 in an edit record cannot make the read
// fail. A negative flag means none and becomes None, while depth is passed on as it is stored.
py::dict HistoryOf(const HistoryEntry& h) {
  return py::dict("institution"_a = Text(h.institution), "software"_a = Text(h.software),
                  "version"_a = Text(h.version), "date"_a = Text(h.date),
                  "action"_a = Text(h.action), "parameter"_a = Text(h.parameter),
                  "depth"_a = h.depth, "previous_value"_a = Text(h.previousValue),
                  "flag"_a = IntOrNone(h.flag));
}

// ---- the metadata as attributes --------------------------------------------

// One attribute of xbt.Cast: how it reads from the metadata, and how a value
// given to Cast() or Cast.replace() is set (null for those only read).
struct MetadataField {
  // Both the Python attribute and the keyword that Cast() and Cast.replace() accept, so renaming
  // one renames the other.
  const char* name;
  std::function<py::object(const CastMetadata&)> get;
  // A null setter is what makes an attribute read-only: FieldNamed skips such rows, so the name is
  // refused as a keyword although it can be read.
  std::function<void(CastMetadata&, const py::handle&)> set;
  const char* doc;
};

// The setter takes a Python string and not None; an empty string is the way to clear a text. The
// lambdas capture nothing, so a row depends on nothing but its macro arguments.
#define XBT_TEXT(field, name, doc)                                                   \
  {name, [](const CastMetadata& m) { return py::object(Text(m.field)); },            \
   [](CastMetadata& m, const py::handle& v) { m.field = v.cast<std::string>(); }, doc}
// The value passes through IntOf, which checks it and puts the attribute's name in the error
// message. decltype casts the result to the member's own type, so one macro serves members of
// different integer types.
#define XBT_CODE(field, name, doc)                                                   \
  {name, [](const CastMetadata& m) { return IntOrNone(m.field); },                   \
   [](CastMetadata& m, const py::handle& v) {                                        \
     m.field = static_cast<decltype(m.field)>(IntOf(v, name));                       \
   },                                                                                \
   doc}
// A missing number is stored as kNoValue by way of DoubleOf, and the getter hands the stored
// double over without a test for None, so a caller checks with isnan.
#define XBT_NUMBER(field, name, doc)                                                 \
  {name, [](const CastMetadata& m) { return py::object(py::float_(m.field)); },      \
   [](CastMetadata& m, const py::handle& v) { m.field = DoubleOf(v); }, doc}

// name, how it reads and is set, what it is (numbers NaN and codes None when
// the source does not give them)
const MetadataField kMetadataFields[] = {
    XBT_TEXT(callSign, "call_sign", "the ship's call sign"),
    XBT_TEXT(shipName, "ship_name", "the ship's name"),
    XBT_CODE(imoNumber, "imo_number", "the ship's IMO (Lloyd's) number"),
    XBT_CODE(wodUniqueCast, "wod_unique_cast", "the cast's WOD unique cast number"),
    {"unique_tag",
     [](const CastMetadata& m) { return m.uniqueTag ? py::object(py::int_(*m.uniqueTag)) : py::none(); },
     nullptr, "the CRC-32 unique tag of one of our records"},
    XBT_TEXT(id, "id", "the file's own identifier of the profile"),
    XBT_TEXT(line, "line", "the SOOP line (\"PX02\")"),
    XBT_TEXT(cruise, "cruise", "the originator's cruise"),
    XBT_TEXT(country, "country", "the WOD/NODC country code"),
    XBT_NUMBER(latitude, "latitude", "degrees north of the launch"),
    XBT_NUMBER(longitude, "longitude", "degrees east of the launch, as the file gives it"),
    {"time", [](const CastMetadata& m) { return TimeOf(m.time); },
     [](CastMetadata& m, const py::handle& v) { m.time = CastTimeOf(v); },
     "the launch time (UTC) as numpy.datetime64[ns]; NaT when the date or time is incomplete"},
    XBT_CODE(probeCode, "probe_code", "the probe's code of WMO table 1770 (0 22 067)"),
    XBT_TEXT(probeName, "probe_name", "the probe in words"),
    XBT_NUMBER(fallRateA, "fall_rate_a", "m/s, the probe's fall-rate coefficient a"),
    XBT_NUMBER(fallRateB, "fall_rate_b", "m/s^2 (negative), the probe's fall-rate coefficient b"),
    XBT_CODE(recorderCode, "recorder_code", "the recorder's code of WMO table 4770 (0 22 068)"),
    XBT_CODE(launcherType, "launcher_type", "the launcher type (0 22 120)"),
    XBT_CODE(probeSerial, "probe_serial", "the probe's serial number"),
    XBT_CODE(wodProbeType, "wod_probe_type", "WOD secondary header 29 (2 = XBT)"),
    XBT_CODE(softwareVersion, "software_version", "the recording software's version"),
    XBT_CODE(digitization, "digitization",
             "0 values at selected depths, 1 inflection points (0 02 032)"),
    XBT_CODE(windInstrument, "wind_instrument", "the wind instrument's code"),
    XBT_NUMBER(windDirection, "wind_direction", "degrees"),
    XBT_NUMBER(windSpeed, "wind_speed", "m/s"),
    XBT_NUMBER(airTemperature, "air_temperature", "kelvin"),
    XBT_CODE(currentMethod, "current_method", "the method of current measurement"),
    XBT_NUMBER(currentDirection, "current_direction", "degrees"),
    XBT_NUMBER(currentSpeed, "current_speed", "m/s"),
    XBT_NUMBER(shipHeading, "ship_heading", "degrees"),
    XBT_NUMBER(shipSpeed, "ship_speed", "m/s"),
    XBT_NUMBER(waterDepth, "water_depth", "the total water depth, m"),
    XBT_CODE(typeOfData, "type_of_data",
             "our record's type of data: 1 samples, 2 every second metre, 3 inflection points"),
    XBT_CODE(dataQuality, "data_quality", "our record's data quality"),
    XBT_CODE(reportSubCategory, "report_sub_category", "our record's report sub-category"),
    XBT_CODE(inmarsatSubCategory, "inmarsat_sub_category", "our record's Inmarsat sub-category"),
    XBT_CODE(profileFlag, "profile_flag", "the file's flag of the whole profile"),
    {"profile_flag_scheme",
     [](const CastMetadata& m) { return py::object(py::str(FlagSchemeName(m.profileFlagScheme))); },
     nullptr, "the scheme of profile_flag"},
    {"correction", [](const CastMetadata& m) { return py::object(CorrectionOf(m.correction)); },
     nullptr,
     "what the depths and temperatures are: the equation behind the depths, its coefficients, "
     "every correction applied, and where the state comes from"},
    {"codes",
     [](const CastMetadata& m) {
       // Pairs go into a list and not a dict because a code may occur more than once and the
       // file's order matters; Cast.code() looks up the first match among the same entries.
       py::list codes;
       for (const CodedValue& c : m.codes) codes.append(py::make_tuple(Text(c.code), Text(c.value)));
       return py::object(codes);
     },
     nullptr,
     "coded values the file gives, as (code, value) in file order (MQNC surface codes, WOD "
     "secondary headers, BUFR headings)"},
    {"comments",
     [](const CastMetadata& m) {
       // A fresh list of Python strings, so appending to it leaves the cast's comments alone.
       py::list comments;
       for (const std::string& comment : m.comments) comments.append(Text(comment));
       return py::object(comments);
     },
     nullptr,
     "the file's comments"},
};

#undef XBT_TEXT
#undef XBT_CODE
#undef XBT_NUMBER

// Gives the row for a name that may be set, or null both for an unknown name and for a read-only
// one, which the caller therefore reports alike. The comparison is of the text itself, and the
// pointer stays valid because the table is static.
const MetadataField* FieldNamed(std::string_view name) {
  for (const MetadataField& field : kMetadataFields)
    if (name == field.name && field.set) return &field;
  return nullptr;
}

// Sets the values in keyword order and stops at the first bad one, leaving those before it set.
// Both callers therefore pass the metadata of a cast that is still being made: when this throws,
// that cast is dropped and no half-changed one reaches Python.
void SetFields(CastMetadata& meta, const py::kwargs& values, const char* function) {
  for (const auto& [key, value] : values) {
    const std::string name = key.cast<std::string>();
    const MetadataField* field = FieldNamed(name);
    // A misspelt or read-only name raises TypeError, as Python does for an ordinary function:
    // replace(unique_tag=5) ends here because that row has no setter.
    if (field == nullptr)
      throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" +
                           name + "'");
    field->set(meta, value);
  }
}

// A column given to Cast(): one value per level, or none at all.
std::vector<double> Column(const py::object& values, std::size_t levels, const char* name) {
  // An empty vector stands for a column the cast does not have; ViewOrNone later turns it back
  // into None.
  if (values.is_none()) return {};
  std::vector<double> column = ToVector(values.cast<DoubleArray>());
  // Levels are matched by index across the columns, so a column that is present must be as long as
  // depth. Three salinities for four depths raise "salinity has 3 values for 4 levels".
  if (column.size() != levels)
    throw py::value_error(std::string(name) + " has " + std::to_string(column.size()) +
                          " values for " + std::to_string(levels) + " levels");
  return column;
}

std::string Repr(const CastObject& self) {
  const CastMetadata& m = self.cast.meta;
  std::string text = "<xbt.Cast " + (self.cast.format.empty() ? "made" : self.cast.format);
  if (!m.id.empty()) text += " " + m.id;
  if (!m.callSign.empty()) text += " " + m.callSign;
  // EpochSeconds serves here as the test that the date and time are complete; the number itself is
  // not used. Without the test, the negative marks of missing parts would be printed as digits.
  if (const std::optional<double> seconds = EpochSeconds(m.time)) {
    const CastTime& t = m.time;
    char when[64];
    std::snprintf(when, sizeof when, " %04d-%02d-%02dT%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    text += when;
  }
  if (!std::isnan(m.latitude) && !std::isnan(m.longitude)) {
    char where[64];
    // The coordinates come from a file or a caller and may be absurdly large; snprintf cuts the
    // text at the buffer's end instead of running past it.
    std::snprintf(where, sizeof where, " %.4f %.4f", m.latitude, m.longitude);
    text += where;
  }
  if (!m.probeName.empty()) text += " " + m.probeName;
  return text + ", " + std::to_string(self.cast.levels.size()) + " levels>";
}

}  // namespace

// ---- shared helpers --------------------------------------------------------

py::object ViewOrNone(const std::vector<double>& values, py::handle owner) {
  // An empty column means the cast has none, so a cast with no levels gives None here as well. The
  // owner is handed on so that the array can keep alive the object whose memory it shows.
  if (values.empty()) return py::none();
  return View(values, owner);
}

// Files may hold bytes that are not UTF-8, and a strict decode would raise when an attribute is
// merely read. With "replace" such bytes become U+FFFD. The length is passed, so a NUL inside the
// text does not end it, and the result is stolen because the C call returns a new reference.
py::str Text(const std::string& text) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "replace"));
}

// Copies the values, so the cast does not depend on the caller's array afterwards. A
// zero-dimensional array passes the check and gives one value. The copy runs straight through
// memory from data(), which relies on DoubleArray being contiguous.
std::vector<double> ToVector(const DoubleArray& values) {
  if (values.ndim() > 1) throw py::value_error("a column is one-dimensional");
  const double* data = values.data();
  return std::vector<double>(data, data + values.size());
}

// Does not return: both paths throw. With a system error number Python gets OSError(error, reason,
// name) and picks the matching subclass itself, so ENOENT arrives as FileNotFoundError; with zero
// it gets ValueError "name: reason".
void RaiseFor(const std::string& name, const std::string& reason, int error) {
  if (error != 0) {
    const py::object os_error = py::module_::import("builtins").attr("OSError");
    PyErr_SetObject(os_error.ptr(), py::make_tuple(error, reason, name).ptr());
    // error_already_set picks up the Python error that is set at this moment, so PyErr_SetObject
    // has to come first.
    throw py::error_already_set();
  }
  throw py::value_error(name + ": " + reason);
}

void Warn(const std::string& text) {
  // A non-zero result means the user's warning filter turned the warning into an exception, which
  // must be passed on. The caller has to hold the GIL, and stack level 1 points the warning at the
  // Python line that called the binding.
  if (PyErr_WarnEx(WarningCategory(), text.c_str(), 1) != 0) throw py::error_already_set();
}

// Falls back step by step: the id alone if there is one, else the call sign or the word "cast",
// followed by the date when it is known, as in "VRDU8 2016-01-06". Names made this way need not be
// unique.
std::string CastName(const Cast& cast) {
  if (!cast.meta.id.empty()) return cast.meta.id;
  std::string name = cast.meta.callSign.empty() ? "cast" : cast.meta.callSign;
  const CastTime& t = cast.meta.time;
  if (t.HasDate()) {
    char when[48];
    std::snprintf(when, sizeof when, " %04d-%02d-%02d", t.year, t.month, t.day);
    name += when;
  }
  return name;
}

// Gives the report the cast already carries, or builds one from its levels and metadata. Notes are
// appended in either case, so a caller can gather them over several casts. Null means that no
// report could be made.
std::shared_ptr<XbtReport> DropReport(const CastObject& cast, std::vector<std::string>& notes) {
  if (cast.report) {
    notes.insert(notes.end(), cast.reportNotes.begin(), cast.reportNotes.end());
    // The report is shared with the cast, not copied, so a change made through this pointer would
    // show in the cast too. One built below is not stored back, and the next call builds another.
    return cast.report;
  }
  auto report = std::make_shared<XbtReport>();
  if (!ReportOfCast(cast.cast, *report, notes)) return nullptr;
  return report;
}

// The source is preferred because it tells the user which file, and which cast in it, a message is
// about; a cast made in Python has none and takes its descriptive name.
std::string NameOf(const CastObject& cast) {
  return cast.source.empty() ? CastName(cast.cast) : cast.source;
}

// Accepts one cast or an iterable of them and gathers them in order, repeats included. An iterable
// is walked once, so a generator works, and the shared handles keep the casts alive after the
// Python items are gone. An empty iterable gives an empty vector.
std::vector<CastHandle> CastsOf(const py::handle& casts) {
  std::vector<CastHandle> handles;
  if (py::isinstance<CastObject>(casts)) {
    handles.push_back(casts.cast<CastHandle>());
    return handles;
  }
  if (!py::isinstance<py::iterable>(casts))
    throw py::type_error("takes an xbt.Cast or an iterable of them");
  for (const py::handle item : casts) {
    // A string is iterable as well, so it gets this far and fails on its first character with
    // "takes xbt.Cast objects, not str".
    if (!py::isinstance<CastObject>(item))
      throw py::type_error("takes xbt.Cast objects, not " +
                           py::str(py::type::of(item).attr("__name__")).cast<std::string>());
    handles.push_back(item.cast<CastHandle>());
  }
  return handles;
}

void BindCasts(py::module_& m) {
  // No constructor is bound, so Python code gets these from a cast. `values` takes the Python
  // object itself rather than the C++ reference because the view needs it as owner: the array
  // holds the FlagColumn, which in turn holds its Cast.
  py::class_<FlagColumn>(m, "FlagColumn",
                         "One column of per-level flags of one variable: its scheme (iode, "
                         "gtspp, wod, iquod, mqnc), who set it (file, expert, automatic) and "
                         "the file's own name for it. `values` is 255 where a level has no flag.")
      .def_property_readonly("variable", [](const FlagColumn& c) { return Text(c.variable); })
      .def_property_readonly("scheme", [](const FlagColumn& c) { return FlagSchemeName(c.scheme); })
      .def_property_readonly("source", [](const FlagColumn& c) { return FlagSourceName(c.source); })
      .def_property_readonly("origin", [](const FlagColumn& c) { return Text(c.origin); })
      .def_property_readonly(
          "values", [](py::object self) { return View(self.cast<const FlagColumn&>().values, self); })
      .def("__repr__", [](const FlagColumn& c) {
        return Text("<xbt.FlagColumn " + c.variable + " " + FlagSchemeName(c.scheme) + " " +
                    FlagSourceName(c.source) + (c.origin.empty() ? "" : " " + c.origin) + ">");
      });

  // The same chain of ownership as for FlagColumn: array, ExtraColumn, Cast. An empty uncertainty
  // column comes out as None, while `values` is an array even when it is empty.
  py::class_<ExtraColumn>(m, "ExtraColumn",
                          "A per-level variable a cast carries beyond depth, temperature and "
                          "salinity (oxygen, pH of a WOD cast), NaN where a level has none.")
      .def_property_readonly("name", [](const ExtraColumn& c) { return Text(c.name); })
      .def_property_readonly("units", [](const ExtraColumn& c) { return Text(c.units); })
      .def_property_readonly("code", [](const ExtraColumn& c) { return IntOrNone(c.code); })
      .def_property_readonly(
          "values", [](py::object self) { return View(self.cast<const ExtraColumn&>().values, self); })
      .def_property_readonly("uncertainty", [](py::object self) {
        return ViewOrNone(self.cast<const ExtraColumn&>().uncertainty, self);
      });

  // The holder is a shared pointer, so C++ code can keep a cast while Python drops it, and a
  // function that returns the handle it was given hands back the same Python object.
  auto cast = py::class_<CastObject, CastHandle>(m, "Cast", R"(One temperature profile, whatever format it came in.

Metadata are attributes (numbers NaN and codes None where the source gives
none, the launch time as numpy.datetime64); the levels are read-only numpy
arrays that view the cast's own columns without copying and keep the cast
alive: depth (m, positive down), temperature (degrees C), and salinity,
sound_speed, elapsed and the uncertainties when the cast has them (None
otherwise). Functions that change a cast (xbt.correct, Cast.replace)
return a new one.

Cast(depth, temperature, *, salinity=None, elapsed=None, sound_speed=None,
     **metadata) makes a cast of arrays, e.g.
     xbt.Cast(z, t, latitude=-33.9, longitude=151.3,
              time="2016-01-06T11:01", probe_code=52).)");

  cast.def(py::init([](const py::object& depth, const py::object& temperature,
                       const py::object& salinity, const py::object& elapsed,
                       const py::object& soundSpeed, const py::kwargs& metadata) {
             auto made = std::make_shared<CastObject>();
             CastLevels& levels = made->cast.levels;
             // Depth goes first because its length defines the number of levels, against which the
             // other columns are measured.
             levels.depth = ToVector(depth.cast<DoubleArray>());
             levels.temperature = Column(temperature, levels.depth.size(), "temperature");
             levels.salinity = Column(salinity, levels.depth.size(), "salinity");
             levels.elapsed = Column(elapsed, levels.depth.size(), "elapsed");
             levels.soundSpeed = Column(soundSpeed, levels.depth.size(), "sound_speed");
             // What is not one of the named arguments lands here, so an unknown keyword raises
             // TypeError before a cast is returned.
             SetFields(made->cast.meta, metadata, "Cast");
             return made;
           }),
           py::arg("depth"), py::arg("temperature"), py::kw_only(),
           py::arg("salinity") = py::none(), py::arg("elapsed") = py::none(),
           py::arg("sound_speed") = py::none());

  // The table alone decides which of these attributes exist: a new row adds the attribute and, if
  // it has a setter, the keyword. They are bound without Python setters, so a cast's metadata is
  // changed by making a new cast with replace().
  for (const MetadataField& field : kMetadataFields) {
    const auto get = field.get;
    cast.def_property_readonly(
        field.name, [get](const CastObject& self) { return get(self.cast.meta); }, field.doc);
  }
  cast.def_property_readonly("time_fields",
                             [](const CastObject& self) { return TimeFields(self.cast.meta.time); },
                             "(year, month, day, hour, minute, second) as the source gives them, "
                             "None for a part it does not give");
  cast.def_property_readonly("format", [](const CastObject& self) { return self.cast.format; },
                             "the format the cast came from: record, edf, prf, cf-ragged, "
                             "ncei-orthogonal, mqnc, imos-fv01, wod-ascii, wod-ragged, bufr; "
                             "empty for a cast made in Python");
  cast.def_property_readonly("source", [](const CastObject& self) { return Text(self.source); },
                             "the file the cast was read from (\"PATH#N\" for the N-th cast of "
                             "a netCDF file); empty for a cast made in Python");
  cast.def_property_readonly("header_salinity",
                             [](const CastObject& self) {
                               // Tests whether a salinity is present, not its value, so a stated
                               // 0.0 comes back as 0.0 and not as None.
                               return self.statedSalinity ? py::object(py::float_(*self.statedSalinity))
                                                          : py::none();
                             },
                             "the salinity an export's header states, else None");

  // Binds one level column. The outer lambda borrows `cast`, which is fine as it is called only
  // within this function; the inner one lives as long as the module and so captures the member
  // pointer and the switch by value.
  const auto column = [&cast](const char* name, std::vector<double> CastLevels::*member,
                              bool always, const char* doc) {
    cast.def_property_readonly(
        name,
        [member, always](py::object self) {
          // A reference into the cast's own vector, not a copy. Arrays already given out point at
          // its memory, so a cast that Python holds must not have its columns resized; replace()
          // and correct() work on copies for that reason.
          const std::vector<double>& values = self.cast<const CastObject&>().cast.levels.*member;
          return always ? py::object(View(values, self)) : ViewOrNone(values, self);
        },
        doc);
  };
  column("depth", &CastLevels::depth, true, "metres below the surface, positive down");
  column("temperature", &CastLevels::temperature, true, "degrees Celsius");
  column("salinity", &CastLevels::salinity, false, "practical salinity; None without");
  column("sound_speed", &CastLevels::soundSpeed, false, "m/s; None without");
  column("elapsed", &CastLevels::elapsed, false, "seconds since launch; None without");
  column("depth_raw", &CastLevels::depthRaw, false,
         "m, the depths before the corrections of the correction state; None when nothing was "
         "corrected");
  column("temperature_raw", &CastLevels::temperatureRaw, false,
         "degrees C, the temperatures before the corrections; None when nothing was corrected");
  column("depth_uncertainty", &CastLevels::depthUncertainty, false, "m; None without");
  column("temperature_uncertainty", &CastLevels::temperatureUncertainty, false,
         "degrees C; None without");
  column("salinity_uncertainty", &CastLevels::salinityUncertainty, false, "None without");

  cast.def_property_readonly(
      "flags",
      [](py::object self) {
        py::list columns;
        // The wrappers point at elements of the cast's own vector, and reference_internal makes
        // each keep the cast alive. The list is new at each read, but what it holds is not copied.
        for (const FlagColumn& c : self.cast<const CastObject&>().cast.levels.flags)
          columns.append(py::cast(&c, py::return_value_policy::reference_internal, self));
        return columns;
      },
      "every column of per-level flags, as xbt.FlagColumn");
  cast.def_property_readonly(
      "flag",
      [](py::object self) -> py::object {
        const FlagColumn* flags = FindFlags(self.cast<const CastObject&>().cast.levels, "temperature");
        if (flags == nullptr) return py::none();
        // The flags lie inside the cast, so the cast itself is the owner of the view and no
        // FlagColumn wrapper is needed.
        return View(flags->values, self);
      },
      "the temperature flags the file gives (the first temperature column of `flags`; 255 "
      "where a level has none), None when it gives none; xbt.qc(cast) computes ours");
  cast.def_property_readonly(
      "extra",
      [](py::object self) {
        py::list columns;
        // As with flags: references into the cast's vector, each tied to the cast's lifetime.
        for (const ExtraColumn& c : self.cast<const CastObject&>().cast.levels.extra)
          columns.append(py::cast(&c, py::return_value_policy::reference_internal, self));
        return columns;
      },
      "the per-level variables beyond depth, temperature and salinity, as xbt.ExtraColumn");
  cast.def_property_readonly(
      "history",
      [](const CastObject& self) {
        py::list entries;
        for (const HistoryEntry& h : self.cast.history) entries.append(HistoryOf(h));
        return entries;
      },
      "the actions of an expert's or a processing system's edit the file records");

  cast.def(
      "code",
      [](const CastObject& self, const std::string& code) -> py::object {
        // The comparison is exact, case included, and the first match wins; later entries of the
        // same code are seen through `codes`. An entry with an empty value gives "", which is
        // distinct from the None of a missing code.
        for (const CodedValue& c : self.cast.meta.codes)
          if (c.code == code) return Text(c.value);
        return py::none();
      },
      py::arg("code"), "the value of the first coded value of `code`; None when the cast has none");
  // Python also takes truth from the length, so a cast without levels is false in an `if`; test
  // `is None` to tell it from no cast.
  cast.def("__len__", [](const CastObject& self) { return self.cast.levels.size(); });
  cast.def("__repr__", [](const CastObject& self) { return Text(Repr(self)); });
  cast.def(
      "replace",
      [](const CastObject& self, const py::kwargs& metadata) {
        // The same drop with other metadata: no longer its report's.
        auto changed = std::make_shared<CastObject>();
        // Copies the levels and metadata, so the original and the arrays that view it stay as they
        // are. The report is left unset, which makes DropReport build one from the changed
        // metadata instead of returning one that still holds the old values.
        changed->cast = self.cast;
        changed->statedSalinity = self.statedSalinity;
        changed->source = self.source;
        changed->path = self.path;
        changed->number = self.number;
        changed->several = self.several;
        SetFields(changed->cast.meta, metadata, "replace");
        return changed;
      },
      R"(A new cast with the metadata given changed, e.g.
cast.replace(call_sign="VRDU8", latitude=-33.9). The levels are the same.)");
}

}  // namespace xbt::python
