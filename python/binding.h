// What the binding files of the Python module share: the handle of the
// object behind a Python xbt.Cast (cast_files.h), the views of its columns
// as numpy arrays, the background of quality control, and the way a failure
// of the library becomes a Python exception in the command line's words
// ("drop.bin: holds no drop: ...").
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cast/cast.h"
#include "formats/netcdf/netcdf_layout.h"
#include "python/cast_files.h"
#include "qc/quality_control.h"
#include "reports/xbt_report.h"

namespace xbt::python {

namespace py = pybind11;

using CastHandle = std::shared_ptr<CastObject>;

// A read-only numpy array over `values` that keeps `owner` alive.
template <typename T>
py::array View(const std::vector<T>& values, py::handle owner) {
  py::array_t<T> array({values.size()}, {sizeof(T)}, values.data(), owner);
  array.attr("flags").attr("writeable") = false;
  return array;
}
// The same, or None for an empty column (one the cast does not have).
py::object ViewOrNone(const std::vector<double>& values, py::handle owner);

// Text of a file as a Python str: bytes that are not UTF-8 (a damaged call
// sign) become U+FFFD.
py::str Text(const std::string& text);

// A one-dimensional array of doubles from any sequence numpy can read.
using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
std::vector<double> ToVector(const DoubleArray& values);

// Raises ValueError("`name`: `reason`"), or OSError with the system's error
// number when `error` is one.
[[noreturn]] void RaiseFor(const std::string& name, const std::string& reason, int error = 0);

// The report of a drop for what needs one, as the command line takes it: the
// reader's (its own, or the one the netCDF reader made), else one made of
// the cast (ReportOfCast), what it could not carry added to `notes`. Null
// when the cast cannot become a report (more levels than a record carries).
std::shared_ptr<XbtReport> DropReport(const CastObject& cast, std::vector<std::string>& notes);

// The drop's name in messages: the file it was read from, else its id, or
// its call sign and date.
std::string NameOf(const CastObject& cast);

// Quality control of a drop as `xbt qc` runs it: the levels of the cast with
// the launch metadata of its report and the background at its position,
// checked at `checkedAt`.
qc::Result CheckDrop(const CastObject& cast, std::int64_t checkedAt);

// The profile quality control checks: the cast's levels and launch
// metadata, checked at `checkedAt` (seconds since 1970; 0 skips the check
// of a launch in the future), against `background` when given (it must
// outlive the profile).
qc::Profile QcProfileOf(const Cast& cast, std::int64_t checkedAt,
                        const qc::Background* background);

// The background of quality control and sound speed: the climatology and
// the sea floor at a position, from the folder xbt.use_climatology names
// ($XBT_CLIMATOLOGY, else Debian's, by default). ReadyBackground, with the
// interpreter's lock held, loads the folder's fields at the first call that
// needs them and warns once when they cannot be read. BackgroundAt needs no
// lock of the interpreter (nor may the netCDF lock be held): none without a
// position or without the fields.
void ReadyBackground();
std::optional<qc::Background> BackgroundAt(double latitude, double longitude);
// BackgroundAt the report's position: the qc::BackgroundSource the module
// passes to the library's checks of reports (the writers'), as the command
// line passes its run's.
std::optional<qc::Background> ReportBackground(const XbtReport& report);

// Sends `text` to Python's warnings, as xbt.XbtWarning.
void Warn(const std::string& text);
PyObject* WarningCategory();

// A name for a cast in messages: its id, else its call sign and time.
std::string CastName(const Cast& cast);

// The casts of a Python argument: one xbt.Cast or an iterable of them.
std::vector<CastHandle> CastsOf(const py::handle& casts);

// Names the correction scheme `name` ("h95", "h95-linear", "ch14") in what
// a netCDF file says of itself; ValueError for another name.
void NameCorrection(netcdf::Provenance& provenance, const std::string& name);

void BindCasts(py::module_& m);
void BindReading(py::module_& m);
void BindQc(py::module_& m);
void BindSoundSpeed(py::module_& m);
void BindWriters(py::module_& m);
void BindCorrections(py::module_& m);

}  // namespace xbt::python
