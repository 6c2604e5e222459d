#include "converter/probe_names.h"

#include <cctype>

namespace xbt {

namespace {

struct ProbeName {
  std::string_view name;
  int code;
};

constexpr ProbeName kProbeNames[] = {
    {"T-4", 2},        {"T-5", 11},       {"T5", 11},        {"T-5_20", 11},
    {"T-6", 32},       {"T-7", 42},       {"T-10", 61},      {"T-11", 71},
    {"Fast Deep", 21}, {"Deep Blue", 52},
};

constexpr std::string_view kProbeTypeLabel = "Probe Type             :";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::optional<int> ProbeCodeForName(std::string_view name) {
  while (!name.empty() && IsSpace(name.front())) name.remove_prefix(1);
  while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
  for (const ProbeName& probe : kProbeNames)
    if (EqualIgnoringCase(name, probe.name)) return probe.code;
  return std::nullopt;
}

std::optional<int> ProbeCodeForLine(std::string_view line) {
  const std::size_t at = line.find(kProbeTypeLabel);
  if (at == std::string_view::npos) return std::nullopt;
  return ProbeCodeForName(line.substr(at + kProbeTypeLabel.size()));
}

}  // namespace xbt
