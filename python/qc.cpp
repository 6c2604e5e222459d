// xbt.qc(cast): the automatic quality control of a cast's levels, each
// level's IODE flag and the tests that set it, as `xbt qc` runs it, against
// the background (the climatology and the sea floor at the drop's position)
// of the folder xbt.use_climatology names.
#include <pybind11/stl.h>

#include <cmath>
#include <ctime>
#include <mutex>
#include <set>

#include "exchange/background_folders.h"
#include "formats/climatology/background_fields.h"
#include "python/binding.h"
#include "qc/quality_control.h"

namespace xbt::python {

namespace {

// This is what Python holds as QcResult. The result stays a member because the `flag` and `tests`
// properties pass a reference into it to View, together with the Python object that owns it.
struct QcObject {
  qc::Result result;
};

// The folder xbt.use_climatology names, its fields loaded once by the
// library (the files do not change while the process runs); each folder
// that failed is told once.
struct BackgroundState {
  // Guards `directory` and `told`. `folders` is used outside it: FieldsOf copies the directory
  // under this lock and asks `folders` after letting go.
  std::mutex lock;
  // The same value use_climatology(None) sets, so a process that never calls it and one that
  // resets it use the same folder.
  std::string directory = climatology::DataDirectory("");
  exchange::BackgroundFolders folders;
  // Entries are told apart by address, so a folder named again stays silent as long as `folders`
  // gives back the same entry for it.
  std::set<const exchange::BackgroundFolder*> told;
};

// Made on the first call, once even when several threads arrive together. It is never deleted, so
// no destructor runs at exit under a thread that still uses it.
BackgroundState& State() {
  static BackgroundState* const state = new BackgroundState;  // lives as long as the process
  return *state;
}

// The folder's entry, loaded when it is not yet; null for "none". Takes the
// netCDF lock to load: never call it with that lock held.
const exchange::BackgroundFolder* FieldsOf(BackgroundState& state) {
  std::string directory;
  {
    // Held for the copy alone. use_climatology and ReadyBackground wait for this lock with the
    // interpreter's lock held, so keeping it through a load would stall every Python thread until
    // the files were read.
    const std::lock_guard<std::mutex> hold(state.lock);
    directory = state.directory;
  }
  return state.folders.Of(directory, &NetcdfLock());
}

// Walks the tests by number, so the names come in the order of QC_TESTS whatever set them: a set
// with the bits of tests 0 and 2 gives the names of test 0 and then test 2. An empty set gives an
// empty tuple.
py::tuple TestNames(qc::TestSet tests) {
  py::list names;
  for (int t = 0; t < qc::kTestCount; ++t)
    if (tests & qc::Bit(static_cast<qc::QcTest>(t)))
      names.append(qc::TestName(static_cast<qc::QcTest>(t)));
  return py::tuple(names);
}

// Gives seconds since 1970 from the three forms `checked_at` takes. It calls into numpy, so the
// interpreter's lock must be held.
std::int64_t CheckedAt(const py::object& when) {
  if (when.is_none()) return static_cast<std::int64_t>(std::time(nullptr));
  // A fraction is cut toward zero (1.9 gives 1). Going through double loses nothing for whole
  // seconds up to 2^53, far beyond any launch time.
  if (py::isinstance<py::int_>(when) || py::isinstance<py::float_>(when))
    return static_cast<std::int64_t>(when.cast<double>());
  // The unit "s" makes numpy count whole seconds, so the int64 is already the number wanted:
  // "1970-01-02" gives 86400. What numpy cannot read as a time raises from here.
  const py::object instant = py::module_::import("numpy").attr("datetime64")(when, "s");
  return instant.attr("astype")("int64").cast<std::int64_t>();
}

// `test` gets the whole result and a level's index, not just the level's flag, since whether a
// level is kept also depends on where the usable profile ends. It makes a numpy array, so it needs
// the interpreter's lock.
template <typename Test>
py::array_t<bool> PerLevel(const qc::Result& result, Test test) {
  py::array_t<bool> out(static_cast<py::ssize_t>(result.flag.size()));
  auto view = out.mutable_unchecked<1>();
  for (std::size_t i = 0; i < result.flag.size(); ++i)
    view(static_cast<py::ssize_t>(i)) = test(result, i);
  return out;
}

py::dict BackgroundDict(const qc::Background& b) {
  const auto array = [](const std::vector<double>& v) {
    // Without a base object pybind11 copies the values, so the dict stays valid after `b`, a local
    // of the caller, is gone.
    return py::array_t<double>(static_cast<py::ssize_t>(v.size()), v.data());
  };
  return py::dict(py::arg("depth") = array(b.depth), py::arg("temperature") = array(b.temperature),
                  py::arg("salinity") = array(b.salinity),
                  py::arg("sea_floor_shallowest") = b.seaFloorShallowest,
                  py::arg("sea_floor_deepest") = b.seaFloorDeepest);
}

}  // namespace

// Takes launch and levels from the cast alone; CheckDrop uses it when the drop has no report. The
// profile keeps only the pointer to `background`, which must therefore live until the check is
// done; null means there is none.
qc::Profile QcProfileOf(const Cast& cast, std::int64_t checkedAt, const qc::Background* background) {
  qc::Profile p;
  p.depth = cast.levels.depth;
  p.temperature = cast.levels.temperature;
  const CastMetadata& m = cast.meta;
  p.probeCode = m.probeCode;
  p.latitude = m.latitude;
  p.longitude = m.longitude;
  p.year = m.time.year;
  p.month = m.time.month;
  p.day = m.time.day;
  p.hour = m.time.hour;
  p.minute = m.time.minute;
  // -1 stands for an unknown depth: NaN, infinite and negative values all end there, while 0 stays
  // 0. Others round to the nearest metre, halves away from zero (123.5 gives 124). The finite test
  // comes first because llround has no defined result for NaN.
  p.waterDepth = std::isfinite(m.waterDepth) && m.waterDepth >= 0
                     ? static_cast<int>(std::llround(m.waterDepth))
                     : -1;
  p.checkedAt = checkedAt;
  p.background = background;
  return p;
}

// Launch metadata and position come from the drop's report when there is one, else from the cast;
// the levels come from the cast either way. `qc` calls it without the interpreter's lock, so
// nothing here may touch a Python object, and the report's notes are dropped instead of warned
// about.
qc::Result CheckDrop(const CastObject& cast, std::int64_t checkedAt) {
  std::vector<std::string> ignored;
  const std::shared_ptr<XbtReport> report = DropReport(cast, ignored);
  if (!report) {
    // Held in a local because the profile points into it until Check returns.
    const std::optional<qc::Background> background =
        BackgroundAt(cast.cast.meta.latitude, cast.cast.meta.longitude);
    return qc::Check(QcProfileOf(cast.cast, checkedAt, background ? &*background : nullptr));
  }
  qc::Profile profile = qc::LaunchOf(*report, checkedAt);
  // Replaces whatever levels LaunchOf set, so that the flags are for the cast's own levels and the
  // caller can match them by index.
  profile.depth = cast.cast.levels.depth;
  profile.temperature = cast.cast.levels.temperature;
  const std::optional<qc::Background> background = ReportBackground(*report);
  profile.background = background ? &*background : nullptr;
  return qc::Check(profile);
}

// Loads the folder ahead of the work and tells of a failure while Python can still be called. Call
// it with the interpreter's lock held, before releasing that lock for anything that ends in
// BackgroundAt, which returns no background without a word.
void ReadyBackground() {
  BackgroundState& state = State();
  const exchange::BackgroundFolder* fields = nullptr;
  {
    py::gil_scoped_release unlocked;
    fields = FieldsOf(state);
  }
  // Null is the user's own choice of "none", so it gives no warning, unlike a folder that failed
  // to load.
  if (fields == nullptr || fields->loaded) return;
  {
    // Marks the entry and tests it in one step: of two threads that get here together, only one
    // sees the insertion succeed and goes on to warn. The block ends before Warn, since a warning
    // can run Python code, and a call to use_climatology from there would wait on this same lock.
    const std::lock_guard<std::mutex> hold(state.lock);
    if (!state.told.insert(fields).second) return;
  }
  Warn("no climatology (" + fields->reason +
       "): the climatology and sea-floor tests were skipped (xbt.use_climatology(DIR) names the "
       "folder of Debian's ferret-datasets)");
}

// No background is a normal answer here: for a position that is not finite, for "none", and for a
// folder that did not load.
std::optional<qc::Background> BackgroundAt(double latitude, double longitude) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
  // Must come before the netCDF lock is taken below, since loading takes that lock itself and a
  // std::mutex cannot be locked twice by one thread. For the same reason callers must not hold it;
  // WriteNetcdf finishes its checks before locking.
  const exchange::BackgroundFolder* fields = FieldsOf(State());
  if (fields == nullptr || !fields->loaded) return std::nullopt;
  const std::lock_guard<std::mutex> library(NetcdfLock());
  return fields->fields.At(latitude, longitude);
}

