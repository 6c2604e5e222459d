// xbt.read(path): every cast of a file the toolkit reads, through the
// reader of any file (cast_files.h), with `xbt convert`'s options for MK21
// exports. The reading runs without the interpreter's lock; what the
// readers say goes to Python's warnings, a file they refuse raises.
#include <pybind11/stl.h>

#include <charconv>

#include "converter/probe_names.h"
#include "descriptors/code_tables.h"
#include "python/binding.h"
#include "python/cast_files.h"

namespace xbt::python {

namespace {

// ---- the reading options, checked as the command line checks them ----------

int ProbeOption(const py::object& probe) {
  const FXY22067 table;
  std::optional<int> code;
  std::string text;
  // A Python int skips the name lookup; its text is kept only for the error message.
  if (py::isinstance<py::int_>(probe)) {
    code = probe.cast<int>();
    text = std::to_string(*code);
  } else {
    text = probe.cast<std::string>();
    int number = 0;
    // A number counts only when the whole text is used up: "52" is code 52, while "52x" stops at
    // the x and "T-5" fails at once, so both are looked up as probe names.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    code = error == std::errc() && stop == text.data() + text.size() ? std::optional<int>(number)
                                                                     : ProbeCodeForName(text);
  }
  // Codes given as numbers and codes found by name pass the same test; FindInstrument answers with
  // code -1 when the table has no such row.
  if (code && table.FindInstrument(*code).code != -1) return *code;
  std::string codes;
  for (int i = 0; i < table.GetInstrumentCount(); ++i)
    codes += (i == 0 ? "" : " ") + std::to_string(table.GetInstrument(i).code);
  // `code` is still set when a number or a name gave a code the table lacks, and empty when the
  // text was neither; the message differs accordingly.
  throw py::value_error(std::string("probe: ") +
                        (code ? "no instrument code " : "neither an instrument code nor a known probe name: ") +
                        text + " (the codes of the instrument table: " + codes + ")");
}

// Compares against ASCII ranges, so the locale plays no part and an accented letter is refused.
// The text is returned as given, with its case unchanged.
std::string CallSignOption(const std::string& text) {
  bool letters = !text.empty() && text.size() <= 9;
  for (char c : text)
    letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  if (!letters)
    throw py::value_error("call_sign: a call sign is 1 to 9 letters and digits, not \"" + text + "\"");
  return text;
}

// Checks every keyword and raises ValueError at the first bad one. `read` calls it before opening
// the file, so a wrong option is reported even when the path is wrong too.
RunOptions OptionsOf(const std::string& ship, const std::optional<std::string>& callSign, int imo,
                     const py::object& probe, const std::string& yearFormat,
                     const std::string& dateOrder, std::optional<double> latitude,
                     std::optional<double> longitude) {
  RunOptions options;
  options.Ship = ship;
  // None leaves the option as it was; an empty string counts as given and is refused.
  if (callSign) options.WMO_ID = CallSignOption(*callSign);
  options.lloyds = imo;
  options.Lloyds = std::to_string(imo);
  if (!probe.is_none()) {
    // The code goes in beside the probe as the user wrote it: "T-5" keeps its name, and the number
    // 52 becomes the text "52".
    options.ProbeType = ProbeOption(probe);
    options.probe = py::str(probe).cast<std::string>();
  }
  if (yearFormat != "auto" && yearFormat != "yy" && yearFormat != "yyyy")
    throw py::value_error("year_format: yy, yyyy or auto, not " + yearFormat);
  // With "auto" the option keeps its default, as `dateOrder` does below.
  if (yearFormat != "auto") options.FourDigits = yearFormat == "yyyy";
  if (dateOrder == "mdy") options.dateOrder = DateOrder::kMonthFirst;
  else if (dateOrder == "dmy") options.dateOrder = DateOrder::kDayFirst;
  else if (dateOrder != "auto") throw py::value_error("date_order: mdy, dmy or auto, not " + dateOrder);
  // Written as a negated range so that NaN, for which every comparison is false, is refused as
  // well. The limits themselves are allowed, and either coordinate may be given without the other.
  if (latitude && !(*latitude >= -90.0 && *latitude <= 90.0))
    throw py::value_error("latitude: degrees north from -90 to 90");
  if (longitude && !(*longitude >= -180.0 && *longitude <= 180.0))
    throw py::value_error("longitude: degrees east from -180 to 180");
  options.latitude = latitude;
  options.longitude = longitude;
  options.mapProbeNames = true;
  options.readExports = true;
  return options;
}

}  // namespace

void BindReading(py::module_& m) {
  m.def(
      "_kind",
      [](const std::string& path) {
        // Safe to release because `path` is already a C++ string. The guard ends with the lambda,
        // so the result is turned into a Python object with the lock held again.
        py::gil_scoped_release unlocked;
        return KindOfFile(path);
      },
      py::arg("path"));

  m.def(
      "read",
      [](const py::object& file, const std::string& ship, const std::optional<std::string>& callSign,
         int imo, const py::object& probe, const std::string& yearFormat,
         const std::string& dateOrder, std::optional<double> latitude,
         std::optional<double> longitude) {
        // os.fsdecode accepts str, bytes and path objects and gives one text form for the reader
        // and for the messages.
        const std::string path =
            py::module_::import("os").attr("fsdecode")(file).cast<std::string>();
        const RunOptions options =
            OptionsOf(ship, callSign, imo, probe, yearFormat, dateOrder, latitude, longitude);
        // Lives outside the unlocked block because its notes, refusal and casts are turned into
        // Python objects only once the lock is back.
        Reading reading;
        {
          py::gil_scoped_release unlocked;
          reading = ReadCastFile(path, options);
        }
        // The notes come before the refusal, since raising first would lose what the reader said
        // about the file it refused.
        for (const std::string& note : reading.notes) Warn(note);
        if (reading.refusal) RaiseFor(path, reading.refusal->reason, reading.refusal->error);
        py::list casts;
        // A non-const reference, so that each cast is moved, not copied, into the shared pointer
        // its Python object holds. `reading.casts` is spent after this loop.
        for (CastObject& cast : reading.casts)
          casts.append(py::cast(std::make_shared<CastObject>(std::move(cast))));
        return casts;
      },
      py::arg("path"), py::kw_only(), py::arg("ship") = "", py::arg("call_sign") = py::none(),
      py::arg("imo") = 0, py::arg("probe") = py::none(), py::arg("year_format") = "auto",
      py::arg("date_order") = "auto", py::arg("latitude") = py::none(),
      py::arg("longitude") = py::none(),
      R"(Every cast of a file the toolkit reads, as a list of xbt.Cast.

The kind of file is told by its content (the name's ending only as a hint):
our records (.bin), MK21 exports (EDF, and the .prf layout), netCDF of every
layout the toolkit reads (ours, MQNC, IMOS FV01, WOD/IQuOD), BUFR 3 15 004
messages, WOD native ASCII (plain or gzip). What the readers have to say
about the file comes as warnings (xbt.XbtWarning) naming it.

Exports are read as `xbt convert` reads them; the keywords are its options:
ship, call_sign and imo go into every cast, probe (an instrument code or a
probe name such as "T-5") stands for a missing or unknown probe-type line,
year_format ("yy", "yyyy", "auto") and date_order ("mdy", "dmy", "auto") say
how dates read, latitude and longitude give the position of an export that
has none.

Raises OSError when the file cannot be read (FileNotFoundError, ...) and
ValueError, in the words of the command line ("drop.bin: holds no drop:
..."), when it holds no cast the toolkit can read.)");
}

}  // namespace xbt::python
