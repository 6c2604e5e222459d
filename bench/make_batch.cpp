// Makes a batch of exports from real drops, for timing the programs that read
// them. File k comes from drop k mod D, its copy j = k / D: the drop's rows
// less its last j, so that the copies of one drop have level counts of their
// own, with a header that differs from copy to copy. File k of a batch of
// K files is the same file in a batch of any other size.
//
//   prf  the OVRA layout the converter reads ("// OVRA MK21 Data File"
//        header, "depth<TAB>temperature" lines with CR LF): the drop's depth
//        and temperature columns, its probe name, launch date and time
//        (the time moved on by j minutes) and position (moved by j / 1000
//        degree), its temperatures shifted by up to 0.04 degrees
//   edf  the real export as it is, in whichever of the two EDF layouts it
//        has, with the seconds of its launch time and its serial number
//        changed and its last j rows left out
//
//   xbt_make_batch prf|edf OUTPUT_DIRECTORY COUNT DROP.edf...
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "converter/edf_reader.h"

namespace {

struct Drop {
  std::string stem;       // the file name without its extension
  std::string extension;  // as written, ".EDF" or ".edf"
  std::string bytes;
  xbt::EdfExport model;
  std::size_t rows = 0;
};

bool Load(const std::string& path, Drop& drop) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  drop.bytes = text.str();
  drop.model = xbt::ReadEdf(drop.bytes);
  const std::size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.find_last_of('.');
  drop.stem = name.substr(0, dot);
  drop.extension = dot == std::string::npos ? "" : name.substr(dot);
  drop.rows = drop.model.rowLines.size();
  return drop.model.dataBlock && drop.model.Column("Depth") >= 0 &&
         drop.model.Column("Temperature") >= 0 && drop.rows > 0;
}

// The OVRA header of copy j of a drop, then its sample lines.
std::string PrfText(const Drop& drop, long j, std::size_t rows) {
  const xbt::EdfExport& m = drop.model;
  const long minutes = m.hour.value_or(0) * 60 + m.minute.value_or(0) + j;
  char line[512];
  std::string text =
      "// OVRA MK21 Data File\r\n"
      "// Exported by the OVRA recorder station from the MK21 raw data\r\n//\r\n";
  std::snprintf(line, sizeof line,
                "Sequence #             : %ld\r\n"
                "Launch Date            : %04d%02d%02d\r\n"
                "Launch Time            : %02ld%02ld%02d\r\n"
                "Launch Latitude        : %.5f\r\n"
                "Launch Longitude       : %.5f\r\n//\r\n",
                j + 1, m.year.value_or(2020), m.month.value_or(1), m.day.value_or(1),
                minutes / 60 % 24, minutes % 60, m.second.value_or(0),
                m.latitude.value_or(0.0) + 0.001 * static_cast<double>(j),
                m.longitude.value_or(0.0) - 0.001 * static_cast<double>(j));
  text += line;
  text += "Probe Type             : " + (m.probe.empty() ? std::string("T-7") : m.probe) + "\r\n";
  std::snprintf(line, sizeof line, "Serial #               : %07ld\r\n", 1000000 + j);
  text += line;
  text += "Terminal Depth         : " + m.terminalDepth + "\r\nDepth Equation         : Standard\r\n";
  for (int c = 0; c < 4; ++c) {
    std::snprintf(line, sizeof line, "Depth Coeff. %d         : %g\r\n", c + 1,
                  m.coefficients[c].value_or(0.0));
    text += line;
  }
  text += "Display Units          : Metric\r\n//\r\n// Depth (m)  Temperature (C)\r\n// Data\r\n";
  const std::vector<double>& depth = m.columns[static_cast<std::size_t>(m.Column("Depth"))];
  const std::vector<double>& temperature =
      m.columns[static_cast<std::size_t>(m.Column("Temperature"))];
  const double shift = static_cast<double>(j % 9 - 4) * 0.01;
  for (std::size_t i = 0; i < rows; ++i) {
    const double t = temperature[i];
    if (std::isnan(t) || t == xbt::kEdfAbsent || std::isnan(depth[i]))
      std::snprintf(line, sizeof line, "%.1f\t-99.00\r\n", std::isnan(depth[i]) ? 0.0 : depth[i]);
    else
      std::snprintf(line, sizeof line, "%.1f\t%.2f\r\n", depth[i], t + shift);
    text += line;
  }
  return text;
}

// The export's own bytes with the launch time's seconds and the serial
// number of copy j, up to the end of row `rows` (counted from 1).
std::string EdfText(const Drop& drop, long j, std::size_t rows) {
  const std::vector<xbt::TextLine> lines = xbt::SplitLines(drop.bytes);
  const int lastLine = drop.model.rowLines[rows - 1];
  // Lines end as the export's first line does.
  const std::size_t firstEnd = drop.bytes.find('\n');
  const bool crlf = firstEnd != std::string::npos && firstEnd > 0 && drop.bytes[firstEnd - 1] == '\r';
  std::string text;
  for (const xbt::TextLine& line : lines) {
    if (line.number > lastLine) break;
    std::string_view t = line.text;
    std::string edited(t);
    const std::size_t colon = t.find(':');
    if (t.starts_with("Time of Launch") && colon != std::string_view::npos && t.size() >= 2) {
      char seconds[24];
      std::snprintf(seconds, sizeof seconds, "%02ld", j % 60);
      edited.replace(edited.size() - 2, 2, seconds);
    } else if (t.starts_with("Serial") && colon != std::string_view::npos) {
      char serial[32];
      std::snprintf(serial, sizeof serial, "  %08ld", 353000 + j);
      edited = std::string(t.substr(0, colon + 1)) + serial;
    }
    text += edited;
    text += crlf ? "\r\n" : "\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc < 5 || (mode != "prf" && mode != "edf")) {
    std::fprintf(stderr, "usage: xbt_make_batch prf|edf OUTPUT_DIRECTORY COUNT DROP.edf...\n");
    return 2;
  }
  const std::string out = argv[2];
  const long count = std::strtol(argv[3], nullptr, 10);
  std::vector<Drop> drops;
  for (int i = 4; i < argc; ++i) {
    Drop drop;
    if (!Load(argv[i], drop)) {
      std::fprintf(stderr, "xbt_make_batch: %s: no depth and temperature rows\n", argv[i]);
      continue;
    }
    drops.push_back(std::move(drop));
  }
  if (drops.empty()) return 2;

  long lines = 0;
  for (long k = 0; k < count; ++k) {
    const Drop& drop = drops[static_cast<std::size_t>(k) % drops.size()];
    const long j = k / static_cast<long>(drops.size());
    const std::size_t leftOut = static_cast<std::size_t>(j) % (drop.rows / 2);
    const std::size_t rows = drop.rows - leftOut;
    lines += static_cast<long>(rows);
    char name[160];
    if (mode == "prf")
      std::snprintf(name, sizeof name, "/D%05ld.prf", k);
    else
      std::snprintf(name, sizeof name, "/%s_%04ld%s", drop.stem.c_str(), j,
                    drop.extension.c_str());
    std::ofstream file(out + name, std::ios::binary);
    file << (mode == "prf" ? PrfText(drop, j, rows) : EdfText(drop, j, rows));
    if (!file) {
      std::fprintf(stderr, "xbt_make_batch: %s%s: cannot write\n", out.c_str(), name);
      return 2;
    }
  }
  std::printf("%ld files from %zu drops, %ld sample lines\n", count, drops.size(), lines);
  return 0;
}
