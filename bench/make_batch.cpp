// Makes a batch of MK21 profile files from example drops, for timing the
// converter against the I/O floor. File k takes the header of drop k mod D
// unchanged and a sample section of pseudo-random length (100 to 2,800
// lines, 1,450 on average): the drop's temperatures resampled to that length
// (cut short or stretched) and shifted by up to 0.2 degrees, one line per
// sample as the recorder writes them ("depth<TAB>temperature" with CR LF).
//
//   xbt_make_batch OUTPUT_DIRECTORY COUNT DROP.prf...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Drop {
  std::string header;  // every line up to and including the data marker
  std::vector<double> depths;
  std::vector<double> temperatures;
};

bool Load(const char* path, Drop& drop) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool inData = false;
  while (std::getline(in, line)) {
    if (!inData) {
      drop.header += line + "\n";
      if (line.starts_with("// Data")) inData = true;
      continue;
    }
    double depth = 0.0;
    double temperature = 0.0;
    if (std::sscanf(line.c_str(), "%lf%lf", &depth, &temperature) == 2) {
      drop.depths.push_back(depth);
      drop.temperatures.push_back(temperature);
    }
  }
  return inData && !drop.temperatures.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: xbt_make_batch OUTPUT_DIRECTORY COUNT DROP.prf...\n");
    return 2;
  }
  const std::string out = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  std::vector<Drop> drops;
  for (int i = 3; i < argc; ++i) {
    Drop drop;
    if (!Load(argv[i], drop)) {
      std::fprintf(stderr, "xbt_make_batch: %s: no samples\n", argv[i]);
      return 2;
    }
    drops.push_back(std::move(drop));
  }

  std::uint32_t state = 20240318;
  long lines = 0;
  for (long k = 0; k < count; ++k) {
    const Drop& drop = drops[static_cast<std::size_t>(k) % drops.size()];
    state = state * 1664525u + 1013904223u;
    const long length = 100 + static_cast<long>(state >> 8) % 2701;
    const double shift = static_cast<double>((k * 7) % 41 - 20) * 0.01;
    const auto n = static_cast<long>(drop.temperatures.size());

    std::string text = drop.header;
    char line[64];
    for (long i = 0; i < length; ++i) {
      const long j = i * n / length;
      std::snprintf(line, sizeof line, "%.1f\t%.2f\r\n", drop.depths[static_cast<std::size_t>(j)],
                    drop.temperatures[static_cast<std::size_t>(j)] + shift);
      text += line;
    }
    lines += length;
    char name[64];
    std::snprintf(name, sizeof name, "/B%05ld.prf", k);
    std::ofstream file(out + name, std::ios::binary);
    file << text;
    if (!file) {
      std::fprintf(stderr, "xbt_make_batch: %s%s: cannot write\n", out.c_str(), name);
      return 2;
    }
  }
  std::printf("%ld files, %ld sample lines\n", count, lines);
  return 0;
}
