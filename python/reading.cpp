// xbt.read(path): every cast of a file the toolkit reads, told by its
// content: netCDF files of the layouts the readers know, MK21 exports (EDF,
// and the .prf layout by its name) read as `xbt convert` reads them, and our
// own records. The reading runs without the interpreter's lock; what the
// readers say goes to Python's warnings, a file they refuse raises.
#include <fcntl.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "cast/report_cast.h"
#include "codec/record_check.h"
#include "converter/conversion.h"
#include "converter/edf_reader.h"
#include "converter/exclusive_file.h"
#include "converter/probe_names.h"
#include "formats/netcdf/netcdf_reader.h"
#include "python/binding.h"

namespace xbt::python {

namespace {

// Why a file gave no cast: the system's error number when it could not be
// read (OSError), else the reader's reason (ValueError).
struct Refusal {
  int error = 0;
  std::string reason;
};

// What reading one file gave.
struct Reading {
  std::vector<CastObject> casts;
  std::vector<std::string> notes;  // one line each, for Python's warnings
  std::optional<Refusal> refusal;
};

bool EndsWithIgnoringCase(std::string_view path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = path[path.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

// At most `limit` bytes of a regular file, never blocking on a FIFO.
bool ReadBounded(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                 Refusal& refusal) {
  FileFailure failure;
  const int fd = OpenInput(path, failure);
  if (fd < 0) {
    refusal = {failure.cause, failure.cause != 0 ? std::strerror(failure.cause) : failure.reason};
    return false;
  }
  bytes.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      refusal = {errno, std::strerror(errno)};
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return true;
}

void ReadExport(const std::string& path, const RunOptions& options, bool prf, Reading& out) {
  auto report = std::make_shared<XbtReport>();
  const ProfileReading reading = ReadProfileReport(path, options, *report);
  for (const std::string& line : reading.unmappedProbeLines)
    out.notes.push_back("warning: probe type maps to no instrument code: " + line);
  if (!reading) {
    if (reading.failure)
      out.refusal = Refusal{reading.failure.cause, reading.failure.cause != 0
                                                       ? std::strerror(reading.failure.cause)
                                                       : DescribeReading(reading, path)};
    else
      out.refusal = Refusal{0, DescribeReading(reading, path)};
    return;
  }
  for (const std::string& warning : reading.warnings) out.notes.push_back("warning: " + warning);
  CastObject cast{CastOfReport(*report), report, report->packedBuffer, reading.salinity, path};
  cast.cast.format = prf ? "prf" : "edf";
  out.casts.push_back(std::move(cast));
}

void ReadRecord(const std::string& path, std::vector<std::uint8_t>& bytes, Reading& out) {
  const RecordCheck check = CheckRecord(bytes.data(), bytes.size());
  if (bytes.empty()) {
    out.refusal = Refusal{0, check.reason};
    return;
  }
  // A record whose only fault is its tag is damaged: read, with a warning.
  const bool damaged = !check.sound && check.tagChecked;
  auto report = std::make_shared<XbtReport>();
  const PackedReport record{static_cast<std::int32_t>(bytes.size()), bytes.data()};
  if ((!check.sound && !damaged) || !report->Unpack(record)) {
    out.refusal =
        Refusal{0, "not an XBT record: " +
                       (check.sound ? std::string("it ends before its last field") : check.reason)};
    return;
  }
  if (damaged) out.notes.push_back("warning: damaged record: " + check.reason);
  out.casts.push_back(CastObject{CastOfReport(*report), report, bytes, std::nullopt, path});
}

// A drop of a netCDF file: the report it reads into, with the levels, flags,
// codes, history and comments the file holds.
CastObject CastOfNetcdf(netcdf::NetcdfProfile& profile, const std::string& source) {
  CastObject object{CastOfReport(*profile.report), std::move(profile.report), {}, std::nullopt,
                    source};
  Cast& cast = object.cast;
  cast.format = profile.layout;
  const netcdf::Levels& levels = profile.levels;
  if (!levels.depth.empty()) {
    cast.levels = CastLevels{};
    cast.levels.depth = levels.depth;
    cast.levels.temperature = levels.temperature;
    cast.levels.soundSpeed = levels.soundSpeed;
    FlagColumn flags{"temperature", FlagScheme::kIode, FlagSource::kFile, "temperature_qc", {}};
    bool any = false;
    for (signed char flag : levels.flags) {
      flags.values.push_back(flag < 0 ? kNoFlag : static_cast<std::uint8_t>(flag));
      any = any || flag >= 0;
    }
    flags.values.resize(levels.depth.size(), kNoFlag);
    if (std::string(profile.layout) == "mqnc") {
      flags.scheme = FlagScheme::kMqnc;
      flags.source = FlagSource::kExpert;
      flags.origin = "ProfQP";
    }
    if (any) cast.levels.flags.push_back(std::move(flags));
  }
  for (const netcdf::SurfaceCode& code : profile.surfaceCodes)
    cast.meta.codes.push_back({code.code, code.value});
  cast.meta.comments = profile.comments;
  cast.history = profile.history;
  return object;
}

void ReadNetcdf(const std::string& path, Reading& out) {
  std::string reason;
  const bool read = netcdf::ReadNetcdfProfiles(
      path,
      [&](netcdf::NetcdfProfile& profile) {
        out.casts.push_back(
            CastOfNetcdf(profile, path + "#" + std::to_string(out.casts.size() + 1)));
        return true;
      },
      reason);
  if (!read) out.refusal = Refusal{0, reason};
  else if (out.casts.empty()) out.refusal = Refusal{0, "no drops in the file"};
}

Reading ReadAny(const std::string& path, const RunOptions& options) {
  Reading out;
  if (netcdf::IsNetcdfFile(path)) {
    ReadNetcdf(path, out);
    return out;
  }
  const bool prf = EndsWithIgnoringCase(path, ".prf");
  if (prf || EndsWithIgnoringCase(path, ".edf")) {
    ReadExport(path, options, prf, out);
    return out;
  }
  std::vector<std::uint8_t> bytes;
  Refusal refusal;
  if (!ReadBounded(path, kMaxRecordBytes + 1, bytes, refusal)) {
    out.refusal = refusal;
    return out;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!CheckRecord(bytes.data(), bytes.size()).sound && DetectEdfLayout(text) != EdfLayout::kNone) {
    ReadExport(path, options, false, out);
    return out;
  }
  ReadRecord(path, bytes, out);
  return out;
}

// ---- the reading options, checked as the command line checks them ----------

int ProbeOption(const py::object& probe) {
  const FXY22067 table;
  std::optional<int> code;
  std::string text;
  if (py::isinstance<py::int_>(probe)) {
    code = probe.cast<int>();
    text = std::to_string(*code);
  } else {
    text = probe.cast<std::string>();
    int number = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    code = error == std::errc() && stop == text.data() + text.size() ? std::optional<int>(number)
                                                                     : ProbeCodeForName(text);
  }
  if (code && table.FindInstrument(*code).code != -1) return *code;
  std::string codes;
  for (int i = 0; i < table.GetInstrumentCount(); ++i)
    codes += (i == 0 ? "" : " ") + std::to_string(table.GetInstrument(i).code);
  throw py::value_error(std::string("probe: ") +
                        (code ? "no instrument code " : "neither an instrument code nor a known probe name: ") +
                        text + " (the codes of the instrument table: " + codes + ")");
}

std::string CallSignOption(const std::string& text) {
  bool letters = !text.empty() && text.size() <= 9;
  for (char c : text)
    letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  if (!letters)
    throw py::value_error("call_sign: a call sign is 1 to 9 letters and digits, not \"" + text + "\"");
  return text;
}

RunOptions OptionsOf(const std::string& ship, const std::optional<std::string>& callSign, int imo,
                     const py::object& probe, const std::string& yearFormat,
                     const std::string& dateOrder, std::optional<double> latitude,
                     std::optional<double> longitude) {
  RunOptions options;
  options.Ship = ship;
  if (callSign) options.WMO_ID = CallSignOption(*callSign);
  options.lloyds = imo;
  options.Lloyds = std::to_string(imo);
  if (!probe.is_none()) {
    options.ProbeType = ProbeOption(probe);
    options.probe = py::str(probe).cast<std::string>();
  }
  if (yearFormat != "auto" && yearFormat != "yy" && yearFormat != "yyyy")
    throw py::value_error("year_format: yy, yyyy or auto, not " + yearFormat);
  if (yearFormat != "auto") options.FourDigits = yearFormat == "yyyy";
  if (dateOrder == "mdy") options.dateOrder = DateOrder::kMonthFirst;
  else if (dateOrder == "dmy") options.dateOrder = DateOrder::kDayFirst;
  else if (dateOrder != "auto") throw py::value_error("date_order: mdy, dmy or auto, not " + dateOrder);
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

// What a file is by its first bytes and its name: "netcdf", "export",
// "record", or "" for none of them.
std::string KindOf(const std::string& path) {
  if (netcdf::IsNetcdfFile(path)) return "netcdf";
  if (EndsWithIgnoringCase(path, ".prf") || EndsWithIgnoringCase(path, ".edf")) return "export";
  std::vector<std::uint8_t> bytes;
  Refusal refusal;
  if (!ReadBounded(path, kMaxRecordBytes + 1, bytes, refusal)) return "";
  if (CheckRecord(bytes.data(), bytes.size()).sound) return "record";
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return DetectEdfLayout(text) != EdfLayout::kNone ? "export" : "";
}

}  // namespace

void BindReading(py::module_& m) {
  m.def(
      "_kind",
      [](const std::string& path) {
        py::gil_scoped_release unlocked;
        return KindOf(path);
      },
      py::arg("path"));

  m.def(
      "read",
      [](const py::object& file, const std::string& ship, const std::optional<std::string>& callSign,
         int imo, const py::object& probe, const std::string& yearFormat,
         const std::string& dateOrder, std::optional<double> latitude,
         std::optional<double> longitude) {
        const std::string path =
            py::str(py::module_::import("os").attr("fspath")(file)).cast<std::string>();
        const RunOptions options =
            OptionsOf(ship, callSign, imo, probe, yearFormat, dateOrder, latitude, longitude);
        Reading reading;
        {
          py::gil_scoped_release unlocked;
          reading = ReadAny(path, options);
        }
        for (const std::string& note : reading.notes) Warn(path + ": " + note);
        if (reading.refusal) RaiseFor(path, reading.refusal->reason, reading.refusal->error);
        py::list casts;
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
our records (.bin), MK21 exports (EDF, and the .prf layout), netCDF of the
layouts the toolkit reads. What the readers have to say about the file comes
as warnings (xbt.XbtWarning) naming it.

Exports are read as `xbt convert` reads them; the keywords are its options:
ship, call_sign and imo go into every cast, probe (an instrument code or a
probe name such as "T-5") stands for a missing or unknown probe-type line,
year_format ("yy", "yyyy", "auto") and date_order ("mdy", "dmy", "auto") say
how dates read, latitude and longitude give the position of an export that
has none.

Raises OSError when the file cannot be read (FileNotFoundError, ...) and
ValueError, in the words of the command line ("drop.bin: not an XBT record:
..."), when it holds no cast the toolkit can read.)");
}

}  // namespace xbt::python
