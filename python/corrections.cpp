// xbt.correct(cast, scheme): the fall-rate and temperature bias corrections
// of a cast (Hanawa et al. 1995, exact and linear; Cheng et al. 2014 with
// the 2023 tables), as `xbt correct` applies them; xbt.correction(cast,
// scheme) tells what correcting would do without making the cast.
#include <pybind11/stl.h>

#include <cmath>

#include "corrections/corrections.h"
#include "exchange/netcdf_drop.h"
#include "python/binding.h"

namespace xbt::python {

namespace {

using corrections::CorrectionResult;
using corrections::Outcome;
using corrections::Scheme;

// The one place where a scheme's name from Python is checked. An unknown name raises ValueError
// that lists the accepted ones, so callers resolve the name before they do any work.
Scheme SchemeOf(const std::string& name) {
  if (const std::optional<Scheme> scheme = corrections::SchemeNamed(name)) return *scheme;
  throw py::value_error("scheme: unknown scheme \"" + name + "\" (h95, h95-linear or ch14)");
}

// The terms exist only when the result carries them; otherwise the "ch14" entry is None, so the
// key is present in the dict either way.
py::object Terms(const CorrectionResult& r) {
  if (!r.ch14) return py::none();
  const corrections::Ch14Terms& t = *r.ch14;
  return py::dict(py::arg("group") = t.group, py::arg("table_year") = t.tableYear,
                  py::arg("t100") = t.meanTemperature100, py::arg("a") = t.a, py::arg("b") = t.b,
                  py::arg("offset") = t.offset, py::arg("temperature_term") = t.temperatureTerm,
                  py::arg("c1") = t.c1, py::arg("c2") = t.c2);
}

py::dict ResultDict(const CorrectionResult& r) {
  const auto column = [](const std::vector<double>& v) -> py::object {
    if (v.empty()) return py::none();
    // The result is local to the call, so its columns are copied into arrays that own their data,
    // unlike the views a Cast gives. An empty column means no corrected values and becomes None.
    return py::array_t<double>(static_cast<py::ssize_t>(v.size()), v.data());
  };
  return py::dict(py::arg("scheme") = corrections::SchemeName(r.scheme),
                  py::arg("outcome") = corrections::OutcomeName(r.outcome),
                  py::arg("reason") = Text(r.reason), py::arg("probe") = Text(r.probe),
                  py::arg("group") = Text(r.group), py::arg("ch14") = Terms(r),
                  py::arg("time_source") = Text(r.timeSource),
                  py::arg("state_equation") = DepthEquationName(r.state.equation),
                  py::arg("state_basis") = Text(r.state.basis),
                  py::arg("state_inferred") = r.state.inferred,
                  py::arg("depth") = column(r.depth), py::arg("temperature") = column(r.temperature),
                  py::arg("largest_depth_change") = r.largestDepthChange,
                  py::arg("largest_temperature_change") = r.largestTemperatureChange,
                  py::arg("levels_above_surface") = r.levelsAboveSurface);
}

}  // namespace

// How a netCDF file of drops corrected by `scheme` names the correction, as
// `xbt correct -o` names it.
void NameCorrection(netcdf::Provenance& provenance, const std::string& name) {
  // Raises ValueError for an unknown name before the provenance is touched. The call is qualified
  // because this function has the same name as the one in exchange and would hide it.
  exchange::NameCorrection(provenance, SchemeOf(name));
}

void BindCorrections(py::module_& m) {
  // These must stay in step with the names SchemeOf accepts and lists in its message.
  m.attr("CORRECTION_SCHEMES") = py::make_tuple("h95", "h95-linear", "ch14");

  m.def(
      "correction",
      [](const CastHandle& cast, const std::string& scheme) {
        CorrectionResult result;
        // Resolved while the GIL is still held, so a bad name is reported before any computing
        // starts.
        const Scheme chosen = SchemeOf(scheme);
        {
          // Other Python threads run while the correction is computed, so no Python object may be
          // touched in this block. The handle keeps the cast alive meanwhile, and ResultDict,
          // which builds Python objects, waits until the lock is back.
          py::gil_scoped_release unlocked;
          result = corrections::Correct(cast->cast.meta, cast->cast.levels, chosen);
        }
        return ResultDict(result);
      },
      py::arg("cast"), py::arg("scheme") = "h95",
      R"(What correcting a cast with `scheme` comes to, without changing it: a
dict with the outcome ("applied", "passed": the scheme does not cover the
probe, "refused": the cast carries the correction already or lacks what it
needs) and its reason, the probe and what covers it, CH14's terms, where
each level's time came from, the state the correction read, and when
applied the corrected depth and temperature of every level and the largest
changes.)");

  m.def(
      "correct",
      [](const CastHandle& cast, const std::string& scheme) {
        const Scheme chosen = SchemeOf(scheme);
        // The corrected drop is its cast: no record holds its levels. Its
        // report stays for the elements and launch metadata it holds, which
        // the correction leaves as they were.
        auto corrected = std::make_shared<CastObject>();
        // CorrectCast changes the cast it is given, so it gets a copy; the caller's cast and the
        // arrays viewing its columns stay as they were.
        corrected->cast = cast->cast;
        corrected->report = cast->report;
        corrected->statedSalinity = cast->statedSalinity;
        corrected->source = cast->source;
        corrected->path = cast->path;
        corrected->number = cast->number;
        corrected->several = cast->several;
        CorrectionResult result;
        {
          // The block ends before the outcome is looked at, because RaiseFor and Warn both use
          // Python and need the lock again.
          py::gil_scoped_release unlocked;
          result = corrections::CorrectCast(corrected->cast, chosen);
        }
        const std::string name = NameOf(*cast);
        // RaiseFor throws, so a refused cast goes no further and the copy is dropped.
        if (result.outcome == Outcome::kRefused)
          RaiseFor(name, "not corrected: " + result.reason);
        // Passing is not an error, so the call goes on after the warning. If the user's filter
        // turns warnings into errors, Warn throws and no cast is returned.
        if (result.outcome == Outcome::kPassed)
          Warn(name + ": " + corrections::SchemeName(chosen) + " passed: " + result.reason);
        // A cast passed or refused keeps what its own drop writes.
        if (result.outcome != Outcome::kApplied && !result.state.inferred) return cast;
        // Reached when the correction was applied, or when the scheme passed but the correction
        // state was inferred, in which case the copy is returned. A pass with a state that was not
        // inferred has already returned the very object the caller gave.
        return corrected;
      },
      py::arg("cast"), py::arg("scheme") = "h95",
      R"(The cast corrected by `scheme`, as `xbt correct --scheme` corrects it:
"h95" Hanawa et al. (1995) through each level's time (Kizu et al. 2005 for
the TSK T-5), "h95-linear" the archives' depth x 1.0336, "ch14" Cheng et
al. (2014) with the 2023 tables (fall rate and temperature bias by probe
group and year). A new xbt.Cast: the corrected depths and temperatures, the
raw ones in depth_raw and temperature_raw, the correction appended to its
correction state. A cast the scheme does not cover comes back unchanged with
a warning; one that carries the correction already, or lacks what it needs,
raises ValueError ("NAME: not corrected: ...").)");
}

}  // namespace xbt::python
