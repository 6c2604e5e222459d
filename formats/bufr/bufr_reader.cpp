#include "formats/bufr/bufr_reader.h"

#include <eccodes.h>
#include <grib_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "cast/byte_input.h"
#include "cast/report_cast.h"
#include "corrections/correction_state.h"
#include "formats/bufr/bufr_keys.h"

namespace xbt::bufr {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr long kXbtTemplate = 315004;
constexpr std::size_t kChunk = 1 << 16;
// Level notes of one profile beyond which only their number is told.
constexpr int kLevelNotes = 10;
// A depth this far below the level before it is a jump no probe makes.
constexpr double kDepthJump = 1000.0;

// ---- ecCodes' own messages
//
// While this reader works, ecCodes' log lines are dropped: each failure is
// one of its notes instead. Otherwise they go to stderr as ecCodes writes
// them.
thread_local int reading = 0;

void Log(const grib_context*, int level, const char* message) {
  if (reading > 0 || level == GRIB_LOG_DEBUG || level == GRIB_LOG_INFO) return;
  std::fprintf(stderr, "ECCODES %s :  %s\n", level == GRIB_LOG_WARNING ? "WARNING" : "ERROR  ",
               message);
}

class Reading {
 public:
  Reading() {
    static std::once_flag installed;
    std::call_once(installed,
                   [] { grib_context_set_logging_proc(grib_context_get_default(), Log); });
    ++reading;
  }
  ~Reading() { --reading; }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
};

struct HandleDeleter {
  void operator()(codes_handle* handle) const { codes_handle_delete(handle); }
};
using Handle = std::unique_ptr<codes_handle, HandleDeleter>;

// A text element is missing when ecCodes says so or it is all ones.
bool AllOnes(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) == 0xFF;
  });
}

// ---- the keys of one subset of a message
//
// A key that occurs once in a subset is asked for under the subset's name
// ("/subsetNumber=2/latitude") when the message has several. One that
// occurs more than once is read for the whole message and cut to the
// subset's part: ecCodes 2.28 leaks memory on such a key under a subset's
// name. The part's size is a + b N for a subset of N levels.
struct Repeated {
  const char* key;
  std::size_t a, b;
};
// key                               a  b
constexpr Repeated kLevelKeys[] = {
    {"depthBelowWaterSurface",        1, 1},
    {"oceanographicWaterTemperature", 1, 1},
    {"qualifierForGtsppQualityFlag",  2, 2},
    {"globalGtsppQualityFlag",        1, 2},
};

class Subset {
 public:
  // Subset `number` (from 1) of `levels.size()` subsets, each of the
  // number of levels given.
  Subset(codes_handle* handle, std::size_t number, const std::vector<std::size_t>& levels)
      : handle_(handle),
        number_(number),
        levels_(levels),
        prefix_(levels.size() > 1 ? "/subsetNumber=" + std::to_string(number) + "/" : "") {}

  std::optional<long> Long(const std::string& key) const {
    long value = 0;
    if (codes_get_long(handle_, (prefix_ + key).c_str(), &value) != CODES_SUCCESS ||
        value == CODES_MISSING_LONG)
      return std::nullopt;
    return value;
  }

  // A number to its element's decimals, as the decimal the message holds
  // (33.98600 is 33.986, not 33.985999999999997).
  double Double(const std::string& key) const {
    double value = 0;
    if (codes_get_double(handle_, (prefix_ + key).c_str(), &value) != CODES_SUCCESS ||
        value == CODES_MISSING_DOUBLE)
      return kNaN;
    return Rounded(key, value);
  }

  // Every occurrence of a number key as ecCodes gives it, NaN where one is
  // missing. The occurrences of a key may be of elements of other scales
  // (the sea-surface part's 0 22 045 beside the levels' 0 22 043).
  std::vector<double> Doubles(const std::string& key) const {
    std::vector<double> values = Part(key, All<double>(key, codes_get_double_array));
    for (double& value : values)
      if (value == CODES_MISSING_DOUBLE) value = kNaN;
    return values;
  }

  std::vector<long> Longs(const std::string& key) const {
    return Part(key, All<long>(key, codes_get_long_array));
  }

