// The ecCodes peer of `xbt bufr`: a minimal program writing the same BUFR
// messages with ecCodes directly, whole process against whole process.
//
//   xbt_bufr_peer dump IN.bufr VALUES   (untimed) the keys and level arrays of
//                                       every message, as text
//   xbt_bufr_peer write VALUES OUT.bufr (timed) one message per entry: the
//                                       BUFR4 sample copied, section 1 and the
//                                       replication factor set, template
//                                       3 15 004 expanded, the values set,
//                                       packed and written
//   xbt_bufr_peer read IN.bufr          (timed) ecCodes decoding every message
//                                       alone, the peer of the BUFR reader:
//                                       each message found, unpacked and its
//                                       levels' depths and temperatures got
//
// VALUES: per message a line "message LEVELS", then one line per key that
// the message holds, "L key value", "D key value", "S key text", or
// "A key count values..." for an array of doubles, "I key count values..."
// for an array of integers, then "end".
#include <eccodes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "floor_io.h"

namespace {

constexpr const char* kHeaderLongs[] = {
    "bufrHeaderCentre", "bufrHeaderSubCentre", "updateSequenceNumber", "dataCategory",
    "internationalDataSubCategory", "dataSubCategory", "masterTablesVersionNumber",
    "localTablesVersionNumber", "typicalYear", "typicalMonth", "typicalDay", "typicalHour",
    "typicalMinute", "typicalSecond", "numberOfSubsets", "observedData", "compressedData"};
constexpr const char* kTexts[] = {"uniqueIdentifierForProfile", "shipOrMobileLandStationIdentifier",
                                  "longStationName"};
constexpr const char* kLongs[] = {
    "imoNumber", "year", "month", "day", "hour", "minute", "methodOfCurrentMeasurement",
    "instrumentTypeForWaterTemperatureOrSalinityProfileMeasurement",
    "waterTemperatureProfileRecorderTypes", "indicatorForDigitization"};
constexpr const char* kDoubles[] = {"latitude", "longitude", "windSpeed", "windDirection",
                                    "airTemperature", "seaSurfaceCurrentDirection",
                                    "speedOfSeaSurfaceCurrent", "totalWaterDepth"};
constexpr const char* kDoubleArrays[] = {"depthBelowWaterSurface", "oceanographicWaterTemperature"};
constexpr const char* kLongArrays[] = {"qualifierForGtsppQualityFlag", "globalGtsppQualityFlag"};

int Dump(const char* input, const char* values) {
  std::FILE* in = std::fopen(input, "rb");
  std::FILE* out = std::fopen(values, "w");
  if (in == nullptr || out == nullptr) return 2;
  int error = 0;
  while (codes_handle* h = codes_handle_new_from_file(nullptr, in, PRODUCT_BUFR, &error)) {
    codes_set_long(h, "unpack", 1);
    std::size_t levels = 0;
    codes_get_size(h, "depthBelowWaterSurface", &levels);
    std::fprintf(out, "message %zu\n", levels - 1);
    for (const char* key : kHeaderLongs) {
      long v = 0;
      if (codes_get_long(h, key, &v) == CODES_SUCCESS) std::fprintf(out, "L %s %ld\n", key, v);
    }
    for (const char* key : kTexts) {
      char text[256];
      std::size_t length = sizeof text;
      if (codes_is_missing(h, key, &error) == 0 && codes_get_string(h, key, text, &length) == 0)
        std::fprintf(out, "S %s %s\n", key, text);
    }
    for (const char* key : kLongs) {
      long v = 0;
      if (codes_is_missing(h, key, &error) == 0 && codes_get_long(h, key, &v) == CODES_SUCCESS)
        std::fprintf(out, "L %s %ld\n", key, v);
    }
    for (const char* key : kDoubles) {
      double v = 0;
      if (codes_is_missing(h, key, &error) == 0 && codes_get_double(h, key, &v) == CODES_SUCCESS)
        std::fprintf(out, "D %s %.17g\n", key, v);
    }
    for (const char* key : kDoubleArrays) {
      std::size_t n = 0;
      codes_get_size(h, key, &n);
      std::vector<double> v(n);
      codes_get_double_array(h, key, v.data(), &n);
      std::fprintf(out, "A %s %zu", key, n);
      for (double x : v) std::fprintf(out, " %.17g", x);
      std::fputc('\n', out);
    }
    for (const char* key : kLongArrays) {
      std::size_t n = 0;
      codes_get_size(h, key, &n);
      std::vector<long> v(n);
      codes_get_long_array(h, key, v.data(), &n);
      bool any = false;
      for (long x : v) any = any || x != CODES_MISSING_LONG;
      if (!any) continue;
      std::fprintf(out, "I %s %zu", key, n);
      for (long x : v) std::fprintf(out, " %ld", x);
      std::fputc('\n', out);
    }
    std::fputs("end\n", out);
    codes_handle_delete(h);
  }
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 2;
}

bool Check(int error, const char* key) {
  if (error == CODES_SUCCESS) return true;
  std::fprintf(stderr, "xbt_bufr_peer: %s: %s\n", key, codes_get_error_message(error));
  return false;
}

int Write(const char* values, const char* output) {
  std::vector<char> text;
  if (!xbt::bench::ReadWhole(values, text)) return 2;
  text.push_back('\0');
  std::FILE* out = std::fopen(output, "wb");
  codes_handle* sample = codes_bufr_handle_new_from_samples(nullptr, "BUFR4");
  if (out == nullptr || sample == nullptr) return 2;
  codes_handle* h = nullptr;
  std::vector<double> doubles;
  std::vector<long> longs;
  for (char* line = text.data(); *line != '\0';) {
    char* const end = std::strchr(line, '\n');
    if (end != nullptr) *end = '\0';
    char* const key = std::strchr(line, ' ') != nullptr ? std::strchr(line, ' ') + 1 : line;
    char* const value = std::strchr(key, ' ') != nullptr ? std::strchr(key, ' ') + 1 : key;
    if (value > key) value[-1] = '\0';
    if (std::strncmp(line, "message", 7) == 0) {
      h = codes_handle_clone(sample);
    } else if (std::strcmp(line, "end") == 0) {
      const void* bytes = nullptr;
      std::size_t length = 0;
      if (!Check(codes_set_long(h, "pack", 1), "pack") ||
          !Check(codes_get_message(h, &bytes, &length), "message"))
        return 2;
      std::fwrite(bytes, 1, length, out);
      codes_handle_delete(h);
      h = nullptr;
    } else if (line[0] == 'L') {
      const long v = std::strtol(value, nullptr, 10);
      if (!Check(codes_set_long(h, key, v), key)) return 2;
      // Once section 1 holds its values the template is expanded for the
      // replication factor, which comes first.
      if (std::strcmp(key, "compressedData") == 0) {
        const char* depth = std::strstr(end + 1, "A depthBelowWaterSurface ");
        const long levels = depth == nullptr ? 0 : std::strtol(depth + 25, nullptr, 10) - 1;
        if (!Check(codes_set_long(h, "skipExtraKeyAttributes", 1), "skipExtraKeyAttributes") ||
            !Check(codes_set_long_array(h, "inputExtendedDelayedDescriptorReplicationFactor",
                                        &levels, 1), "replication factor") ||
            !Check(codes_set_long(h, "unexpandedDescriptors", 315004), "unexpandedDescriptors"))
          return 2;
      }
    } else if (line[0] == 'D') {
      if (!Check(codes_set_double(h, key, std::strtod(value, nullptr)), key)) return 2;
    } else if (line[0] == 'S') {
      std::size_t length = std::strlen(value);
      if (!Check(codes_set_string(h, key, value, &length), key)) return 2;
    } else if (line[0] == 'A' || line[0] == 'I') {
      char* at = value;
      const std::size_t n = std::strtoul(at, &at, 10);
      doubles.clear();
      longs.clear();
      for (std::size_t i = 0; i < n; ++i) {
        if (line[0] == 'A')
          doubles.push_back(std::strtod(at, &at));
        else
          longs.push_back(std::strtol(at, &at, 10));
      }
      const int error = line[0] == 'A' ? codes_set_double_array(h, key, doubles.data(), n)
                                       : codes_set_long_array(h, key, longs.data(), n);
      if (!Check(error, key)) return 2;
    }
    if (end == nullptr) break;
    line = end + 1;
  }
  codes_handle_delete(sample);
  return std::fclose(out) == 0 ? 0 : 2;
}

int Read(const char* input) {
  std::FILE* in = std::fopen(input, "rb");
  if (in == nullptr) return 2;
  int error = 0;
  std::size_t messages = 0, levels = 0;
  std::vector<double> values;
  while (codes_handle* h = codes_handle_new_from_file(nullptr, in, PRODUCT_BUFR, &error)) {
    if (codes_set_long(h, "unpack", 1) == CODES_SUCCESS) {
      ++messages;
      for (const char* key : kDoubleArrays) {
        std::size_t n = 0;
        codes_get_size(h, key, &n);
        values.resize(n);
        codes_get_double_array(h, key, values.data(), &n);
        if (key == kDoubleArrays[0] && n > 0) levels += n - 1;
      }
    }
    codes_handle_delete(h);
  }
  std::fclose(in);
  std::printf("%zu messages, %zu levels\n", messages, levels);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) return Write(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
  std::fprintf(stderr,
               "usage: xbt_bufr_peer dump IN.bufr VALUES | write VALUES OUT.bufr | read IN.bufr\n");
  return 2;
}
