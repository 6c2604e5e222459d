// The cost of correcting drops, apart from the cost of the file a corrected
// cruise is: reads records, makes each drop's cast, corrects it (or not) and
// writes one cruise file of the corrected layout (depth_raw, temperature_raw
// and the correction state beside the levels), as `xbt netcdf --correct`
// does. With `none` the casts go uncorrected into the same layout, their raw
// columns equal to the levels: the same reading and writing, no correction.
// `--applies SCHEME` names the records the scheme corrects, so that both
// sides can be timed on drops that all go into the corrected layout;
// `--any` reads any file the program reads (WOD, BUFR, netCDF, ...) and
// gives every cast the scheme leaves unchanged raw columns equal to its
// levels, so that both sides write the same layout whatever the file holds.
//
//   xbt_correct_batch none|h95|h95-linear|ch14 OUT.nc RECORD...
//   xbt_correct_batch --any none|h95|h95-linear|ch14 OUT.nc FILE...
//   xbt_correct_batch --applies h95|h95-linear|ch14 RECORD...
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cast/report_cast.h"
#include "corrections/corrections.h"
#include "exchange/netcdf_drop.h"
#include "formats/netcdf/netcdf_layout.h"
#include "tools/drop_correction.h"
#include "tools/drop_input.h"
#include "tools/record_input.h"

int main(int argc, char** argv) {
  using namespace xbt;
  if (argc < 4) {
    std::fprintf(stderr, "usage: xbt_correct_batch none|h95|h95-linear|ch14 OUT.nc RECORD...\n");
    return 2;
  }
  std::ostringstream out, err;
  tools::Console console{out, err};
  if (std::string(argv[1]) == "--applies") {
    const std::optional<corrections::Scheme> scheme = corrections::SchemeNamed(argv[2]);
    if (!scheme) return 2;
    for (int i = 3; i < argc; ++i) {
      auto report = std::make_unique<XbtReport>();
      tools::RecordFile file;
      if (!tools::LoadRecord(argv[i], console, *report, file, tools::DamagedRecord::kRefuse).loaded)
        continue;
      Cast cast = CastOfReport(*report);
      if (corrections::Correct(cast.meta, cast.levels, *scheme).outcome ==
          corrections::Outcome::kApplied)
        std::printf("%s\n", argv[i]);
    }
    return 0;
  }
  const bool any = std::string(argv[1]) == "--any";
  if (any) {
    ++argv;
    --argc;
  }
  const std::string name = argv[1];
  const std::optional<corrections::Scheme> scheme = corrections::SchemeNamed(name);
  if (!scheme && name != "none") {
    std::fprintf(stderr, "xbt_correct_batch: no scheme %s\n", name.c_str());
    return 2;
  }
  netcdf::CruiseWriter writer;
  netcdf::Provenance provenance{"xbt_correct_batch", ""};
  exchange::NameCorrection(provenance, scheme.value_or(corrections::Scheme::kH95));
  std::string reason;
  std::remove(argv[2]);
  if (!writer.Open(argv[2], provenance, reason)) {
    std::fprintf(stderr, "xbt_correct_batch: %s\n", reason.c_str());
    return 2;
  }
  std::size_t applied = 0;
  bool failed = false;
  // Corrects (or not) and writes one cast; `report` is the drop's.
  const auto write = [&](Cast& cast, XbtReport& report, XbtReport* own) {
    bool corrected = false;
    if (scheme)
      corrected = corrections::CorrectCast(cast, *scheme).outcome == corrections::Outcome::kApplied;
    applied += corrected;
    // The same layout without a correction: raw columns equal to the levels.
    if (!corrected && (!scheme || any)) {
      cast.levels.depthRaw = cast.levels.depth;
      cast.levels.temperatureRaw = cast.levels.temperature;
      cast.meta.correction.applied.push_back({"none", "", ""});
    }
    cast.levels.flags.push_back(exchange::AutomaticFlags(cast, report, true, {}));
    failed = failed || !writer.Add(cast, own, reason);
  };
  for (int i = 3; i < argc && !failed; ++i) {
    if (any) {
      tools::ForEachDrop(argv[i], {}, console, tools::DamagedRecord::kRefuse,
                         [&](const tools::Drop& drop) {
                           Cast cast = tools::CastOfDrop(drop);
                           write(cast, drop.report, drop.cast == nullptr ? &drop.report : nullptr);
                           return tools::kExitOk;
                         });
      continue;
    }
    auto report = std::make_unique<XbtReport>();
    tools::RecordFile file;
    const tools::LoadedRecord loaded =
        tools::LoadRecord(argv[i], console, *report, file, tools::DamagedRecord::kRefuse);
    if (!loaded.loaded) continue;
    Cast cast = CastOfReport(*report);
    write(cast, *report, report.get());
  }
  if (!writer.Finish(reason)) {
    std::fprintf(stderr, "xbt_correct_batch: %s\n", reason.c_str());
    return 2;
  }
  std::fprintf(stderr, "%zu drops written, %zu corrected\n", writer.ProfileCount(), applied);
  return 0;
}