  // Every occurrence of a text key; empty where one is missing.
  std::vector<std::string> Texts(const std::string& key) const {
    const std::string name = (levels_.size() > 1 && Occurrences(key) > 1 ? "" : prefix_) + key;
    std::size_t size = 0;
    if (codes_get_size(handle_, name.c_str(), &size) != CODES_SUCCESS || size == 0) return {};
    std::vector<char*> texts(size, nullptr);
    std::vector<std::string> values;
    if (codes_get_string_array(handle_, name.c_str(), texts.data(), &size) == CODES_SUCCESS) {
      for (std::size_t k = 0; k < size && k < texts.size(); ++k) {
        std::string text = texts[k] != nullptr ? texts[k] : "";
        // Texts are padded to their width with spaces.
        while (!text.empty() && text.back() == ' ') text.pop_back();
        values.push_back(AllOnes(text) ? std::string() : text);
      }
    }
    for (char* text : texts) std::free(text);
    return name == key && levels_.size() > 1 ? Part(key, std::move(values)) : values;
  }

  std::string Text(const std::string& key) const {
    const std::vector<std::string> texts = Texts(key);
    return texts.empty() ? std::string() : texts[0];
  }

  // The decimals of a key's element (its BUFR scale), -1 when ecCodes does
  // not say.
  int Scale(const std::string& key) const {
    long scale = 0;
    if (codes_get_long(handle_, (key + "->scale").c_str(), &scale) != CODES_SUCCESS) return -1;
    return static_cast<int>(scale);
  }

 private:
  double Rounded(const std::string& key, double value) const {
    const int scale = Scale(key);
    if (scale < 0 || scale > 9) return value;
    const double power = std::pow(10.0, scale);
    return std::round(value * power) / power;
  }

  // How many times a key occurs in the whole message.
  std::size_t Occurrences(const std::string& key) const {
    std::size_t size = 0;
    return codes_get_size(handle_, key.c_str(), &size) == CODES_SUCCESS ? size : 0;
  }

  // Every occurrence of a key in a message of one subset, or in the whole
  // message of several.
  template <typename T, typename Get>
  std::vector<T> All(const std::string& key, Get get) const {
    std::size_t size = 0;
    if (codes_get_size(handle_, key.c_str(), &size) != CODES_SUCCESS || size == 0) return {};
    std::vector<T> values(size);
    if (get(handle_, key.c_str(), values.data(), &size) != CODES_SUCCESS) return {};
    values.resize(size);
    return values;
  }

  // The subset's part of a key's occurrences in the whole message; all of
  // them when there is one subset, none when the parts cannot be told.
  template <typename T>
  std::vector<T> Part(const std::string& key, std::vector<T> all) const {
    const std::size_t subsets = levels_.size();
    if (subsets <= 1) return all;
    std::size_t a = 0, b = 0;
    for (const Repeated& repeated : kLevelKeys)
      if (key == repeated.key) a = repeated.a, b = repeated.b;
    if (b == 0) {
      if (all.size() % subsets != 0) return {};
      a = all.size() / subsets;
    }
    std::size_t offset = 0;
    for (std::size_t k = 1; k < number_; ++k) offset += a + b * levels_[k - 1];
    const std::size_t size = a + b * levels_[number_ - 1];
    if (offset + size > all.size()) return {};
    return std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(offset),
                          all.begin() + static_cast<std::ptrdiff_t>(offset + size));
  }

  codes_handle* handle_;
  std::size_t number_;
  const std::vector<std::size_t>& levels_;
  std::string prefix_;
};

// A number as its element writes it: to the element's decimals.
std::string NumberText(double value, int scale) {
  char text[64];
  if (scale <= 0)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%.*f", scale, value);
  return text;
}

// A value in a note, to the decimals it has (at most 5).
std::string Shown(double value) {
  std::string text = NumberText(value, 5);
  while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
    const bool point = text.back() == '.';
    text.pop_back();
    if (point) break;
  }
  return text;
}

