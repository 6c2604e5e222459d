// Helpers of the converter's tests: scratch directories, MK21 files written
// on the fly, runs of the built converter and runs in a child process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <thread>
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

namespace xbt::testing {

struct ChildRun {
  bool ended = false;  // the child ended by itself within the time allowed
  int status = -1;
};

// Starts `body` in a child process, whose exit status is what `body` returns.
template <typename Body>
pid_t StartChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  return child;
}

// Waits at most `limit` for the child; a child that does not end is killed.
inline ChildRun WaitForChild(pid_t child, std::chrono::seconds limit = std::chrono::seconds(30)) {
  ChildRun run;
  if (child < 0) return run;
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  int raw = 0;
  while (::waitpid(child, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= giveUp) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &raw, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.ended = WIFEXITED(raw);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Runs `body` in a child process and waits for it as WaitForChild does.
template <typename Body>
ChildRun RunInChild(Body body) {
  return WaitForChild(StartChild(body));
}

// The kind of the entry at `path` and its content (a link's target).
inline std::string DescribeEntry(const fs::path& path) {
  const fs::file_status status = fs::symlink_status(path);
  if (fs::is_symlink(status)) return "link " + fs::read_symlink(path).string();
  if (fs::is_regular_file(status)) return "file " + ReadText(path);
  if (fs::is_directory(status)) return "directory";
  if (!fs::exists(status)) return "absent";
  return "other";
}

// Every file and link under `root`, with its kind and content (a link's
// target), leaving out the subtree `skip`.
inline std::map<std::string, std::string> Snapshot(const fs::path& root, const fs::path& skip) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    entries[fs::relative(it->path(), root).string()] = DescribeEntry(it->path());
  }
  return entries;
}

// True when `log` is nothing but whole probe-type entries.
inline bool OnlyWholeLogEntries(const std::string& log) {
  constexpr std::string_view kHead = "Error with the Probe type in file ";
  std::size_t at = 0;
  while (at < log.size()) {
    if (log.compare(at, kHead.size(), kHead) != 0) return false;
    const std::size_t pathEnd = log.find('\n', at);
    if (pathEnd == std::string::npos) return false;
    const std::size_t lineEnd = log.find('\n', pathEnd + 1);
    if (lineEnd == std::string::npos || log.compare(lineEnd, 2, "\n\n") != 0) return false;
    at = lineEnd + 2;
  }
  return true;
}

}  // namespace xbt::testing
