// The converter's run: the command line, the search of the directory for
// MK21 files and the handling of each match, with the log of probe-type
// lines the reader could not map.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion.h"
#include "exclusive_file.h"
#include "mk21_reader.h"
#include "run_options.h"

namespace xbt {

// The run's options from a whole command line (args[0] is the program's
// name). Absent unless it holds exactly five option/value pairs; an unknown
// option is skipped with its value and a later pair overrides an earlier one.
std::optional<RunOptions> ReadCommandLine(const std::vector<std::string>& args);

// Hands `found` the name of each *.prf file of `directory`, matched ignoring
// letter case, regular files only, in name order (as std::string orders
// them); none when the directory cannot be read.
void FindProfileFiles(const std::filesystem::path& directory,
                      const std::function<void(std::string_view name)>& found);

// The same for the files of a run that reads EDF exports too: *.prf and
// *.edf, matched ignoring letter case.
void FindExportFiles(const std::filesystem::path& directory,
                     const std::function<void(std::string_view name)>& found);

// The input's file name upper-cased with every ".PRF" replaced by ".bin":
// t5_00012.prf gives T5_00012.bin.
std::string OutputNameFor(std::string_view inputName);

// The record of `input`: OutputNameFor its name, in the input's own directory.
std::filesystem::path OutputPathFor(const std::filesystem::path& input);

// The longest line handed to the reader; a longer line is cut to its first
// kMaxLineLength bytes, so that no line can take more memory than that.
inline constexpr std::size_t kMaxLineLength = std::size_t{64} << 10;

// Starts the reader on the file and hands it every line; false, with the
// cause in `failure` when one is given, when the file is not a regular file
// or cannot be read to its end.
bool ReadProfileFile(const std::filesystem::path& input, Mk21Reader& reader,
                     FileFailure* failure = nullptr);

// The same for the whole text of a file already read: the same lines.
void ReadProfileText(std::string_view text, Mk21Reader& reader);

// Runs the converter: the usage line on `out` for a wrong argument count,
// otherwise every MK21 file of the "-d" directory (relative to
// `workingDirectory`) converted to its .bin record; without a "-d" value
// nothing is searched. A file that cannot be read or written gets one line
// on `err`. Returns the exit status, which is always 0.
// The first `limit` bytes of the file `input` (all of it when it is
// shorter) in `bytes`; false, with the cause in `failure` when one is given,
// when the file is not a regular file or cannot be read.
bool ReadFileBytes(const std::filesystem::path& input, std::size_t limit, std::string& bytes,
                   FileFailure* failure = nullptr);

int RunConverter(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::filesystem::path& workingDirectory,
                 std::chrono::milliseconds logLockWait = kLogLockWait);

}  // namespace xbt