bool IsText(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  });
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.size() < 19 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsUpperHex(const std::string& text) {
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

int IntOf(const std::optional<long>& value) {
  return value && *value >= std::numeric_limits<int>::min() &&
                 *value <= std::numeric_limits<int>::max()
             ? static_cast<int>(*value)
             : -1;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A date's fields that no calendar has, named.
void CheckDate(const std::string& what, int year, int month, int day,
               std::vector<std::string>& notes) {
  if (month != -1 && (month < 1 || month > 12))
    notes.push_back(what + ": month " + std::to_string(month) + " is out of range");
  else if (day != -1 && month != -1 && (day < 1 || day > DaysInMonth(year, month)))
    notes.push_back(what + ": day " + std::to_string(day) + " is out of range for month " +
                    std::to_string(month));
}

// The levels, their flags and the profile's flag.
void ReadLevels(const Subset& keys, Cast& cast, std::vector<std::string>& notes) {
  const std::optional<long> count = keys.Long("extendedDelayedDescriptorReplicationFactor");
  const std::vector<double> depths = keys.Doubles("depthBelowWaterSurface");
  const std::vector<double> kelvins = keys.Doubles("oceanographicWaterTemperature");
  const std::size_t n = count && *count > 0 ? static_cast<std::size_t>(*count) : 0;
  // ecCodes gives the sea-surface part's occurrence first: N + 1 values. A
  // decoder that leaves it out would give N.
  std::size_t first = 1;
  if (depths.size() == n && kelvins.size() == n) first = 0;
  if (depths.size() < n + first || kelvins.size() < n + first) {
    notes.push_back("the profile's " + std::to_string(n) + " levels give " +
                    std::to_string(depths.size()) + " depths and " +
                    std::to_string(kelvins.size()) + " temperatures; no levels read");
    return;
  }
  CastLevels& levels = cast.levels;
  levels.depth.resize(n);
  levels.temperature.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double depth = depths[first + i];
    const double kelvin = kelvins[first + i];
    levels.depth[i] = std::isnan(depth) ? kNaN : std::round(depth * 100.0) / 100.0;
    levels.temperature[i] =
        std::isnan(kelvin) ? kNaN : std::round((kelvin - 273.15) * 100.0) / 100.0;
  }

  // Qualifiers: two before the levels, then per level the depth's and the
  // temperature's; flags: one before the levels, then the same per level.
  const std::vector<long> qualifiers = keys.Longs("qualifierForGtsppQualityFlag");
  const std::vector<long> flags = keys.Longs("globalGtsppQualityFlag");
  const auto flag = [&](std::size_t k) -> long {
    return k < flags.size() && flags[k] != CODES_MISSING_LONG ? flags[k] : -1;
  };
  if (flag(0) >= 0) {
    cast.meta.profileFlag = static_cast<int>(flag(0));
    cast.meta.profileFlagScheme = FlagScheme::kGtspp;
  }
  FlagColumn depthFlags{"depth", FlagScheme::kGtspp, FlagSource::kFile, "globalGtsppQualityFlag",
                        std::vector<std::uint8_t>(n, kNoFlag)};
  FlagColumn temperatureFlags{"temperature", FlagScheme::kGtspp, FlagSource::kFile,
                              "globalGtsppQualityFlag", std::vector<std::uint8_t>(n, kNoFlag)};
  bool anyDepth = false, anyTemperature = false;
  std::size_t misqualified = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const long depthFlag = flag(1 + 2 * i), temperatureFlag = flag(2 + 2 * i);
    if (depthFlag >= 0 && depthFlag < kNoFlag) {
      depthFlags.values[i] = static_cast<std::uint8_t>(depthFlag);
      anyDepth = true;
    }
    if (temperatureFlag >= 0 && temperatureFlag < kNoFlag) {
      temperatureFlags.values[i] = static_cast<std::uint8_t>(temperatureFlag);
      anyTemperature = true;
    }
    const auto qualifier = [&](std::size_t k) {
      return k < qualifiers.size() ? qualifiers[k] : CODES_MISSING_LONG;
    };
    if ((qualifier(2 + 2 * i) != CODES_MISSING_LONG && qualifier(2 + 2 * i) != 13) ||
        (qualifier(3 + 2 * i) != CODES_MISSING_LONG && qualifier(3 + 2 * i) != 11))
      ++misqualified;
  }
  if (misqualified > 0)
    notes.push_back(std::to_string(misqualified) +
                    " levels have flags qualified otherwise than the template's 13 (depth) and 11 "
                    "(temperature); read in the template's order");
  if (anyDepth) levels.flags.push_back(std::move(depthFlags));
  if (anyTemperature) levels.flags.push_back(std::move(temperatureFlags));

  // Values no ocean holds: named, kept.
  int told = 0, more = 0;
  const auto tell = [&](std::size_t i, const std::string& what) {
    if (told < kLevelNotes) {
      notes.push_back("level " + std::to_string(i + 1) + ": " + what);
      ++told;
    } else {
      ++more;
    }
  };
  const FlagColumn* temperatureColumn = FindFlags(levels, "temperature");
  for (std::size_t i = 0; i < n; ++i) {
    const double depth = levels.depth[i];
    if (depth < 0.0) tell(i, "depth " + Shown(depth) + " m is negative");
    if (i > 0 && depth - levels.depth[i - 1] > kDepthJump)
      tell(i, "depth " + Shown(depth) + " m is " + Shown(depth - levels.depth[i - 1]) +
                  " m below the level before");
    const double temperature = levels.temperature[i];
    const int f = temperatureColumn != nullptr ? temperatureColumn->values[i] : kNoFlag;
    if ((temperature < -3.0 || temperature > 45.0) && f != 3 && f != 4)
      tell(i, "temperature " + Shown(temperature) + " degrees C is impossible in the sea");
  }
  if (more > 0)
    notes.push_back("and " + std::to_string(more) + " more levels with impossible values");
}

