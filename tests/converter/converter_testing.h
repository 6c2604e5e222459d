// Helpers of the converter's tests: scratch directories, MK21 files written
// on the fly, and runs of the built converter.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/test_records.h"

namespace xbt::testing {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> ReadRecord(const fs::path& path) {
  const std::string text = ReadText(path);
  return {text.begin(), text.end()};
}

// The lines of an MK21 file that gives every launch value: 12 March 2007,
// 14:30:05, 33.5 S 151.25 E, a Deep Blue probe. Lines are joined with "\n".
inline std::string CompleteDrop(const std::vector<std::string>& samples,
                                const std::string& probeLine = "Probe Type             : Deep Blue") {
  std::string text =
      "// OVRA MK21 Data File\n"
      "Launch Date            : 20070312\n"
      "Launch Time            : 143005\n"
      "Launch Latitude        : -33.5\n"
      "Launch Longitude       : 151.25\n" +
      probeLine + "\n// Data\n";
  for (const std::string& sample : samples) text += sample + "\n";
  return text;
}

// `count` plausible sample lines: depth and a temperature falling with it.
inline std::vector<std::string> Samples(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(std::to_string(0.65 * i) + " " + std::to_string(24.0 - 0.01 * i));
  return lines;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the built converter with `args` (the program's name not included)
// from `workingDirectory`, capturing its standard output and error.
inline Outcome RunExecutable(const std::vector<std::string>& args,
                             const fs::path& workingDirectory) {
  ScratchDirectory capture;
  std::string command = "cd " + ShellQuoted(workingDirectory.string()) + " && " +
                        ShellQuoted(OVRA_CONVERTER_PATH);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  command += " >" + ShellQuoted((capture / "out").string()) + " 2>" +
             ShellQuoted((capture / "err").string());
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = ReadText(capture / "out");
  outcome.err = ReadText(capture / "err");
  return outcome;
}

}  // namespace xbt::testing
