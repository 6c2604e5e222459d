#include "converter/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "converter/conversion.h"
#include "converter/exclusive_file.h"
#include "converter/mk21_reader.h"

namespace xbt {

namespace {

constexpr char kUsage[] =
    "Usage: OVRAConverter -s Ship Name -w WMO_ID -l lloyds -d Directory -y "
    "Year_Format(yy or yyyy)\n";
constexpr std::size_t kArgumentCount = 11;  // the program's name and five pairs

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

bool HasExtension(const std::string& name, std::string_view kExtension) {
  if (name.size() < kExtension.size()) return false;
  return std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                    [](char want, char got) {
                      return want == std::tolower(static_cast<unsigned char>(got));
                    });
}

// Hands every line of the open file to the reader as text mode reads it: a
// line ends at a line feed, a carriage return just before it is dropped, and
// a last line without a line end counts like any other. A line longer than
// kMaxLineLength is handed on as its first kMaxLineLength bytes. The lines
// that lie whole in the read buffer go to the reader where they stand
// (Mk21Reader::HandleLines); one that a read cuts is gathered in `carried`.
// Reading ends at the end of the file, or once a read that came back short
// has brought in all `size` bytes the file had when it was opened: a second
// read would only find the end. `read(buffer, room)` reads as ::read does;
// false, with errno set, when it fails part-way.
template <typename Read>
bool HandLines(const Read& read, std::uint64_t size, Mk21Reader& reader) {
  std::string carried;
  std::size_t length = 0;  // of the carried line as written, before any cut
  bool pending = false;    // a line has begun in an earlier read and not yet been handed on
  // Left uninitialised: zeroing 64 KiB per file cost more than reading most
  // files. Room after it for the NUL that ends what a read brought in, and
  // the bytes the reader may look at past it.
  constexpr std::size_t kBufferSize = kMaxLineLength;
  const std::unique_ptr<char[]> buffer =
      std::make_unique_for_overwrite<char[]>(kBufferSize + Mk21Reader::kLinePadding);
  std::uint64_t total = 0;
  for (bool atEnd = false; !atEnd;) {
    const ssize_t got = read(buffer.get(), kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    atEnd = static_cast<std::size_t>(got) < kBufferSize && total == size;
    char* next = buffer.get();
    char* const end = next + got;
    std::memset(end, 0, Mk21Reader::kLinePadding);
    while (next < end) {
      // No line lying whole in the buffer is longer than it, so none is cut.
      if (!pending) next = reader.HandleLines(next, end);
      if (next == end) break;
      // A line that began in an earlier read, or that this one cuts.
      char* const lineFeed = static_cast<char*>(std::memchr(next, '\n', end - next));
      char* const stop = lineFeed != nullptr ? lineFeed : end;
      const auto piece = static_cast<std::size_t>(stop - next);
      if (carried.size() < kMaxLineLength)
        carried.append(next, std::min(piece, kMaxLineLength - carried.size()));
      length += piece;
      pending = true;
      if (lineFeed == nullptr) break;
      if (length <= kMaxLineLength && carried.ends_with('\r')) carried.pop_back();
      reader.HandleLine(carried);
      carried.clear();
      length = 0;
      pending = false;
      next = lineFeed + 1;
    }
  }
  if (pending) reader.HandleLine(carried);
  return true;
}

}  // namespace

std::optional<RunOptions> ReadCommandLine(const std::vector<std::string>& args) {
  if (args.size() != kArgumentCount) return std::nullopt;
  RunOptions options;
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) ApplyOption(args[i], args[i + 1], options);
  return options;
}

namespace {

bool HasProfileExtension(const std::string& name) { return HasExtension(name, ".prf"); }

bool HasExportExtension(const std::string& name) {
  return HasExtension(name, ".prf") || HasExtension(name, ".edf");
}

// Hands `found` each regular file of `directory` whose name `matches`, in
// name order.
void FindFiles(const std::filesystem::path& directory, bool (*matches)(const std::string&),
               const std::function<void(std::string_view name)>& found) {
  // The names follow each other in one buffer, each ended by a NUL, which
  // no file name holds; they are sorted by where they begin.
  std::string names;
  std::vector<std::size_t> starts;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (matches(name) && it->is_regular_file(typeError)) {
      starts.push_back(names.size());
      names.append(name);
      names.push_back('\0');
    }
  }
  auto nameAt = [&](std::size_t start) { return std::string_view(names.c_str() + start); };
  std::sort(starts.begin(), starts.end(),
            [&](std::size_t a, std::size_t b) { return nameAt(a) < nameAt(b); });
  for (const std::size_t start : starts) found(nameAt(start));
}

}  // namespace