Cast CastOfSubset(const Subset& keys, std::vector<std::string>& notes) {
  Cast cast;
  cast.format = "bufr";
  CastMetadata& m = cast.meta;
  const auto text = [&](const char* key, const char* what) {
    std::string value = keys.Text(key);
    if (!IsText(value)) notes.push_back(std::string(what) + " holds bytes that are not text");
    return value;
  };
  const std::string id = text("uniqueIdentifierForProfile", "the profile's id");
  if (IsUpperHex(id))
    m.uniqueTag = static_cast<std::uint32_t>(std::strtoul(id.c_str(), nullptr, 16));
  else
    m.id = id;
  m.callSign = text("shipOrMobileLandStationIdentifier", "the call sign");
  m.shipName = text("longStationName", "the ship name");
  m.line = text("shipLineNumberAccordingToSoop", "the SOOP line");
  if (const auto imo = keys.Long("imoNumber")) m.imoNumber = *imo;
  m.shipSpeed = keys.Double("movingObservingPlatformSpeed");
  m.shipHeading = keys.Double("directionOfMotionOfMovingObservingPlatform");

  m.time.year = IntOf(keys.Long("year"));
  m.time.month = IntOf(keys.Long("month"));
  m.time.day = IntOf(keys.Long("day"));
  m.time.hour = IntOf(keys.Long("hour"));
  m.time.minute = IntOf(keys.Long("minute"));
  CheckDate("the launch date", m.time.year, m.time.month, m.time.day, notes);
  if (m.time.hour > 23) notes.push_back("hour " + std::to_string(m.time.hour) + " is out of range");
  if (m.time.minute > 59)
    notes.push_back("minute " + std::to_string(m.time.minute) + " is out of range");
  m.latitude = keys.Double("latitude");
  m.longitude = keys.Double("longitude");
  if (std::fabs(m.latitude) > 90.0)
    notes.push_back("latitude " + Shown(m.latitude) + " is out of range");
  if (std::fabs(m.longitude) > 180.0)
    notes.push_back("longitude " + Shown(m.longitude) + " is out of range");

  m.windInstrument = IntOf(keys.Long("instrumentationForWindMeasurement"));
  m.windSpeed = keys.Double("windSpeed");
  m.windDirection = keys.Double("windDirection");
  m.airTemperature = keys.Double("airTemperature");
  m.currentMethod = IntOf(keys.Long("methodOfCurrentMeasurement"));
  m.currentDirection = keys.Double("seaSurfaceCurrentDirection");
  m.currentSpeed = keys.Double("speedOfSeaSurfaceCurrent");
  m.waterDepth = keys.Double("totalWaterDepth");
  m.launcherType = IntOf(keys.Long("xbtOrXctdLauncherType"));
  // The instrument table's name and coefficients of the probe code, and the
  // state of depths of its equation.
  SetProbe(m, IntOf(keys.Long("instrumentTypeForWaterTemperatureOrSalinityProfileMeasurement")));
  m.correction = corrections::StateOfProbe(m.probeCode);
  m.recorderCode = IntOf(keys.Long("waterTemperatureProfileRecorderTypes"));
  m.digitization = IntOf(keys.Long("indicatorForDigitization"));

  // The elements the model has no field for, as coded values.
  for (const CodedKey& key : kCodedKeys) {
    std::string value;
    const std::size_t occurrence = key.rank == 0 ? 0 : static_cast<std::size_t>(key.rank - 1);
    if (key.text) {
      const std::vector<std::string> texts = keys.Texts(key.key);
      if (occurrence < texts.size()) value = texts[occurrence];
      if (!IsText(value)) notes.push_back(CodeName(key) + " holds bytes that are not text");
    } else {
      const std::vector<double> numbers = keys.Doubles(key.key);
      if (occurrence < numbers.size() && !std::isnan(numbers[occurrence]))
        value = NumberText(numbers[occurrence], keys.Scale(CodeName(key)));
    }
    if (!value.empty()) m.codes.push_back({CodeName(key), value});
  }
  const std::string serial = CodeValue(m, "#2#instrumentSerialNumberForWaterTemperatureProfile");
  const std::string firstSerial =
      CodeValue(m, "#1#instrumentSerialNumberForWaterTemperatureProfile");
  if (IsDigits(serial))
    m.probeSerial = std::stoll(serial);
  else if (IsDigits(firstSerial))
    m.probeSerial = std::stoll(firstSerial);
  if (const std::string software = CodeValue(m, "softwareVersionNumber");
      IsDigits(software) && software.size() < 10)
    m.softwareVersion = std::stoi(software);
  CheckDate("the date of data significance " + CodeValue(m, "#1#dataSignificance"),
            std::atoi(CodeValue(m, "nonCoordinateYear").c_str()),
            CodeValue(m, "nonCoordinateMonth").empty()
                ? -1
                : std::atoi(CodeValue(m, "nonCoordinateMonth").c_str()),
            CodeValue(m, "nonCoordinateDay").empty()
                ? -1
                : std::atoi(CodeValue(m, "nonCoordinateDay").c_str()),
            notes);

  ReadLevels(keys, cast, notes);
  return cast;
}

