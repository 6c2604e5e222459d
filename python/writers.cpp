// The writers behind xbt.to_netcdf, to_bufr, to_bathy and to_survey: each
// drop in the form the matching `xbt` command writes, taken as the command
// takes it: a drop whose report is the drop (a record, an export, a drop of
// our netCDF layouts or MQNC's) from that report, so that the bytes are the
// command's; any other cast from its own levels. The package xbt/ puts the
// results in files.
#include <pybind11/stl.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "cast/report_cast.h"
#include "exchange/bathy_drop.h"
#include "exchange/bufr_drop.h"
#include "exchange/netcdf_drop.h"
#include "exchange/survey_drop.h"
#include "formats/bufr/bufr_message.h"
#include "formats/netcdf/netcdf_layout.h"
#include "formats/netcdf/netcdf_reader.h"
#include "python/binding.h"
#include "qc/quality_control.h"
#include "seawater/profile_speed.h"
#include "survey/sound_speed_profile.h"
#include "survey/survey_formats.h"

namespace xbt::python {

namespace {

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Whether the drop is a record or an export, corrected since or not: the
// kinds whose cast is made of their report, and which the netCDF writer
// takes with that report's elements.
bool IsRecordOrExport(const CastObject& cast) {
  const std::string& f = cast.cast.format;
  return cast.report && (f == "record" || f == "edf" || f == "prf");
}

// The drop's report, or ValueError when the cast cannot become one.
std::shared_ptr<XbtReport> ReportOrRaise(const CastObject& cast, std::vector<std::string>& notes) {
  std::shared_ptr<XbtReport> report = DropReport(cast, notes);
  if (report) return report;
  std::string reason = "cannot be written as a report";
  for (const std::string& note : notes) reason += ": " + note;
  RaiseFor(NameOf(cast), reason);
}

// A report of its own for a writer that changes it (quality control keeps
// the usable samples), equal to the drop's: its record unpacked again, a
// netCDF drop's made again by the netCDF reader, or one made of the cast;
// what it could not carry is added to `notes`.
std::shared_ptr<XbtReport> PrivateReport(const CastObject& cast, std::vector<std::string>& notes) {
  if (!cast.record.empty()) {
    auto report = std::make_shared<XbtReport>();
    const PackedReport record{static_cast<std::int32_t>(cast.record.size()), cast.record.data()};
    if (report->Unpack(record)) return report;
  }
  if (cast.report && cast.ownReport && IsRecordOrExport(cast))
    return nullptr;  // an export whose header packs to no record
  if (cast.report && !IsRecordOrExport(cast)) {
    auto report = std::make_shared<XbtReport>();
    std::vector<std::string> again;  // the reader told them, or they are in reportNotes
    netcdf::ReportOfNetcdfCast(cast.cast, *report, again);
    notes.insert(notes.end(), cast.reportNotes.begin(), cast.reportNotes.end());
    return report;
  }
  CastObject made;
  made.cast = cast.cast;
  made.source = cast.source;
  return ReportOrRaise(made, notes);
}

// ---- netCDF ----------------------------------------------------------------

// The cast `xbt netcdf` writes: the cast itself with the columns the file
// adds; `report` gives the checks their launch metadata.
Cast CastToWrite(const CastObject& object, const XbtReport& report, bool checked, bool soundSpeed) {
  Cast cast = object.cast;
  exchange::AddNetcdfColumns(cast, report, checked, ReportBackground, soundSpeed,
                             IsRecordOrExport(object) ? object.statedSalinity : std::nullopt);
  return cast;
}

bool HasAllDepths(const Cast& cast) {
  if (cast.levels.size() == 0) return false;
  for (double depth : cast.levels.depth)
    if (std::isnan(depth)) return false;
  return true;
}

// Writes `casts` into `path` (which must not exist) as the cruise layout or
// one drop's archive layout; "auto" takes the archive layout for one cast
// with a depth at every level. The layout written.
std::string WriteNetcdf(const std::vector<CastHandle>& casts, const std::string& path,
                        std::string layout, bool checked, bool soundSpeed,
                        const std::string& commandLine, const std::optional<std::string>& correction) {
  netcdf::Provenance provenance{commandLine, ""};
  if (correction) NameCorrection(provenance, *correction);
  if (casts.empty()) throw py::value_error(path + ": not written: no cast given");
  if (layout == "auto")
    layout = casts.size() == 1 && HasAllDepths(casts[0]->cast) ? "profile" : "cruise";
  if (layout != "cruise" && layout != "profile")
    throw py::value_error("layout: cruise, profile or auto, not " + layout);
  if (layout == "profile" && casts.size() != 1)
    RaiseFor(path, "the profile layout holds one cast, not " + std::to_string(casts.size()));
  if (checked) ReadyBackground();
  std::vector<Cast> written;
  std::vector<XbtReport*> reports;
  std::vector<std::string> names;
  for (const CastHandle& cast : casts) {
    names.push_back(NameOf(*cast));
    // The checks' launch metadata: the drop's report, else one made of the
    // cast as for a cast of a netCDF file.
    std::vector<std::string> ignored;
    std::shared_ptr<XbtReport> report = DropReport(*cast, ignored);
    if (!report) {
      report = std::make_shared<XbtReport>();
      netcdf::ReportOfNetcdfCast(cast->cast, *report, ignored);
    }
    written.push_back(CastToWrite(*cast, *report, checked, soundSpeed));
    reports.push_back(IsRecordOrExport(*cast) ? cast->report.get() : nullptr);
  }
  std::string reason;
  std::vector<std::vector<std::string>> notes(casts.size());
  bool done = false;
  {
    py::gil_scoped_release unlocked;
    const std::lock_guard<std::mutex> library(NetcdfLock());
    if (layout == "profile") {
      done = netcdf::WriteNceiProfile(path, written[0], reports[0], provenance, reason, &notes[0]);
    } else {
      netcdf::CruiseWriter writer;
      if (writer.Open(path, provenance, reason, soundSpeed)) {
        done = true;
        for (std::size_t i = 0; done && i < written.size(); ++i)
          done = writer.Add(written[i], reports[i], reason, &notes[i]);
        done = writer.Finish(reason) && done;  // closes the file whatever came before
      }
    }
  }
  for (std::size_t i = 0; i < notes.size(); ++i)
    for (const std::string& note : notes[i]) Warn(names[i] + ": warning: " + note);
  if (!done) RaiseFor(path, reason);
  return layout;
}

// ---- BATHY -----------------------------------------------------------------

// The message's lines, each ended by LF.
std::string MessageText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

constexpr const char* kCallSignHint =
    "xbt.read(..., call_sign=...) or cast.replace(call_sign=...) gives one";

std::string BathyOf(const CastObject& cast, bool levels, bool checked) {
  const std::string name = NameOf(cast);
  std::vector<std::string> notes;
  const std::shared_ptr<XbtReport> report = PrivateReport(cast, notes);
  // An export whose header packs to no record gives no message.
  if (!report)
    RaiseFor(name, "no BATHY message: " + exchange::WhyNoBathyMessage(*cast.report, kCallSignHint));
  // A cast's message is made from a report of it: what that report could
  // not carry is told.
  for (const std::string& note : notes) Warn(name + ": warning: " + note);
  const exchange::BathyMessage message =
      exchange::BathyOfDrop(*report, levels, checked, Now(), ReportBackground, kCallSignHint);
  if (message.leftOut.ended) {
    char depth[32];
    std::snprintf(depth, sizeof depth, "%.2f", message.leftOut.endDepth);
    Warn(name + ": quality control: samples from " + depth +
         " m left out (xbt.qc tells why; qc=False keeps them)");
  }
  if (message.leftOut.single > 0)
    Warn(name + ": quality control: " + std::to_string(message.leftOut.single) +
         " single rejected samples left out");
  if (!message.refusal.empty()) RaiseFor(name, message.refusal);
  return MessageText(message.lines);
}

// ---- BUFR ------------------------------------------------------------------

// One drop to encode, prepared with the interpreter's lock held.
struct BufrDrop {
  std::string name;
  const CastObject* cast;
  std::shared_ptr<XbtReport> report;  // the drop's, or one for the checks' launch metadata
};

// What becomes of a cast that gives no message: it raises, or with
// errors="warn" it is left out with a warning, as the command line leaves it.
bool SkipsFailures(const std::string& errors) {
  if (errors != "raise" && errors != "warn")
    throw py::value_error("errors: raise or warn, not " + errors);
  return errors == "warn";
}

py::bytes BufrOf(const std::vector<CastHandle>& casts, bool checked, long centre, long subCentre,
                 bool skip) {
  if (centre < 0 || centre > 65535 || subCentre < 0 || subCentre > 65535)
    throw py::value_error("centre and sub_centre are codes from 0 to 65535");
  if (checked) ReadyBackground();
  std::vector<BufrDrop> drops;
  for (const CastHandle& cast : casts) {
    std::vector<std::string> ignored;
    BufrDrop drop{NameOf(*cast), cast.get(), DropReport(*cast, ignored)};
    if (!cast->ownReport) {
      if (const std::string missing = exchange::WhatBufrLacks(cast->cast); !missing.empty()) {
        if (!skip) RaiseFor(drop.name, "no BUFR message: " + missing);
        Warn(drop.name + ": no BUFR message: " + missing);
        continue;
      }
      for (const std::string& note : bufr::WhatBufrCannotHold(cast->cast))
        Warn(drop.name + ": warning: " + note);
    }
    if (!drop.report) {
      if (!skip) ReportOrRaise(*cast, ignored);
      Warn(drop.name + ": no BUFR message: the cast cannot be written as a report");
      continue;
    }
    drops.push_back(std::move(drop));
  }
  std::string messages;
  std::vector<std::string> notes, failures;
  std::size_t encodedCount = 0;
  {
    py::gil_scoped_release unlocked;
    bufr::BufrEncoder encoder;
    std::vector<std::uint8_t> message;
    for (const BufrDrop& drop : drops) {
      bufr::BufrOptions options;
      options.centre = centre;
      options.subCentre = subCentre;
      std::string reason, noLevels;
      // A cast of another source is encoded from its own levels.
      const Cast* levels = drop.cast->ownReport ? nullptr : &drop.cast->cast;
      const bool encoded =
          exchange::EncodeBufrDrop(encoder, *drop.report, levels, checked, ReportBackground,
                                   options, message, reason, noLevels);
      if (!noLevels.empty()) notes.push_back(drop.name + ": " + noLevels);
      if (!encoded) {
        failures.push_back(drop.name + ": " + reason);
        if (!skip) break;
        continue;
      }
      messages.append(reinterpret_cast<const char*>(message.data()), message.size());
      ++encodedCount;
    }
  }
  for (const std::string& note : notes) Warn(note);
  if (!failures.empty() && !skip) throw py::value_error(failures.front());
  for (const std::string& failure : failures) Warn(failure);
  if (encodedCount == 0) throw py::value_error("no BUFR message: no cast could be encoded");
  return py::bytes(messages);
}

// ---- survey formats --------------------------------------------------------

// The drop's name for file headers: the input's file name without its
// extension, with "_N" for the N-th cast of a file that may hold several;
// the cast's id (or "cast") for a cast made in Python.
std::string DropName(const CastObject& cast) {
  if (cast.path.empty()) return cast.cast.meta.id.empty() ? "cast" : cast.cast.meta.id;
  return exchange::DropFileName(cast.path, cast.several, cast.number);
}

// What quality control left out of a survey profile, told as warnings.
void WarnKept(const std::string& label, const survey::KeptLevels& kept) {
  if (kept.ended) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", kept.endDepth);
    Warn(label + ": quality control: levels from " + text +
         " m left out (xbt.qc tells why; qc=False keeps them)");
  }
  if (kept.single > 0)
    Warn(label + ": quality control: " + std::to_string(kept.single) +
         " single rejected levels left out");
}

// How `salinity` and `extend_to` read: a number, or a word ("climatology",
// "floor"); none for None.
std::optional<double> NumberOr(const py::object& value, const char* word, const char* name) {
  if (value.is_none()) return std::nullopt;
  if (py::isinstance<py::str>(value)) {
    if (value.cast<std::string>() == word) return std::nullopt;
    throw py::value_error(std::string(name) + ": a number or \"" + word + "\", not " +
                          value.cast<std::string>());
  }
  return value.cast<double>();
}

// A drop's sound-speed profile as `xbt soundspeed` builds it: a record's or
// an export's profile, a cast's own levels; the launch metadata of the
// drop's report.
std::string SurveyOf(const CastObject& cast, const std::string& formatName,
                     const py::object& salinityArgument, const std::string& equationName,
                     std::optional<double> thin, std::optional<std::size_t> maxPoints,
                     const py::object& extendArgument, bool checked, const std::string& name) {
  const std::optional<survey::SurveyFormat> format = survey::SurveyFormatNamed(formatName);
  if (!format) {
    std::string names;
    for (const auto& entry : survey::SurveyFormatNames())
      names += (names.empty() ? "" : ", ") + std::string(entry.name);
    throw py::value_error("format: " + formatName + " is none of " + names);
  }
  const std::optional<seawater::SoundSpeedEquation> equation =
      seawater::SoundSpeedEquationNamed(equationName);
  if (!equation) throw py::value_error("equation: " + equationName + " is no sound-speed equation");
  const std::optional<double> asked = NumberOr(salinityArgument, "climatology", "salinity");
  if (asked && !(*asked >= 0.0 && *asked <= 42.0))
    throw py::value_error("salinity: a practical salinity 0 to 42, or climatology");
  if (thin && !(*thin >= 0.0)) throw py::value_error("thin: a tolerance in m/s, not negative");
  if (maxPoints && *maxPoints < 2) throw py::value_error("max_points: at least 2");
  const bool toFloor = py::isinstance<py::str>(extendArgument);
  const std::optional<double> extendTo = NumberOr(extendArgument, "floor", "extend_to");
  if (extendTo && !(*extendTo >= 0.0 && *extendTo <= 12000.0))
    throw py::value_error("extend_to: a depth from 0 to 12000 m, or floor");
  ReadyBackground();
  const std::string label = NameOf(cast);
  std::vector<std::string> ignored;
  const std::shared_ptr<XbtReport> report = ReportOrRaise(cast, ignored);
  exchange::SurveyRequest request;
  request.equation = *equation;
  request.salinity = asked;
  request.checked = checked;
  request.thin = thin;
  request.maxPoints = maxPoints;
  request.extendTo = extendTo;
  request.extendToFloor = toFloor;
  // The launch second where the drop gives it (a record holds minutes only).
  std::optional<int> launchSecond;
  const double second = cast.cast.meta.time.second;
  if (second >= 0.0 && second < 60.0) launchSecond = static_cast<int>(std::floor(second));
  const exchange::SurveyDrop drop{.report = *report,
                                  .ownReport = cast.ownReport,
                                  .cast = &cast.cast,
                                  .statedSalinity = cast.statedSalinity,
                                  .launchSecond = launchSecond};
  survey::SoundSpeedProfile profile;
  const exchange::SurveyOutcome outcome =
      exchange::BuildSurveyProfile(drop, request, name, ReportBackground, profile);
  WarnKept(label, outcome.kept);
  if (!outcome.refusal.empty())
    RaiseFor(label, (outcome.noSeaFloor ? "extend_to=\"floor\": " : "") + outcome.refusal);
  if (const std::string lacks = survey::SurveyProfileLacks(*format, profile); !lacks.empty())
    RaiseFor(label, lacks + ": the " + formatName + " header needs " +
                        (lacks == "no position" ? "one" : "them") +
                        " (cast.replace(time=..., latitude=..., longitude=...) gives them)");
  return survey::WriteSurveyProfile(*format, profile);
}

}  // namespace

