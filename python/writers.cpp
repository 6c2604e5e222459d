// The writers behind xbt.to_netcdf, to_bufr, to_bathy and to_survey: each
// drop in the form the matching `xbt` command writes, taken as the command
// takes it: a drop whose report is the drop (a record, an export, a drop of
// our netCDF layouts or MQNC's) from that report, so that the bytes are the
// command's; any other cast from its own levels. The package xbt/ puts the
// results in files.
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <limits>

#include "cast/report_cast.h"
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

constexpr double kDefaultSalinity = 35.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kEverySecondMetre = 1;
constexpr int kInflectionPoints = 2;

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

// The cast `xbt netcdf` writes: the cast itself with our automatic quality
// control's flags (or 0, no QC performed, for a cast without flags of its
// own on the IOC scale) and, when asked, the sound speed of each level;
// `report` gives the checks their launch metadata.
Cast CastToWrite(const CastObject& object, const XbtReport& report, bool checked, bool soundSpeed) {
  Cast cast = object.cast;
  netcdf::Levels levels;
  levels.depth = cast.levels.depth;
  levels.temperature = cast.levels.temperature;
  const bool flagged = std::any_of(cast.levels.flags.begin(), cast.levels.flags.end(),
                                   [](const FlagColumn& c) {
                                     return c.variable == "temperature" &&
                                            (c.scheme == FlagScheme::kIode || c.scheme == FlagScheme::kMqnc);
                                   });
  if (checked || !flagged) {
    FlagColumn flags{"temperature", FlagScheme::kIode, FlagSource::kAutomatic,
                     netcdf::kAutomaticFlagsOrigin, {}};
    for (signed char flag : netcdf::TemperatureFlags(report, levels, checked))
      flags.values.push_back(flag < 0 ? kNoFlag : static_cast<std::uint8_t>(flag));
    cast.levels.flags.push_back(std::move(flags));
  }
  if (soundSpeed) {
    const double salinity = IsRecordOrExport(object) ? object.statedSalinity.value_or(kDefaultSalinity)
                                                     : kDefaultSalinity;
    cast.levels.soundSpeed = netcdf::SoundSpeeds(report, levels, salinity);
  }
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

// Why a report gives no BATHY message: each missing part.
std::string WhyNoMessage(const XbtReport& report) {
  std::string why;
  const auto add = [&](const char* part) { why += (why.empty() ? "" : ", ") + std::string(part); };
  if (report.GetQuadrant() == -1) add("no position");
  for (const Descriptor* element : std::initializer_list<const Descriptor*>{
           &report.obsYear, &report.obsMonth, &report.obsDay, &report.obsHour, &report.obsMinute})
    if (element->GetRaw() == -1) {
      add("no complete date and time");
      break;
    }
  if (report.GetCallSign().find_first_not_of(' ') == std::string::npos)
    add("no call sign (xbt.read(..., call_sign=...) or cast.replace(call_sign=...) gives one)");
  return why.empty() ? "the report cannot be encoded" : why;
}

// True when the message carries at least one profile group with a
// temperature: read back as any receiver reads it.
bool HasProfileLevel(const std::string& message) {
  XbtReport received;
  return received.DecodeBathy(message) && received.GetInflectionCount() > 0;
}

// Why a report's message would carry no profile level.
std::string WhyNoLevels(const XbtReport& report) {
  const int type = report.GetTypeOfData();
  if (type == 1 && report.GetProfileMaxDepth() == -1) {
    const int code = report.GetInstrumentType();
    if (code == -1) return "no usable fall rate (instrument type missing)";
    return "no usable fall rate for instrument type " + std::to_string(code) + " (" +
           report.GetInstrumentEntry(code).text + ")";
  }
  if (type == 1 && report.GetProfileMaxDepth() < 5)
    return "the profile reaches only " + std::to_string(report.GetProfileMaxDepth()) + " m";
  if (type == 1) return "no level with a temperature";
  return "no level in the record";
}

// The message's lines without their line ends and trailing blanks, empty
// lines dropped, each ended by LF.
std::string MessageLines(const std::string& text) {
  std::string lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(line.find_last_not_of(" \r") + 1);
    if (!line.empty()) lines += line + "\n";
    start = end + 1;
  }
  return lines;
}