// "3 15 004" for 315004.
std::string DescriptorText(long descriptor) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld %02ld %03ld", descriptor / 100000, descriptor / 1000 % 100,
                descriptor % 1000);
  return text;
}

// ---- a message's sections, before ecCodes sees it
//
// Section 0 "BUFR", its total length (3 octets) and edition; section 1 (at
// least 18 octets, 22 in edition 4) with the flag of an optional section 2;
// section 3 (7 octets, then the unexpanded descriptors, 2 octets each:
// F 2 bits, X 6, Y 8); section 4 (at least 4); "7777". ecCodes is given only
// messages whose sections add up to the total and whose descriptors are
// 3 15 004 alone: on damaged descriptors it can take gigabytes of memory
// before it fails.
struct Sections {
  std::vector<long> descriptors;  // as FXXYYY
  long subsets = 0;
  bool compressed = false;
  int masterTable = 0;
  int masterVersion = 0;
};

// Whether ecCodes has the WMO tables of a master table's version: a message
// that names a version it lacks (with local tables) stops the process on an
// assertion inside ecCodes.
bool HaveTables(int masterTable, int version) {
  static std::mutex guard;
  static std::map<int, bool> known;
  const std::lock_guard<std::mutex> lock(guard);
  const int key = masterTable * 1000 + version;
  if (const auto found = known.find(key); found != known.end()) return found->second;
  bool have = false;
  if (const char* paths = codes_definition_path(nullptr)) {
    const std::string all = paths;
    for (std::size_t at = 0; at <= all.size() && !have;) {
      const std::size_t end = std::min(all.find(':', at), all.size());
      const std::string table = all.substr(at, end - at) + "/bufr/tables/" +
                                std::to_string(masterTable) + "/wmo/" + std::to_string(version) +
                                "/element.table";
      std::error_code error;
      have = std::filesystem::exists(table, error);
      at = end + 1;
    }
  }
  known[key] = have;
  return have;
}

std::size_t Octets3(const std::uint8_t* at) {
  return (static_cast<std::size_t>(at[0]) << 16) | (static_cast<std::size_t>(at[1]) << 8) | at[2];
}

