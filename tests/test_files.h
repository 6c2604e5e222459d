// Helpers shared by the tests: the folder of checked-in fixtures, reading a
// fixture's lines or bytes, and scratch directories.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace xbt::testing {

inline std::string FixturePath(const std::string& relative) {
  return std::string(XBT_TEST_DATA_DIR) + "/" + relative;
}

// A real file read in place (under XBT_REAL_DATA_DIR); a test skips itself
// when the file is not there.
inline std::string RealDataPath(const std::string& relative) {
  return std::string(XBT_REAL_DATA_DIR) + "/" + relative;
}

// A real file of the shared data folder, read in place; empty when the
// folder or the file is not there (the test then skips).
inline std::string SharedDataFile(const std::string& relative) {
  const std::string path = std::string(XBT_SHARED_DATA_DIR) + "/" + relative;
  std::ifstream probe(path);
  return std::string(XBT_SHARED_DATA_DIR).empty() || !probe ? std::string() : path;
}

inline std::vector<std::string> ReadLines(const std::string& relative) {
  std::ifstream in(FixturePath(relative));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("xbt_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const fs::path& Path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

  // Writes `text` byte for byte (no line-end translation).
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << text;
    return path_ / name;
  }

  // The names of the entries, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

}  // namespace xbt::testing