std::string BathyOf(const CastObject& cast, bool levels, bool checked) {
  const std::string name = NameOf(cast);
  std::vector<std::string> notes;
  const std::shared_ptr<XbtReport> report = PrivateReport(cast, notes);
  // An export whose header packs to no record gives no message.
  if (!report) RaiseFor(name, "no BATHY message: " + WhyNoMessage(*cast.report));
  // A cast's message is made from a report of it: what that report could
  // not carry is told.
  for (const std::string& note : notes) Warn(name + ": warning: " + note);
  // The message is built from the samples above the end of the usable
  // profile, without the single rejected samples above it.
  if (checked && report->GetTypeOfData() == 1) {
    const qc::Result result = qc::CheckReport(*report, Now());
    const std::size_t usable = qc::UsableLevelCount(result);
    char depth[32];
    std::snprintf(depth, sizeof depth, "%.2f", report->GetSampleDepth(static_cast<int>(usable)));
    const std::size_t single = qc::KeepUsableSamples(*report, result);
    if (usable < result.flag.size())
      Warn(name + ": quality control: samples from " + depth +
           " m left out (xbt.qc tells why; qc=False keeps them)");
    if (single > 0)
      Warn(name + ": quality control: " + std::to_string(single) +
           " single rejected samples left out");
  }
  const std::string message = report->EncodeBathy(levels ? kEverySecondMetre : kInflectionPoints);
  if (message.empty()) RaiseFor(name, "no BATHY message: " + WhyNoMessage(*report));
  // A message without a level tells a receiver nothing of the sea.
  if (!HasProfileLevel(message))
    RaiseFor(name, "no BATHY message without levels: " + WhyNoLevels(*report));
  return MessageLines(message);
}

// ---- BUFR ------------------------------------------------------------------

// Why a record's message has no levels; empty when it has them.
std::string WhyNoBufrLevels(const XbtReport& report, const RecordProfile& profile) {
  if (profile.depthsKnown) return {};
  if (profile.type == 1) {
    const int code = report.GetInstrumentType();
    if (code == -1) return "no usable fall rate (instrument type missing): message has no levels";
    return "no usable fall rate for instrument type " + std::to_string(code) + " (" +
           report.GetInstrumentEntry(code).text + "): message has no levels";
  }
  const int type = report.GetTypeOfData();
  return "no profile (type of data " +
         (type == -1 ? std::string("missing") : std::to_string(type)) + "): message has no levels";
}

// What 3 15 004 needs and a cast of another source lacks; empty when it
// has it all.
std::string WhatBufrLacks(const Cast& cast) {
  const bool placed = !std::isnan(cast.meta.latitude) && !std::isnan(cast.meta.longitude);
  const bool timed = cast.meta.time.HasDate() && cast.meta.time.HasTime();
  const bool deep = std::any_of(cast.levels.depth.begin(), cast.levels.depth.end(),
                                [](double depth) { return std::isfinite(depth); });
  std::string missing;
  for (const auto& [held, what] : {std::pair{placed, "no position"},
                                   std::pair{timed, "no launch date and time"},
                                   std::pair{deep, "no level with a depth"}})
    if (!held) missing += (missing.empty() ? "" : ", ") + std::string(what);
  return missing;
}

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
      if (const std::string missing = WhatBufrLacks(cast->cast); !missing.empty()) {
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
      const XbtReport& report = *drop.report;
      bufr::BufrOptions options;
      options.centre = centre;
      options.subCentre = subCentre;
      options.profileFlag = 0;  // unqualified: no quality control
      std::string reason;
      bool encoded = false;
      if (drop.cast->ownReport) {
        const RecordProfile profile = ReadRecordProfile(report);
        if (checked) {
          const qc::Result result = qc::CheckRecordProfile(report, profile);
          for (const std::uint8_t flag : result.flag)
            options.temperatureFlags.push_back(qc::GtsppFlag(flag));
          options.profileFlag = qc::GtsppFlag(result.profileFlag);
        }
        if (const std::string why = WhyNoBufrLevels(report, profile); !why.empty())
          notes.push_back(drop.name + ": " + why);
        encoded = encoder.Encode(report, profile, options, message, reason);
      } else {
        // A cast of another source is encoded from its own levels.
        const Cast& cast = drop.cast->cast;
        if (checked) {
          const qc::Result result =
              qc::CheckLevels(report, cast.levels.depth, cast.levels.temperature);
          for (const std::uint8_t flag : result.flag)
            options.temperatureFlags.push_back(qc::GtsppFlag(flag));
          options.profileFlag = qc::GtsppFlag(result.profileFlag);
        }
        encoded = encoder.Encode(cast, options, message, reason);
      }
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
  std::string stem = cast.path.substr(cast.path.find_last_of('/') + 1);
  if (const std::size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0)
    stem.resize(dot);
  return cast.several ? stem + "_" + std::to_string(cast.number) : stem;
}

std::string ProbeText(const XbtReport& report) {
  const InstrumentType row = report.instrumentType.FindInstrument(report.instrumentType.GetRaw());
  return row.code == -1 || row.text == nullptr ? "XBT" : row.text;
}