bool ReadSections(const std::uint8_t* message, std::size_t length, Sections& sections,
                  std::string& reason) {
  const int edition = message[7];
  std::size_t at = 8;
  const auto section = [&](const char* name, std::size_t least, std::size_t& size) {
    if (at + 3 > length || (size = Octets3(message + at)) < least || at + size > length - 4) {
      reason = std::string("its ") + name + " runs past the message's " + std::to_string(length) +
               " bytes or is too short (a damaged message)";
      return false;
    }
    return true;
  };
  std::size_t size1 = 0, size2 = 0, size3 = 0, size4 = 0;
  if (!section("section 1", edition == 4 ? 22 : 18, size1)) return false;
  const bool optional = (message[at + (edition == 4 ? 9 : 7)] & 0x80) != 0;
  sections.masterTable = message[at + 3];
  sections.masterVersion = message[at + (edition == 4 ? 13 : 10)];
  at += size1;
  if (optional) {
    if (!section("section 2", 4, size2)) return false;
    at += size2;
  }
  if (!section("section 3", 9, size3)) return false;
  const std::uint8_t* three = message + at;
  sections.subsets = (static_cast<long>(three[4]) << 8) | three[5];
  sections.compressed = (three[6] & 0x40) != 0;
  for (std::size_t k = 7; k + 1 < size3; k += 2) {
    const unsigned d = (static_cast<unsigned>(three[k]) << 8) | three[k + 1];
    if (d == 0 && k + 2 >= size3) break;  // an edition 3 section's padding
    sections.descriptors.push_back(static_cast<long>((d >> 14) * 100000 + ((d >> 8) & 0x3F) * 1000 +
                                                     (d & 0xFF)));
  }
  at += size3;
  if (!section("section 4", 4, size4)) return false;
  at += size4;
  if (at + 4 != length) {
    reason = "its sections take " + std::to_string(at + 4) + " of its " + std::to_string(length) +
             " bytes (a damaged message)";
    return false;
  }
  return true;
}

// ---- finding the messages of a file

// The text in the bytes before a message: its GTS heading, and whatever
// else is there that is no part of the GTS envelope.
struct Prefix {
  std::string heading;
  std::string junk;
};

bool IsHeading(const std::string& line) {
  // TTAAii CCCC YYGGgg, and an optional BBB
  if (line.size() != 18 && line.size() != 22) return false;
  const auto letters = [&](std::size_t at, std::size_t count) {
    for (std::size_t k = at; k < at + count; ++k)
      if (!(line[k] >= 'A' && line[k] <= 'Z')) return false;
    return true;
  };
  const auto digits = [&](std::size_t at, std::size_t count) {
    for (std::size_t k = at; k < at + count; ++k)
      if (!(line[k] >= '0' && line[k] <= '9')) return false;
    return true;
  };
  return letters(0, 4) && digits(4, 2) && line[6] == ' ' && letters(7, 4) && line[11] == ' ' &&
         digits(12, 6) && (line.size() == 18 || (line[18] == ' ' && letters(19, 3)));
}

Prefix ReadPrefix(std::string_view bytes) {
  Prefix prefix;
  std::string line;
  const auto end = [&] {
    // A line of the envelope: blank, a sequence number, NNNN.
    std::string trimmed = line;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
    if (IsHeading(trimmed)) {
      prefix.heading = trimmed;
    } else if (!trimmed.empty() && !IsDigits(trimmed) && trimmed != "NNNN") {
      if (!prefix.junk.empty()) prefix.junk += " ";
      prefix.junk += trimmed;
    }
    line.clear();
  };
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r' || c == '\n' || byte == 0x01 || byte == 0x03 || byte == 0x00) {
      end();
    } else {
      line.push_back(byte >= 0x20 && byte < 0x7F ? c : '?');
    }
  }
  end();
  if (prefix.junk.size() > 40) prefix.junk = prefix.junk.substr(0, 37) + "...";
  return prefix;
}

// Goes through the input for messages, keeping only the bytes from the last
// place looked at.
class MessageScanner {
 public:
  MessageScanner(ByteInput& input, const CastSink& casts, const NoteSink& notes)
      : input_(input), casts_(casts), notes_(notes) {}