// The form the writers take as a callback. The report marks an unknown coordinate with
// kMissingValue, which has to be caught here because BackgroundAt turns away only numbers that are
// not finite.
std::optional<qc::Background> ReportBackground(const XbtReport& report) {
  const double latitude = report.GetLatitude(), longitude = report.GetLongitude();
  if (latitude == kMissingValue || longitude == kMissingValue) return std::nullopt;
  return BackgroundAt(latitude, longitude);
}

void BindQc(py::module_& m) {
  py::list tests;
  // The index in this tuple is the test's number, which is also its bit in `tests`; test_names and
  // the other name lists follow the same numbering.
  for (int t = 0; t < qc::kTestCount; ++t) tests.append(qc::TestName(static_cast<qc::QcTest>(t)));
  m.attr("QC_TESTS") = py::tuple(tests);

  py::list thresholds;
  for (const qc::Threshold& row : qc::DefaultThresholds())
    thresholds.append(py::dict(
        py::arg("test") = qc::TestName(row.test), py::arg("flag") = static_cast<int>(row.flag),
        py::arg("meaning") = row.meaning,
        py::arg("values") = py::make_tuple(row.values[0], row.values[1], row.values[2], row.values[3]),
        py::arg("source") = row.source));
  m.attr("QC_THRESHOLDS") = thresholds;

  m.def(
      "use_climatology",
      [](const std::optional<std::string>& directory) {
        BackgroundState& state = State();
        // Taken with the interpreter's lock held, which is fine because no one holds it through a
        // load. Nothing is loaded here: the next check or lookup does that, and results already
        // made keep their flags.
        const std::lock_guard<std::mutex> hold(state.lock);
        // None and "" are the same request, the default folder.
        state.directory = climatology::DataDirectory(directory.value_or(""));
        return state.directory;
      },
      py::arg("directory") = py::none(),
      R"(Names the folder of the Levitus climatology and ETOPO5 sea floor that
quality control and sound speed hold casts against, as `xbt --climatology`
does: None for $XBT_CLIMATOLOGY, else /usr/share/ferret-vis/data (where
Debian's ferret-datasets puts them, the default); "none" for no background.
Returns the folder. Without its files the climatology and sea-floor tests
are skipped, with one warning.)");

  m.def(
      "background",
      [](double latitude, double longitude) -> py::object {
        // Has to run before the lock is released below, as it may warn.
        ReadyBackground();
        std::optional<qc::Background> found;
        {
          py::gil_scoped_release unlocked;
          found = BackgroundAt(latitude, longitude);
        }
        // The lambda names py::object as its return type because it gives either None or a dict.
        // Both are made after the block above has taken the interpreter's lock back.
        if (!found) return py::none();
        return BackgroundDict(*found);
      },
      py::arg("latitude"), py::arg("longitude"),
      R"(The background at a position: the climatology's standard depths (m) with
its temperature (degrees C) and salinity at each (NaN below its sea floor),
and the shallowest and deepest sea floor (m) around the position; None
without the climatology's files.)");

  // No constructor is bound, so Python gets these objects from `qc` alone.
  py::class_<QcObject>(m, "QcResult",
                       R"(What quality control gave a cast: per level, the IODE flag (1 good,
2 probably good, 3 probably bad, 4 bad, 9 missing) and the tests that set it
(a bit per test of xbt.QC_TESTS); for the whole profile, its flag, every
test that fired, and where the usable profile ends.)")
      .def_property_readonly(
          "flag", [](py::object self) { return View(self.cast<const QcObject&>().result.flag, self); },
          "uint8 per level, IODE")
      .def_property_readonly(
          "tests",
          [](py::object self) { return View(self.cast<const QcObject&>().result.tests, self); },
          "uint32 per level: bit t set when test xbt.QC_TESTS[t] flagged the level")
      .def_property_readonly("gtspp_flag",
                             [](const QcObject& self) {
                               // A fresh array at each access, since the codes are worked out and
                               // not stored; `flag` and `tests` show the stored values instead.
                               py::array_t<std::uint8_t> codes(
                                   static_cast<py::ssize_t>(self.result.flag.size()));
                               auto out = codes.mutable_unchecked<1>();
                               for (std::size_t i = 0; i < self.result.flag.size(); ++i)
                                 out(static_cast<py::ssize_t>(i)) =
                                     static_cast<std::uint8_t>(qc::GtsppFlag(self.result.flag[i]));
                               return codes;
                             },
                             "the flags as BUFR 0 33 050 (GTSPP) codes")
      .def_property_readonly("profile_flag",
                             [](const QcObject& self) { return static_cast<int>(self.result.profileFlag); })
      .def_property_readonly("profile_tests",
                             [](const QcObject& self) { return TestNames(self.result.profileTests); },
                             "the names of every test that fired on the profile or a level")
      .def_property_readonly("usable_levels",
                             [](const QcObject& self) { return qc::UsableLevelCount(self.result); },
                             "the number of levels above the end of the usable profile (a wire "
                             "break, a clamp or stuck tail, a bottom hit ...); every level from "
                             "there on is bad or missing")
      .def_property_readonly("end_tests",
                             [](const QcObject& self) { return TestNames(self.result.endTests); },
                             "the faults that end the usable profile; empty when nothing does")
      .def_property_readonly("rejected",
                             [](const QcObject& self) { return PerLevel(self.result, qc::IsRejected); },
                             "True per level rejected below the surface layer (3 or 4 set by a "
                             "test other than the surface layer's)")
      .def_property_readonly("kept",
                             [](const QcObject& self) { return PerLevel(self.result, qc::IsKept); },
                             "True per level a profile sent on keeps (BATHY, survey formats): "
                             "above the end of the usable profile and not rejected itself")
      .def("test_names",
           [](const QcObject& self, std::size_t level) {
             // `level` is unsigned, so a negative index never gets here: pybind11 refuses it with
             // a TypeError. With 3 levels, 0 to 2 are valid and 3 raises IndexError.
             if (level >= self.result.tests.size()) throw py::index_error("no such level");
             return TestNames(self.result.tests[level]);
           },
           py::arg("level"), "the names of the tests that flagged one level")
      .def("__len__", [](const QcObject& self) { return self.result.flag.size(); })
      .def("__repr__", [](const QcObject& self) {
        return "<xbt.QcResult profile flag " + std::to_string(self.result.profileFlag) + ", " +
               std::to_string(qc::UsableLevelCount(self.result)) + " of " +
               std::to_string(self.result.flag.size()) + " levels usable>";
      });

  m.def(
      "qc",
      [](const CastHandle& cast, const py::object& checkedAt) {
        // Both this and ReadyBackground use Python, so they precede the release of the
        // interpreter's lock. A bad `checked_at` thus raises before any folder is loaded.
        const std::int64_t at = CheckedAt(checkedAt);
        ReadyBackground();
        QcObject object;
        {
          py::gil_scoped_release unlocked;
          object.result = CheckDrop(*cast, at);
        }
        return object;
      },
      py::arg("cast"), py::kw_only(), py::arg("checked_at") = py::none(),
      R"(Quality control of a cast's levels: xbt.QcResult.

Every test of xbt.QC_TESTS runs over the depths and temperatures with the
thresholds of xbt.QC_THRESHOLDS, the cast's probe, position, launch time and
water depth (as the report of the drop holds them, as `xbt qc` takes them),
and the background at its position (xbt.use_climatology). Two
kinds of fault are told apart: those that end the usable profile (from
their first level on every level is bad) and those of single levels.
`checked_at` is when the check runs (anything numpy.datetime64 takes, or
seconds since 1970; now when None): a launch after it is flagged; 0 skips
that test.)");
}

}  // namespace xbt::python
