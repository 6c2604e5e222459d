// xbt.qc(cast): the automatic quality control of a cast's levels, each
// level's IODE flag and the tests that set it, as `xbt qc` runs it.
#include <pybind11/stl.h>

#include <cmath>
#include <ctime>

#include "python/binding.h"
#include "qc/quality_control.h"

namespace xbt::python {

namespace {

// The result with the levels it was computed for, so that the arrays viewing
// it keep the depths that go with them alive too.
struct QcObject {
  qc::Result result;
};

}  // namespace

qc::Profile QcProfileOf(const Cast& cast, std::int64_t checkedAt) {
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
  p.waterDepth = std::isfinite(m.waterDepth) && m.waterDepth >= 0
                     ? static_cast<int>(std::llround(m.waterDepth))
                     : -1;
  p.checkedAt = checkedAt;
  return p;
}

namespace {

py::tuple TestNames(qc::TestSet tests) {
  py::list names;
  for (int t = 0; t < qc::kTestCount; ++t)
    if (tests & qc::Bit(static_cast<qc::QcTest>(t)))
      names.append(qc::TestName(static_cast<qc::QcTest>(t)));
  return py::tuple(names);
}

std::int64_t CheckedAt(const py::object& when) {
  if (when.is_none()) return static_cast<std::int64_t>(std::time(nullptr));
  if (py::isinstance<py::int_>(when) || py::isinstance<py::float_>(when))
    return static_cast<std::int64_t>(when.cast<double>());
  const py::object instant = py::module_::import("numpy").attr("datetime64")(when, "s");
  return instant.attr("astype")("int64").cast<std::int64_t>();
}

}  // namespace

void BindQc(py::module_& m) {
  py::list tests;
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

  py::class_<QcObject>(m, "QcResult",
                       R"(What quality control gave a cast: per level, the IODE flag (1 good,
2 probably good, 3 probably bad, 4 bad, 9 missing) and the tests that set it
(a bit per test of xbt.QC_TESTS); for the whole profile, its flag and
every test that fired.)")
      .def_property_readonly(
          "flag", [](py::object self) { return View(self.cast<const QcObject&>().result.flag, self); },
          "uint8 per level, IODE")
      .def_property_readonly(
          "tests",
          [](py::object self) { return View(self.cast<const QcObject&>().result.tests, self); },
          "uint32 per level: bit t set when test xbt.QC_TESTS[t] flagged the level")
      .def_property_readonly("gtspp_flag",
                             [](const QcObject& self) {
                               py::array_t<std::uint8_t> codes(self.result.flag.size());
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
                             "the number of levels above the first rejected level below the "
                             "surface layer")
      .def_property_readonly("rejected",
                             [](const QcObject& self) {
                               py::array_t<bool> rejected(self.result.flag.size());
                               auto out = rejected.mutable_unchecked<1>();
                               for (std::size_t i = 0; i < self.result.flag.size(); ++i)
                                 out(static_cast<py::ssize_t>(i)) = qc::IsRejected(self.result, i);
                               return rejected;
                             },
                             "True per level rejected below the surface layer (3 or 4 set by a "
                             "test other than the surface layer's)")
      .def("test_names",
           [](const QcObject& self, std::size_t level) {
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
        const std::int64_t at = CheckedAt(checkedAt);
        QcObject object;
        {
          py::gil_scoped_release unlocked;
          object.result = qc::Check(QcProfileOf(cast->cast, at));
        }
        return object;
      },
      py::arg("cast"), py::kw_only(), py::arg("checked_at") = py::none(),
      R"(Quality control of a cast's levels: xbt.QcResult.

Every test of xbt.QC_TESTS runs over the depths and temperatures with the
thresholds of xbt.QC_THRESHOLDS and the cast's probe, position, launch time
and water depth. `checked_at` is when the check runs (anything
numpy.datetime64 takes, or seconds since 1970; now when None): a launch
after it is flagged. 0 skips that test.)");
}

}  // namespace xbt::python