  ReadOutcome Run() {
    ReadOutcome outcome;
    std::size_t messages = 0, xbt = 0;
    std::string firstOther;
    while (true) {
      const std::size_t at = Find();
      if (at == std::string::npos) break;
      // The message's length and edition: section 0's octets 5 to 8.
      if (!Have(at + 8)) break;
      const auto octet = [&](std::size_t k) { return static_cast<unsigned char>(buffer_[at + k]); };
      const std::size_t length = (static_cast<std::size_t>(octet(4)) << 16) |
                                 (static_cast<std::size_t>(octet(5)) << 8) | octet(6);
      const int edition = octet(7);
      if (edition < 2 || edition > 4 || length < 12) {
        // "BUFR" in other bytes: not a message.
        looked_ = at + 1;
        continue;
      }
      const Prefix prefix = ReadPrefix(std::string_view(buffer_).substr(0, at));
      ++messages;
      const std::string name = "message " + std::to_string(messages);
      // After a message not read, what is left of it is no junk of its own.
      if (!prefix.junk.empty() && !afterUnread_)
        Note(name + ": the bytes before it are no GTS heading (\"" + prefix.junk + "\")");
      afterUnread_ = false;
      if (!Have(at + length)) {
        Note(name + ": its length says " + std::to_string(length) + " bytes, the file ends after " +
             std::to_string(buffer_.size() - at) + "; not read");
        Drop(at + 4);
        afterUnread_ = true;
        continue;
      }
      if (buffer_.compare(at + length - 4, 4, "7777") != 0) {
        Note(name + ": its " + std::to_string(length) +
             " bytes do not end in 7777 (a length or a message damaged); not read");
        Drop(at + 4);
        afterUnread_ = true;
        continue;
      }
      std::vector<Cast> casts;
      std::vector<std::string> said;
      std::string reason;
      const bool read = CastsOfBufrMessage(
          reinterpret_cast<const std::uint8_t*>(buffer_.data() + at), length, casts, said, reason);
      Drop(at + length);
      if (!read) {
        if (firstOther.empty()) firstOther = reason;
        Note(name + ": " + reason + "; skipped");
        continue;
      }
      ++xbt;
      for (std::size_t k = 0; k < casts.size(); ++k) {
        if (!prefix.heading.empty()) casts[k].meta.codes.push_back({kGtsHeading, prefix.heading});
      }
      for (const std::string& line : said)
        Note(name + (line.rfind("subset", 0) == 0 ? ", " : ": ") + line);
      for (Cast& cast : casts) {
        ++outcome.casts;
        if (!casts_(cast)) return outcome;
      }
    }
    const Prefix rest = ReadPrefix(buffer_);
    if (!error_.empty()) {
      if (messages == 0) return {false, error_, 0};
      Note("after message " + std::to_string(messages) + ": " + error_);
    }
    if (messages == 0) return {false, "no BUFR message in the input", 0};
    if (!rest.junk.empty() && !afterUnread_)
      Note("the bytes after message " + std::to_string(messages) + " are no BUFR message (\"" +
           rest.junk + "\")");
    if (xbt == 0)
      return {false,
              messages == 1 ? "its BUFR message is not read: " + firstOther
                            : "none of its " + std::to_string(messages) +
                                  " BUFR messages is an XBT profile that can be read",
              0};
    return outcome;
  }

 private:
  void Note(const std::string& line) {
    if (notes_) notes_(line);
  }

  // Reads until the buffer holds `size` bytes, taking a chunk at a time
  // from what the input has handed; false at the end.
  bool Have(std::size_t size) {
    while (buffer_.size() < size) {
      if (pending_.empty()) {
        if (done_) return false;
        pending_ = input_.Next(error_);
        if (pending_.empty()) {
          done_ = true;
          return false;
        }
      }
      const std::size_t take = std::min(pending_.size(), std::max(kChunk, size - buffer_.size()));
      buffer_.append(pending_.substr(0, take));
      pending_.remove_prefix(take);
    }
    return true;
  }

  // The next "BUFR" from where the last look ended, the bytes before the
  // last message's end dropped; npos at the end.
  std::size_t Find() {
    while (true) {
      const std::size_t at = buffer_.find("BUFR", looked_);
      if (at != std::string::npos) return at;
      // Keep the last 3 bytes (a "BUFR" may straddle two reads) and at most
      // a few hundred for the heading of what follows.
      looked_ = buffer_.size() >= 3 ? buffer_.size() - 3 : 0;
      if (buffer_.size() > 4096) {
        const std::size_t keep = 512;
        buffer_.erase(0, buffer_.size() - keep);
        looked_ = keep - 3;
      }
      if (!Have(buffer_.size() + 1)) return std::string::npos;
    }
  }

  void Drop(std::size_t count) {
    buffer_.erase(0, count);
    looked_ = 0;
  }

  ByteInput& input_;
  std::string_view pending_;  // handed by the input, not yet in the buffer
  const CastSink& casts_;
  const NoteSink& notes_;
  std::string buffer_;
  std::size_t looked_ = 0;
  bool done_ = false;
  bool afterUnread_ = false;
  std::string error_;
};

ReadOutcome Read(ByteInput& input, const CastSink& casts, const NoteSink& notes) {
  const Reading quiet;
  return MessageScanner(input, casts, notes).Run();
}

}  // namespace

