// xbt.sound_speed over arrays or a cast, by the equations `xbt soundspeed`
// offers, and xbt.fall_rate_depth: a probe's depth after a time in the
// water by the instrument table's fall-rate equation.
#include <pybind11/stl.h>

#include <cmath>
#include <string_view>

#include "descriptors/code_tables.h"
#include "python/binding.h"
#include "seawater/profile_speed.h"
#include "survey/sound_speed_profile.h"

namespace xbt::python {

namespace {

// The last resort of both sound_speed forms: the default argument over arrays, the value for None,
// and the end of the chain for a cast.
constexpr double kDefaultSalinity = 35.0;

// Turns the user's text into an equation; an unknown name raises ValueError with the accepted
// names joined by commas. It throws a Python exception, so call it with the interpreter's lock
// held.
seawater::SoundSpeedEquation EquationNamed(const std::string& name) {
  if (const auto equation = seawater::SoundSpeedEquationNamed(name)) return *equation;
  std::string names;
  for (const auto& entry : seawater::SoundSpeedEquationNames())
    names += (names.empty() ? "" : ", ") + std::string(entry.name);
  throw py::value_error("equation: " + name + " is none of " + names);
}

// The speeds of levels at one salinity, or at a salinity per level.
py::array_t<double> Speeds(const DoubleArray& depth, const DoubleArray& temperature,
                           const py::object& salinity, double latitude,
                           seawater::SoundSpeedEquation equation) {
  // Lengths are checked up front because the loops below read all arrays by one index without a
  // bounds check. Two empty arrays pass and give an empty result.
  if (depth.ndim() != 1 || temperature.ndim() != 1 || depth.size() != temperature.size())
    throw py::value_error("depth and temperature are one-dimensional and of one length, not " +
                          std::to_string(depth.size()) + " and " +
                          std::to_string(temperature.size()) + " values");
  const std::size_t n = static_cast<std::size_t>(depth.size());
  py::array_t<double> speed(static_cast<py::ssize_t>(n));
  // The raw pointers are taken while the interpreter's lock is held; the computation then works on
  // them alone and touches no Python object.
  double* out = speed.mutable_data();
  const double* z = depth.data();
  const double* t = temperature.data();
  // Lets a cast without a position through: its NaN latitude would otherwise make every speed NaN
  // by way of the pressure.
  if (std::isnan(latitude)) latitude = seawater::kDefaultLatitude;
  // The type decides, not the length: [35.0] is a salinity per level and fails for a cast of 10
  // levels, while 35.0 or a numpy scalar holds for all of them.
  const bool perLevel = py::isinstance<py::array>(salinity) || py::isinstance<py::list>(salinity) ||
                        py::isinstance<py::tuple>(salinity);
  if (!perLevel) {
    const double s = salinity.is_none() ? kDefaultSalinity : salinity.cast<double>();
    py::gil_scoped_release unlocked;
    // Salinity and latitude are the same for every level, so they are given once and the levels
    // are worked through as spans into `out`.
    seawater::DropSoundSpeed(equation, s, latitude)
        .AtDepths(std::span(t, n), std::span(z, n), std::span(out, n));
    return speed;
  }
  // Declared before the release below, so it is destroyed after the interpreter's lock is taken
  // back; dropping its reference without the lock would be an error.
  const DoubleArray s = salinity.cast<DoubleArray>();
  if (s.ndim() != 1 || static_cast<std::size_t>(s.size()) != n)
    throw py::value_error("salinity is one value or one per level, not " +
                          std::to_string(s.size()) + " values for " + std::to_string(n) + " levels");
  const double* sp = s.data();
  py::gil_scoped_release unlocked;
  // Salinity changes from level to level here, so each level is computed by itself and not through
  // DropSoundSpeed, which is built for one salinity.
  for (std::size_t i = 0; i < n; ++i)
    out[i] = seawater::SoundSpeedAtDepth(equation, sp[i], t[i], z[i], latitude);
  return speed;
}

}  // namespace

void BindSoundSpeed(py::module_& m) {
  py::dict equations;
  for (const auto& entry : seawater::SoundSpeedEquationNames())
    equations[py::str(std::string(entry.name))] = std::string(entry.description);
  m.attr("SOUND_SPEED_EQUATIONS") = equations;

  // Two functions share this name, and pybind11 tries them in the order they are defined. This one
  // requires `temperature`, so a call with just a cast does not match it and falls through to the
  // next.
  m.def(
      "sound_speed",
      [](const DoubleArray& depth, const DoubleArray& temperature, const py::object& salinity,
         double latitude, const std::string& equation) {
        return Speeds(depth, temperature, salinity, latitude, EquationNamed(equation));
      },
      py::arg("depth"), py::arg("temperature"), py::arg("salinity") = kDefaultSalinity,
      py::arg("latitude") = seawater::kDefaultLatitude, py::arg("equation") = "unesco",
      R"(Sound speed (m/s) of each level, as `xbt soundspeed` works it out.

depth in metres (positive down) and temperature in degrees C (ITS-90) are
arrays of one length; salinity (practical) is one value or one per level;
pressure comes from depth at `latitude` (45 when NaN). `equation` is a name
of xbt.SOUND_SPEED_EQUATIONS: unesco (the default), unesco-its90,
del-grosso, mackenzie, teos10, mk21. A level without depth or temperature
gives NaN.)");

  m.def(
      "sound_speed",
      [](const CastHandle& cast, const py::object& salinity, const std::string& equation) {
        const CastLevels& levels = cast->cast.levels;
        py::object s = salinity;
        // The salinity is settled step by step, each step acting only while `s` is still None. A
        // value from the user therefore wins over the cast's own levels, and those over the stated
        // salinity.
        if (s.is_none() && !levels.salinity.empty())
          s = DoubleArray(static_cast<py::ssize_t>(levels.salinity.size()), levels.salinity.data());
        if (s.is_none() && cast->statedSalinity) s = py::float_(*cast->statedSalinity);
        if (s.is_none()) {
          // Reached only when neither the user nor the cast gives a salinity, so other calls
          // neither load the climatology nor warn that it is absent.
          ReadyBackground();
          std::optional<qc::Background> background;
          {
            py::gil_scoped_release unlocked;
            background = BackgroundAt(cast->cast.meta.latitude, cast->cast.meta.longitude);
          }
          // Empty both without a background and when the climatology yields nothing, so one test
          // below covers the two cases.
          const std::vector<double> climatological =
              background ? survey::ClimatologicalSalinities(*background, levels.depth)
                         : std::vector<double>{};
          // Both branches are wrapped in py::object because a conditional expression needs one
          // common type. Speeds then tells the single value from the array by its type.
          s = climatological.empty()
                  ? py::object(py::float_(kDefaultSalinity))
                  : py::object(DoubleArray(static_cast<py::ssize_t>(climatological.size()),
                                           climatological.data()));
        }
        // Levels are copied into new arrays so that the cast can go through the same Speeds, with
        // its checks, as arrays from the user.
        const DoubleArray depth(static_cast<py::ssize_t>(levels.depth.size()), levels.depth.data());
        const DoubleArray temperature(static_cast<py::ssize_t>(levels.temperature.size()),
                                      levels.temperature.data());
        return Speeds(depth, temperature, s, cast->cast.meta.latitude, EquationNamed(equation));
      },
      py::arg("cast"), py::kw_only(), py::arg("salinity") = py::none(),
      py::arg("equation") = "unesco",
      R"(Sound speed (m/s) of each level of a cast at its latitude, with the
cast's salinities, else the salinity its export's header states, else the
climatology's at each level's depth (xbt.use_climatology), else 35; or at
`salinity` when given (one value or one per level).)");

  m.def(
      "fall_rate_depth",
      [](const DoubleArray& time, int probeCode) {
        const FXY22067 table;
        const InstrumentType row = table.FindInstrument(probeCode);
        // FindInstrument reports an unknown code by a row whose code is -1, not by an exception,
        // so this has to be tested before the row is used.
        if (row.code == -1)
          throw py::value_error("probe_code: " + std::to_string(probeCode) +
                                " is no code of the instrument table (WMO 1770)");
        // -1.0 in either coefficient marks a probe without an equation; used as a number it would
        // give plausible but wrong depths.
        if (row.fallRateA == -1.0 || row.fallRateB == -1.0)
          throw py::value_error("probe_code: " + std::to_string(probeCode) + " (" + row.text +
                                ") has no fall-rate equation");
        const double a = row.fallRateA;
        // Scaled to m/s^2 to match `a` in m/s. For code 52, -2.25 becomes -0.00225, and 100 s give
        // 669.1 - 22.5 = 646.6 m.
        const double b = 0.001 * row.fallRateB;  // the table's b is in mm/s^2
        // Takes the shape of `time`, so an array of any dimensions gives depths of the same form;
        // the loop below runs over the elements as one flat sequence. A NaN time gives a NaN
        // depth.
        py::array_t<double> depth(time.request().shape);
        const double* t = time.data();
        double* z = depth.mutable_data();
        for (py::ssize_t i = 0; i < time.size(); ++i) z[i] = a * t[i] + b * t[i] * t[i];
        return depth;
      },
      py::arg("time"), py::arg("probe_code"),
      R"(Depth (m) of a probe after `time` seconds in the water: z = a t + b t^2
with the coefficients of `probe_code` in the instrument table (WMO 1770;
e.g. 52 Sippican Deep Blue, 6.691 m/s and -2.25e-3 m/s^2).)");
}

}  // namespace xbt::python
