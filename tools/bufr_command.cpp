// xbt bufr -o OUT.bufr [--centre N] [--subcentre N] FILE.bin...: one BUFR
// message per record, all in one output file.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "formats/bufr/bufr_message.h"
#include "tools/command.h"
#include "qc/quality_control.h"
#include "tools/output_file.h"
#include "tools/drop_input.h"
#include "cast/report_cast.h"

namespace xbt::tools {

using bufr::BufrEncoder;
using bufr::BufrOptions;

namespace {

struct BufrRun {
  std::string output;
  BufrOptions options;
  bool noQc = false;
  std::vector<std::string> files;
  bool force = false;
  ProfileOptions conversion;
};

// Why a record's message has no levels; empty when it has them.
std::string WhyNoLevels(const XbtReport& report, const RecordProfile& profile) {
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

int RunBufr(const BufrRun& run, Console& console) {
  if (const std::string input = InputAt(run.output, run.files); !input.empty()) {
    console.Complain(run.output, "is the input " + input + ", not written over");
    return kExitTrouble;
  }
  std::string reason;
  AtomicOutput output(run.output);
  if (!output.Open(reason)) {
    console.Complain(run.output, reason);
    return kExitTrouble;
  }
  int status = kExitOk;
  int written = 0;
  std::vector<std::uint8_t> message;
  BufrEncoder encoder;
  bool unwritable = false;
  // A cast of another source is encoded from its own levels: none when 3 15
  // 004 lacks what it needs, else with what its elements cannot carry named.
  const auto encodeCast = [&](const Drop& drop) {
    const Cast& cast = *drop.cast;
    const bool placed = !std::isnan(cast.meta.latitude) && !std::isnan(cast.meta.longitude);
    const bool timed = cast.meta.time.HasDate() && cast.meta.time.HasTime();
    const bool deep = std::any_of(cast.levels.depth.begin(), cast.levels.depth.end(),
                                  [](double depth) { return std::isfinite(depth); });
    std::string missing;
    for (const auto& [held, what] : {std::pair{placed, "no position"},
                                     std::pair{timed, "no launch date and time"},
                                     std::pair{deep, "no level with a depth"}})
      if (!held) missing += (missing.empty() ? "" : ", ") + std::string(what);
    if (!missing.empty()) {
      console.Complain(drop.name, "no BUFR message: " + missing);
      return kExitFailed;
    }
    for (const std::string& note : bufr::WhatBufrCannotHold(cast))
      console.Complain(drop.name, "warning: " + note);
    BufrOptions options = run.options;
    options.profileFlag = 0;  // unqualified: no quality control
    if (!run.noQc) {
      const qc::Result result = qc::CheckLevels(drop.report, cast.levels.depth,
                                                cast.levels.temperature);
      for (const std::uint8_t flag : result.flag)
        options.temperatureFlags.push_back(qc::GtsppFlag(flag));
      options.profileFlag = qc::GtsppFlag(result.profileFlag);
    }
    if (!encoder.Encode(cast, options, message, reason)) {
      console.Complain(drop.name, reason);
      return kExitFailed;
    }
    if (!output.Write(message.data(), message.size(), reason)) {
      console.Complain(run.output, reason);
      unwritable = true;
      return kExitTrouble;
    }
    ++written;
    return kExitOk;
  };
  for (const std::string& file : run.files) {
    status = Worse(status, ForEachDrop(file, run.conversion, console,
                                       PassOnIf(run.force),
                                       [&](const Drop& drop) {
      if (unwritable) return kExitTrouble;
      if (!drop.ownReport) return encodeCast(drop);
      const RecordProfile profile = ReadRecordProfile(drop.report);
      BufrOptions options = run.options;
      options.profileFlag = 0;  // unqualified: no quality control
      if (!run.noQc) {
        const qc::Result result = qc::CheckRecordProfile(drop.report, profile);
        for (const std::uint8_t flag : result.flag)
          options.temperatureFlags.push_back(qc::GtsppFlag(flag));
        options.profileFlag = qc::GtsppFlag(result.profileFlag);
      }
      int dropStatus = kExitOk;
      if (const std::string why = WhyNoLevels(drop.report, profile); !why.empty()) {
        console.Complain(drop.name, why);
        dropStatus = kExitFailed;
      }
      if (!encoder.Encode(drop.report, profile, options, message, reason)) {
        console.Complain(drop.name, reason);
        return kExitFailed;
      }
      if (!output.Write(message.data(), message.size(), reason)) {
        console.Complain(run.output, reason);
        unwritable = true;
        return kExitTrouble;
      }
      ++written;
      return dropStatus;
    }));
    if (unwritable) return kExitTrouble;
  }
  if (written == 0) {
    console.Complain(run.output, "not written: no record could be encoded");
    return Worse(status, kExitFailed);
  }
  if (!output.Commit(reason)) {
    console.Complain(run.output, reason);
    return kExitTrouble;
  }
  return status;
}

void AddBufrCommand(CLI::App& app, Action& chosen) {
  CLI::App* command = app.add_subcommand(
      "bufr", "Write each drop as a WMO BUFR edition 4 message (template 3 15 004).");
  const auto run = std::make_shared<BufrRun>();
  command->add_option("-o,--output", run->output, "The BUFR file to write (replaced whole)")
      ->required();
  command
      ->add_option("--centre", run->options.centre,
                   "Originating centre (common code table C-11; 65535, missing, claims none)")
      ->check(CLI::Range(0L, 65535L))
      ->capture_default_str();
  command->add_option("--subcentre", run->options.subCentre, "Originating sub-centre")
      ->check(CLI::Range(0L, 65535L))
      ->capture_default_str();
  AddForceFlag(*command, run->force);
  command->add_flag("--no-qc", run->noQc,
                    "no quality control: leave every level's 0 33 050 quality flag missing, and "
                    "give the profile's 0 (unqualified)");
  command->add_option("files", run->files,
                      "Records (.bin), exports (.edf, .prf), netCDF, BUFR or WOD files (each drop "
                      "in turn); - reads a record from standard input")
      ->required();
  AddProfileOptions(*command, run->conversion);
  command->callback(
      [run, &chosen] { chosen = [run](Console& console) { return RunBufr(*run, console); }; });
}

const CommandRegistration kRegistration{80, AddBufrCommand};

}  // namespace

}  // namespace xbt::tools