void BindWriters(py::module_& m) {
  py::dict formats;
  for (const auto& entry : survey::SurveyFormatNames())
    formats[py::str(std::string(entry.name))] =
        py::make_tuple(std::string(entry.extension), std::string(entry.description));
  m.attr("SURVEY_FORMATS") = formats;

  m.def(
      "_write_netcdf",
      [](const py::object& casts, const std::string& path, const std::string& layout, bool checked,
         bool soundSpeed, const std::string& commandLine,
         const std::optional<std::string>& correction) {
        return WriteNetcdf(CastsOf(casts), path, layout, checked, soundSpeed, commandLine,
                           correction);
      },
      py::arg("casts"), py::arg("path"), py::arg("layout"), py::arg("qc"), py::arg("sound_speed"),
      py::arg("command_line"), py::arg("correction") = py::none());
  m.def(
      "_bufr",
      [](const py::object& casts, bool checked, long centre, long subCentre,
         const std::string& errors) {
        return BufrOf(CastsOf(casts), checked, centre, subCentre, SkipsFailures(errors));
      },
      py::arg("casts"), py::arg("qc"), py::arg("centre"), py::arg("sub_centre"),
      py::arg("errors"));
  m.def(
      "_bathy",
      [](const py::object& casts, bool levels, bool checked, const std::string& errors) {
        const bool skip = SkipsFailures(errors);
        std::string text;
        if (checked) ReadyBackground();
        for (const CastHandle& cast : CastsOf(casts)) {
          try {
            text += BathyOf(*cast, levels, checked);
          } catch (const py::value_error& refused) {
            if (!skip) throw;
            Warn(refused.what());
          }
        }
        return Text(text);
      },
      py::arg("casts"), py::arg("levels"), py::arg("qc"), py::arg("errors"));
  m.def(
      "_survey",
      [](const CastObject& cast, const std::string& format, const py::object& salinity,
         const std::string& equation, std::optional<double> thin,
         std::optional<std::size_t> maxPoints, const py::object& extendTo, bool checked,
         const py::object& name) {
        const std::string header = name.is_none() ? DropName(cast) : name.cast<std::string>();
        return Text(SurveyOf(cast, format, salinity, equation, thin, maxPoints, extendTo, checked,
                             header));
      },
      py::arg("cast"), py::arg("format"), py::arg("salinity"), py::arg("equation"),
      py::arg("thin"), py::arg("max_points"), py::arg("extend_to"), py::arg("qc"),
      py::arg("name"));
}

}  // namespace xbt::python
