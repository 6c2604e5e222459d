// xbt bufr -o OUT.bufr [--centre N] [--subcentre N] FILE.bin...: one BUFR
// message per record, all in one output file.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "exchange/bufr_drop.h"
#include "formats/bufr/bufr_message.h"
#include "tools/background_source.h"
#include "tools/command.h"
#include "tools/drop_input.h"
#include "tools/output_file.h"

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
  // A drop's message, into the output: a cast of another source none when 3
  // 15 004 lacks what it needs, else with what its elements cannot carry
  // named.
  const auto encodeDrop = [&](const Drop& drop) {
    const Cast* cast = drop.ownReport ? nullptr : drop.cast;
    if (cast != nullptr) {
      if (const std::string missing = exchange::WhatBufrLacks(*cast); !missing.empty()) {
        console.Complain(drop.name, "no BUFR message: " + missing);
        return kExitFailed;
      }
      for (const std::string& note : bufr::WhatBufrCannotHold(*cast))
        console.Complain(drop.name, "warning: " + note);
    }
    std::string noLevels;
    const bool encoded = exchange::EncodeBufrDrop(encoder, drop.report, cast, !run.noQc,
                                                  RunBackgroundOf, run.options, message, reason,
                                                  noLevels);
    int dropStatus = kExitOk;
    if (!noLevels.empty()) {
      console.Complain(drop.name, noLevels);
      dropStatus = kExitFailed;
    }
    if (!encoded) {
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
  };
  for (const std::string& file : run.files) {
    status = Worse(status, ForEachDrop(file, run.conversion, console,
                                       PassOnIf(run.force),
                                       [&](const Drop& drop) {
      if (unwritable) return kExitTrouble;
      return encodeDrop(drop);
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