bool CastsOfBufrMessage(const std::uint8_t* message, std::size_t length, std::vector<Cast>& casts,
                        std::vector<std::string>& notes, std::string& reason) {
  const Reading quiet;
  if (length < 12 || std::memcmp(message, "BUFR", 4) != 0 || Octets3(message + 4) != length ||
      message[7] < 2 || message[7] > 4 || std::memcmp(message + length - 4, "7777", 4) != 0) {
    reason = "not a whole BUFR message of edition 2 to 4";
    return false;
  }
  Sections sections;
  if (!ReadSections(message, length, sections, reason)) return false;
  const std::vector<long>& descriptors = sections.descriptors;
  if (descriptors.size() != 1 || descriptors[0] != kXbtTemplate) {
    std::string named;
    for (std::size_t k = 0; k < descriptors.size() && k < 3; ++k)
      named += (k > 0 ? ", " : "") + DescriptorText(descriptors[k]);
    if (descriptors.size() > 3) named += ", ...";
    reason = descriptors.empty() ? "a message of no descriptors"
             : std::find(descriptors.begin(), descriptors.end(), kXbtTemplate) != descriptors.end()
                 ? "descriptors " + named + ": not the XBT template 3 15 004 alone"
                 : (descriptors.size() == 1 ? "template " : "descriptors ") + named +
                       ", not an XBT profile (3 15 004)";
    return false;
  }
  if (!HaveTables(sections.masterTable, sections.masterVersion)) {
    reason = "master tables version " + std::to_string(sections.masterVersion) + " of table " +
             std::to_string(sections.masterTable) + ", which ecCodes has no tables for";
    return false;
  }
  const long subsets = sections.subsets;
  if (subsets < 1) {
    reason = "a message of no subsets";
    return false;
  }
  if (subsets > 1 && sections.compressed) {
    reason = "a compressed message of " + std::to_string(subsets) +
             " subsets, which this reader does not read";
    return false;
  }
  Handle handle(codes_handle_new_from_message(nullptr, message, length));
  if (!handle) {
    reason = "ecCodes cannot read it as a BUFR message";
    return false;
  }
  if (const int error = codes_set_long(handle.get(), "unpack", 1); error != CODES_SUCCESS) {
    reason = std::string("ecCodes cannot unpack it: ") + codes_get_error_message(error);
    return false;
  }
  long centre = 0, subCentre = 0;
  const bool hasCentre = codes_get_long(handle.get(), "bufrHeaderCentre", &centre) == CODES_SUCCESS;
  const bool hasSubCentre =
      codes_get_long(handle.get(), "bufrHeaderSubCentre", &subCentre) == CODES_SUCCESS;
  const std::size_t count = subsets > 0 ? static_cast<std::size_t>(subsets) : 1;
  // The number of levels of each subset: its replication factor.
  std::vector<std::size_t> levels(count, 0);
  if (count > 1) {
    std::vector<long> factors(count, 0);
    std::size_t got = count;
    if (codes_get_long_array(handle.get(), "extendedDelayedDescriptorReplicationFactor",
                             factors.data(), &got) != CODES_SUCCESS ||
        got != count) {
      reason = "its " + std::to_string(count) + " subsets give no level count each";
      return false;
    }
    for (std::size_t k = 0; k < count; ++k)
      levels[k] = factors[k] > 0 ? static_cast<std::size_t>(factors[k]) : 0;
  }
  for (std::size_t k = 1; k <= count; ++k) {
    std::vector<std::string> said;
    Cast cast = CastOfSubset(Subset(handle.get(), k, levels), said);
    if (hasCentre) cast.meta.codes.push_back({"bufrHeaderCentre", std::to_string(centre)});
    if (hasSubCentre) cast.meta.codes.push_back({"bufrHeaderSubCentre", std::to_string(subCentre)});
    for (const std::string& line : said)
      notes.push_back(count > 1 ? "subset " + std::to_string(k) + ": " + line : line);
    casts.push_back(std::move(cast));
  }
  return true;
}

ReadOutcome ReadBufrFile(const std::string& path, const CastSink& casts, const NoteSink& notes) {
  std::string error;
  const std::unique_ptr<ByteInput> input = OpenByteInput(path, error, kChunk);
  if (!input) return {false, error, 0};
  return Read(*input, casts, notes);
}

ReadOutcome ReadBufrBytes(std::string_view bytes, const CastSink& casts, const NoteSink& notes) {
  return Read(*ByteInputOf(bytes), casts, notes);
}

bool LooksLikeBufr(std::string_view head) {
  const std::size_t at = head.substr(0, 512).find("BUFR");
  if (at == std::string_view::npos || head.size() < at + 8) return false;
  const int edition = static_cast<unsigned char>(head[at + 7]);
  return edition >= 2 && edition <= 4;
}

}  // namespace xbt::bufr
