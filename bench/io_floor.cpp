// The I/O floor of a conversion run: the least any converter must do. For
// every *.prf and *.edf file of a directory it reads the whole file, counts the sample
// lines after the data marker and writes a record of the right size, all
// zero bytes, beside it under the name the converter gives its output: 621 +
// 12 n bits for n samples, padded to whole bytes; nothing without a marker.
//
//   xbt_io_floor DIRECTORY
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "floor_io.h"

namespace {

using xbt::bench::ReadWhole;
using xbt::bench::WriteWhole;

// Lines after the first line that begins with "// Data"; -1 without one.
long SampleLines(std::string_view text) {
  constexpr std::string_view kMarker = "// Data";
  std::size_t at = 0;
  while (at < text.size() && !text.substr(at).starts_with(kMarker)) {
    const std::size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  if (at >= text.size()) return -1;
  const std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return 0;
  const std::string_view rest = text.substr(end + 1);
  long lines = static_cast<long>(std::count(rest.begin(), rest.end(), '\n'));
  if (!rest.empty() && rest.back() != '\n') ++lines;
  return lines;
}

std::filesystem::path OutputPath(const std::filesystem::path& input) {
  std::string name = input.filename().string();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name.ends_with(".PRF") || name.ends_with(".EDF")) name.replace(name.size() - 4, 4, ".bin");
  return input.parent_path() / name;
}

bool IsProfile(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".prf" || ext == ".edf";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xbt_io_floor DIRECTORY\n");
    return 2;
  }
  std::vector<char> bytes;
  std::vector<unsigned char> record;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (!entry.is_regular_file() || !IsProfile(entry.path())) continue;
    if (!ReadWhole(entry.path(), bytes)) continue;
    const long n = SampleLines(std::string_view(bytes.data(), bytes.size()));
    const long bits = n < 0 ? 0 : 621 + 12 * n;
    record.assign(static_cast<std::size_t>((bits + 7) / 8), 0);
    WriteWhole(OutputPath(entry.path()), record.data(), record.size(), "xbt_io_floor");
  }
  return 0;
}
