#include "tools/prf_input.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string_view>

#include "converter/mk21_reader.h"
#include "converter/report_stage.h"
#include "converter/run_options.h"
#include "tools/input_file.h"

namespace xbt::tools {

namespace {

// The most samples a record's 16-bit count can carry.
constexpr std::size_t kMaxSamples = 65534;

RunOptions ToRunOptions(const ConversionOptions& options) {
  RunOptions run;
  run.Ship = options.ship;
  run.WMO_ID = options.callSign;
  run.lloyds = options.imo;
  run.Lloyds = std::to_string(options.imo);
  if (options.probe) {
    run.ProbeType = *options.probe;
    run.probe = std::to_string(*options.probe);
  }
  if (options.yearFormat == "yy") run.FourDigits = false;
  if (options.yearFormat == "yyyy") run.FourDigits = true;
  return run;
}

}  // namespace

void AddConversionOptions(CLI::App& command, ConversionOptions& options) {
  command.add_option("--ship", options.ship, "ship's name for a .prf input");
  command.add_option("--call-sign", options.callSign, "WMO call sign for a .prf input");
  command.add_option("--imo", options.imo, "IMO (Lloyd's) number for a .prf input");
  command.add_option("--probe", options.probe,
                     "instrument code for a .prf whose probe type maps to none");
  command.add_option("--year-format", options.yearFormat,
                     "year on the launch date line of a .prf: yy, yyyy or auto")
      ->check(CLI::IsMember({"yy", "yyyy", "auto"}))
      ->capture_default_str();
}

bool IsProfileExport(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ending = path.substr(path.size() - 4);
  for (char& c : ending)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ending == ".prf";
}

bool ReadProfileExport(const std::string& path, const ConversionOptions& options,
                       XbtReport& report, std::vector<std::string>& unmappedProbeLines,
                       std::string& reason) {
  std::vector<std::uint8_t> bytes;
  if (!ReadInputFile(path, kMaxExportBytes + 1, bytes, reason)) return false;
  if (bytes.size() > kMaxExportBytes) {
    reason = "larger than 16 MiB, not an MK21 export";
    return false;
  }
  const RunOptions run = ToRunOptions(options);
  Mk21Reader reader(run, [&](const std::string& line) { unmappedProbeLines.push_back(line); });
  reader.BeginFile();
  // Lines as text mode reads them: each ends at a line feed, a carriage
  // return before it is dropped, and a last line without one counts too.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    const bool fed = end != std::string_view::npos;
    if (!fed) end = text.size();
    std::string line(text.substr(start, end - start));
    if (fed && !line.empty() && line.back() == '\r') line.pop_back();
    reader.HandleLine(line);
    if (reader.File().fileTemperatures.size() > kMaxSamples) {
      reason = "too many samples: more than 65534, which no record can carry";
      return false;
    }
    start = end + 1;
  }
  FillReport(report, run, reader.File());
  return true;
}

}  // namespace xbt::tools