// Quality control for a survey profile, by `result`: the levels above the
// end of the usable profile, without the single rejected levels above it
// (told as warnings). The number of levels kept from the surface layer, at
// the top.
std::size_t KeepUsableLevels(const std::string& label, const qc::Result& result,
                             std::vector<double>& depth, std::vector<double>& temperature,
                             std::vector<double>& salinity) {
  const survey::KeptLevels kept = survey::KeepUsableLevels(result, depth, temperature, salinity);
  if (kept.ended) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", kept.endDepth);
    Warn(label + ": quality control: levels from " + text +
         " m left out (xbt.qc tells why; qc=False keeps them)");
  }
  if (kept.single > 0)
    Warn(label + ": quality control: " + std::to_string(kept.single) +
         " single rejected levels left out");
  return kept.surface;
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
  std::vector<double> depth, temperature, salinity;
  qc::Result result;
  std::optional<int> launchSecond;
  if (cast.ownReport) {
    RecordProfile record = ReadRecordProfile(*report);
    if (record.type < 1 || record.type > 3)
      RaiseFor(label, "no profile: the type of data is not 1, 2 or 3");
    if (!record.depthsKnown) RaiseFor(label, "no depths: the probe type has no fall rate");
    if (checked) result = qc::CheckRecordProfile(*report, record);
    depth = std::move(record.depth);
    temperature = std::move(record.temperature);
    // A drop of our own netCDF layouts keeps the salinity its cast was
    // written with, level for level.
    if (cast.cast.levels.salinity.size() == depth.size()) salinity = cast.cast.levels.salinity;
  } else {
    depth = cast.cast.levels.depth;
    temperature = cast.cast.levels.temperature;
    salinity = cast.cast.levels.salinity;
    if (checked) result = qc::CheckLevels(*report, depth, temperature);
  }
  const double second = cast.cast.meta.time.second;
  if (second >= 0.0 && second < 60.0) launchSecond = static_cast<int>(std::floor(second));
  const std::size_t surface =
      checked ? KeepUsableLevels(label, result, depth, temperature, salinity) : 0;
  // The launch time, to the second where the drop gives it, and the
  // position, as the report holds them; what a format's header needs of
  // them is named when missing.
  const CalendarTime time = report->GetDateTime();
  survey::SoundSpeedProfile profile;
  profile.name = name;
  profile.probe = ProbeText(*report);
  profile.hasTime = time.tm_year != -1 && time.tm_mon != -1 && time.tm_mday != -1 &&
                    time.tm_hour != -1 && time.tm_min != -1;
  if (profile.hasTime)
    profile.time = {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                    time.tm_hour,        time.tm_min,    launchSecond.value_or(0)};
  profile.latitude = report->GetLatitude();
  profile.longitude = report->GetLongitude();
  profile.hasPosition = profile.latitude != kMissingValue && profile.longitude != kMissingValue;
  if (!profile.hasPosition) {
    profile.latitude = 0.0;
    profile.longitude = 0.0;
  }
  // Pressure from depth at the drop's latitude; without one, at 45 degrees.
  const double latitude = profile.hasPosition ? profile.latitude : seawater::kDefaultLatitude;
  // Salinity: the cast's own at each level that has one; at the others the
  // one asked for, else the export's own, else the climatology's at each
  // level, else 35.
  const std::optional<qc::Background> background = qc::BackgroundOf(*report);
  const survey::DropSalinity salinities = survey::SalinityOfDrop(
      depth, temperature, salinity, asked, cast.statedSalinity, background ? &*background : nullptr);
  survey::SoundSpeedLevels(depth, temperature, salinities, *equation, latitude, profile.levels);
  if (!salinities.note.empty()) profile.notes.push_back(salinities.note);
  if (profile.levels.empty()) RaiseFor(label, "no level with both a depth and a temperature");
  // The probe's entry transient, flagged by quality control, reads the water
  // of the first good level.
  if (surface > 0 && surface < profile.levels.size()) {
    survey::SteadySurfaceLayer(profile.levels, surface, *equation, latitude);
    char note[96];
    std::snprintf(note, sizeof note, "surface layer (%zu levels above %.2f m) from the first good level",
                  surface, profile.levels[surface].depth);
    profile.notes.push_back(note);
  }
  if (thin || maxPoints)
    survey::ThinInPlace(profile.levels, thin.value_or(0.0),
                        maxPoints.value_or(std::numeric_limits<std::size_t>::max()));
  if (extendTo || toFloor) {
    const double floor = background ? background->seaFloorDeepest : kNaN;
    if (toFloor && std::isnan(floor))
      RaiseFor(label, "extend_to=\"floor\": no sea floor known here (no background)");
    const double target = toFloor ? floor : *extendTo;
    if (background &&
        survey::ExtendWithClimatology(profile.levels, target, *background, *equation, latitude)) {
      profile.notes.push_back("below the deepest level: the Levitus (1982) annual climatology");
    } else {
      survey::ExtendToDepth(profile.levels, target);
      profile.notes.push_back("below the deepest level: a straight line to 1675.8 m/s at 12000 m");
    }
  }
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
