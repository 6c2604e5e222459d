// Helpers shared by the tests: the folder of checked-in fixtures and reading
// a fixture's lines or bytes.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace xbt::testing {

inline std::string FixturePath(const std::string& relative) {
  return std::string(XBT_TEST_DATA_DIR) + "/" + relative;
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

}  // namespace xbt::testing