void FindProfileFiles(const std::filesystem::path& directory,
                      const std::function<void(std::string_view name)>& found) {
  FindFiles(directory, HasProfileExtension, found);
}

void FindExportFiles(const std::filesystem::path& directory,
                     const std::function<void(std::string_view name)>& found) {
  FindFiles(directory, HasExportExtension, found);
}

std::string OutputNameFor(std::string_view inputName) {
  std::string name(inputName);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::size_t at = name.find(".PRF"); at != std::string::npos; at = name.find(".PRF", at))
    name.replace(at, 4, ".bin");
  return name;
}

std::filesystem::path OutputPathFor(const std::filesystem::path& input) {
  return input.parent_path() / OutputNameFor(input.filename().string());
}

bool ReadProfileFile(const std::filesystem::path& input, Mk21Reader& reader,
                     FileFailure* failure) {
  FileFailure opening;
  std::uint64_t size = 0;
  const int fd = OpenInput(input, opening, &size);
  if (fd < 0) {
    if (failure != nullptr) *failure = opening;
    return false;
  }
  reader.BeginFile();
  const bool read = HandLines(
      [fd](char* buffer, std::size_t room) { return ::read(fd, buffer, room); }, size, reader);
  const int cause = errno;
  ::close(fd);
  if (!read && failure != nullptr)
    *failure = {FileFailure::Stage::kRead, cause, std::strerror(cause)};
  return read;
}

void ReadProfileText(std::string_view text, Mk21Reader& reader) {
  reader.BeginFile();
  // The text in reads of the file's sizes, as the file itself would come.
  std::size_t at = 0;
  HandLines(
      [&](char* buffer, std::size_t room) {
        const std::size_t piece = std::min(room, text.size() - at);
        std::memcpy(buffer, text.data() + at, piece);
        at += piece;
        return static_cast<ssize_t>(piece);
      },
      text.size(), reader);
}

bool ReadFileBytes(const std::filesystem::path& input, std::size_t limit, std::string& bytes,
                   FileFailure* failure) {
  FileFailure opening;
  std::uint64_t size = 0;
  const int fd = OpenInput(input, opening, &size);
  if (fd < 0) {
    if (failure != nullptr) *failure = opening;
    return false;
  }
  // One read brings in a file of the size it had when it was opened, and
  // ends the reading when it came back short with all those bytes: a second
  // read would only find the end. The loop goes on for a file that grew or
  // a read that came back short before that.
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, limit)));
  std::size_t total = 0;
  bool read = true;
  while (total < limit) {
    if (total == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2 + 4096));
    const std::size_t wanted = bytes.size() - total;
    const ssize_t got = ::read(fd, bytes.data() + total, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      read = false;
      break;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < wanted && total == size) break;
  }
  const int cause = errno;
  ::close(fd);
  bytes.resize(total);
  if (!read && failure != nullptr)
    *failure = {FileFailure::Stage::kRead, cause, std::strerror(cause)};
  return read;
}

int RunConverter(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::filesystem::path& workingDirectory,
                 std::chrono::milliseconds logLockWait) {
  const std::optional<RunOptions> options = ReadCommandLine(args);
  if (!options) {
    out << kUsage;
    return 0;
  }
  if (options->Directory.empty()) return 0;

  std::error_code error;
  const std::filesystem::path directory =
      std::filesystem::absolute(workingDirectory / options->Directory, error).lexically_normal();
  ConversionList jobs;
  FindProfileFiles(directory, [&](std::string_view name) {
    jobs.Add(directory, name, directory, OutputNameFor(name));
  });
  ConversionSettings settings{*options};
  settings.logLockWait = logLockWait;
  ConvertFiles(jobs, settings, [&](const ConversionJob&, const ConversionResult& result) {
    for (const std::string& line : result.diagnostics) err << line << '\n';
  });
  return 0;
}

}  // namespace xbt
