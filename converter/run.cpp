#include "converter/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "converter/exclusive_file.h"
#include "converter/mk21_reader.h"
#include "converter/report_stage.h"

namespace xbt {

namespace {

constexpr char kUsage[] =
    "Usage: OVRAConverter -s Ship Name -w WMO_ID -l lloyds -d Directory -y "
    "Year_Format(yy or yyyy)\n";
constexpr std::size_t kArgumentCount = 11;  // the program's name and five pairs
constexpr char kLogFileName[] = "Logfile.txt";
constexpr char kLogEntry[] = "Error with the Probe type in file %s\n%s\n\n";

// The number at the start of an option's value, as "%d" reads it; without a
// number the value stays as it was. So does a number beyond the range of int,
// which "%d" could not hold.
void ReadInteger(const std::string& value, int& number) {
  errno = 0;
  char* end = nullptr;
  const long wide = std::strtol(value.c_str(), &end, 10);
  if (end == value.c_str() || errno == ERANGE || wide < INT_MIN || wide > INT_MAX) return;
  std::sscanf(value.c_str(), "%d", &number);
}

void ApplyOption(const std::string& name, const std::string& value, RunOptions& options) {
  if (name == "-s" || name == "-S") {
    options.Ship = value;
  } else if (name == "-w" || name == "-W") {
    options.WMO_ID = value;
  } else if (name == "-d" || name == "-D") {
    options.Directory = value;
  } else if (name == "-p" || name == "-P") {
    options.probe = value;
    ReadInteger(value, options.ProbeType);
  } else if (name == "-l" || name == "-L") {
    options.Lloyds = value;
    ReadInteger(value, options.lloyds);
  } else if (name == "-y" || name == "-Y") {
    options.FourDigits = value == "yyyy";
  }
}

bool HasProfileExtension(const std::string& name) {
  constexpr std::string_view kExtension = ".prf";
  if (name.size() < kExtension.size()) return false;
  return std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                    [](char want, char got) {
                      return want == std::tolower(static_cast<unsigned char>(got));
                    });
}

// Appends one entry naming the input file and the line to the log, under an
// exclusive lock. An entry that cannot be written is lost without a message.
void WriteProbeTypeLogEntry(const std::filesystem::path& logFile,
                            const std::filesystem::path& currentPath,
                            const std::string& line) {
  const int size = std::snprintf(nullptr, 0, kLogEntry, currentPath.c_str(), line.c_str());
  if (size < 0) return;
  std::string entry(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(entry.data(), entry.size(), kLogEntry, currentPath.c_str(), line.c_str());
  entry.pop_back();

  const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  if (LockExclusive(fd)) WriteAll(fd, entry.data(), entry.size());
  ::close(fd);
}

// Hands every line to the reader as text mode reads it: a line ends at a line
// feed, a carriage return just before it is dropped, and a last line without
// a line end counts like any other. False when reading fails part-way.
bool HandLines(std::istream& in, Mk21Reader& reader) {
  std::string line;
  while (std::getline(in, line)) {
    const bool endedByLineFeed = !in.eof();
    if (endedByLineFeed && line.ends_with('\r')) line.pop_back();
    reader.HandleLine(line);
  }
  return !in.bad();
}

}  // namespace

std::optional<RunOptions> ReadCommandLine(const std::vector<std::string>& args) {
  if (args.size() != kArgumentCount) return std::nullopt;
  RunOptions options;
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) ApplyOption(args[i], args[i + 1], options);
  return options;
}

std::vector<std::filesystem::path> FindProfileFiles(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code typeError;
    if (HasProfileExtension(it->path().filename().string()) && it->is_regular_file(typeError))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::filesystem::path OutputPathFor(const std::filesystem::path& input) {
  std::string name = input.filename().string();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::size_t at = name.find(".PRF"); at != std::string::npos; at = name.find(".PRF", at))
    name.replace(at, 4, ".bin");
  return input.parent_path() / name;
}

bool ReadProfileFile(const std::filesystem::path& input, Mk21Reader& reader) {
  // Read in large pieces: a profile file is read once from start to end.
  thread_local char buffer[65536];
  std::ifstream in;
  in.rdbuf()->pubsetbuf(buffer, sizeof buffer);
  in.open(input, std::ios::binary);
  if (!in) return false;
  reader.BeginFile();
  return HandLines(in, reader);
}

int RunConverter(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::filesystem::path& workingDirectory) {
  const std::optional<RunOptions> options = ReadCommandLine(args);
  if (!options) {
    out << kUsage;
    return 0;
  }
  if (options->Directory.empty()) return 0;

  std::error_code error;
  const std::filesystem::path directory =
      std::filesystem::absolute(workingDirectory / options->Directory, error).lexically_normal();
  const std::filesystem::path logFile = directory / kLogFileName;
  std::filesystem::path currentPath;
  Mk21Reader reader(*options, [&](const std::string& line) {
    WriteProbeTypeLogEntry(logFile, currentPath, line);
  });

  for (const std::filesystem::path& input : FindProfileFiles(directory)) {
    currentPath = input;
    if (!ReadProfileFile(input, reader)) continue;  // no report from a partly read file
    WriteReportFile(*options, reader.File(), OutputPathFor(input), err);
  }
  return 0;
}

}  // namespace xbt
