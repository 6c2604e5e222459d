#include "formats/bufr/bufr_message.h"

#include <wreport/bulletin.h>
#include <wreport/error.h>
#include <wreport/vartable.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "formats/bufr/bufr_keys.h"

namespace xbt::bufr {

namespace {

// Template 3 15 004 and the tables that define it.
constexpr long kMasterTablesVersion = 24;
constexpr long kOceanographicCategory = 31;
constexpr long kXbtSubCategory = 3;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A code or flag left missing.
constexpr long kMissingCode = -1;

// The largest values the profile's BUFR elements carry: all ones but one,
// times the resolution (0 07 063: 20 bits of centimetres; 0 22 043: 15 bits
// of hundredths of a kelvin).
constexpr double kLargestDepth = ((1 << 20) - 2) / 100.0;
constexpr double kLargestKelvin = ((1 << 15) - 2) / 100.0;
// The levels the replication factor (0 31 002, 16 bits, never missing)
// counts at the most.
constexpr std::size_t kMostLevels = (1 << 16) - 1;

// Template 3 15 004 expanded, up to its replicated levels: each element in
// the order the message carries it, under the key a decoder (ecCodes) gives
// it, with its rank when the key occurs more than once.
struct Slot {
  int x, y;  // the element 0 XX YYY of WMO Table B
  const char* key;
  int rank;  // 1, 2, ...: which occurrence of the key; 0: it occurs once
};

// F XX  YYY  key                                                        rank
constexpr Slot kSlots[] = {
    {1,  79, "uniqueIdentifierForProfile",                                   0},
    {1,  11, "shipOrMobileLandStationIdentifier",                            0},
    {1, 103, "imoNumber",                                                    0},
    {1,  87, "marineObservingPlatformIdentifier",                            0},
    {1,  19, "longStationName",                                              0},
    {1,  80, "shipLineNumberAccordingToSoop",                                0},
    {5,  36, "shipTransectNumberAccordingToSoop",                            0},
    {1,  36, "agencyInChargeOfOperatingObservingPlatform",                   0},
    {1,  13, "movingObservingPlatformSpeed",                                 0},
    {1,  12, "directionOfMotionOfMovingObservingPlatform",                   0},
    {4,   1, "year",                                                         0},  // 3 01 011
    {4,   2, "month",                                                        0},
    {4,   3, "day",                                                          0},
    {4,   4, "hour",                                                         0},  // 3 01 012
    {4,   5, "minute",                                                       0},
    {5,   1, "latitude",                                                     0},  // 3 01 021
    {6,   1, "longitude",                                                    0},
    {7,  32, "heightOfSensorAboveLocalGroundOrDeckOfMarinePlatform",         1},  // wind
    {7,  33, "heightOfSensorAboveWaterSurface",                              1},
    {2,   2, "instrumentationForWindMeasurement",                            0},
    {11,  2, "windSpeed",                                                    0},
    {11,  1, "windDirection",                                                0},
    {7,  32, "heightOfSensorAboveLocalGroundOrDeckOfMarinePlatform",         2},  // thermometer
    {7,  33, "heightOfSensorAboveWaterSurface",                              2},
    {12, 101, "airTemperature",                                              0},
    {12, 103, "dewpointTemperature",                                         0},
    {7,  32, "heightOfSensorAboveLocalGroundOrDeckOfMarinePlatform",         3},  // waves
    {7,  33, "heightOfSensorAboveWaterSurface",                              3},
    {22,  1, "wavesDirection",                                               0},  // 3 02 021
    {22, 11, "periodOfWaves",                                                0},
    {22, 21, "heightOfWaves",                                                0},
    {2,  31, "durationAndTimeOfCurrentMeasurement",                          0},
    {2,  30, "methodOfCurrentMeasurement",                                   0},
    {22,  5, "seaSurfaceCurrentDirection",                                   0},
    {22, 32, "speedOfSeaSurfaceCurrent",                                     0},
    {22, 63, "totalWaterDepth",                                              0},
    {8,  80, "qualifierForGtsppQualityFlag",                                 1},  // of the profile
    {33, 50, "globalGtsppQualityFlag",                                       1},
    {22, 178, "xbtOrXctdLauncherType",                                       0},
    {22, 177, "heightOfXbtOrXctdLauncher",                                   0},
    {22, 67, "instrumentTypeForWaterTemperatureOrSalinityProfileMeasurement", 0},
    {8,  41, "dataSignificance",                                             1},
    {26, 21, "nonCoordinateYear",                                            0},
    {26, 22, "nonCoordinateMonth",                                           0},
    {26, 23, "nonCoordinateDay",                                             0},
    {22, 68, "waterTemperatureProfileRecorderTypes",                         0},
    {25, 61, "softwareVersionNumber",                                        0},
    {8,  41, "dataSignificance",                                             2},
    {8,  80, "qualifierForGtsppQualityFlag",                                 2},
    {2, 171, "instrumentSerialNumberForWaterTemperatureProfile",             1},
    {2,  38, "methodOfWaterTemperatureAndOrOrSalinityMeasurement",           0},
    {7,  63, "depthBelowWaterSurface",                                       1},  // 3 06 004's
    {22, 45, "oceanographicWaterTemperature",                                1},  // sea surface
    {2, 171, "instrumentSerialNumberForWaterTemperatureProfile",             2},
    {2,  32, "indicatorForDigitization",                                     0},
    {31,  2, "extendedDelayedDescriptorReplicationFactor",                   0},
};
constexpr std::size_t kFixedSlots = std::size(kSlots);

// Then per level, as many times as the factor says: depth, its qualified
// flag, temperature, its qualified flag.
// F XX  YYY
constexpr std::array<std::array<int, 2>, 6> kLevelSlots = {{
    {7, 63}, {8, 80}, {33, 50}, {22, 43}, {8, 80}, {33, 50},
}};

// The slot of a key (with its rank, "#2#key" or "key"); nullopt when the
// template has none.
std::optional<std::size_t> SlotOf(const char* name) {
  int rank = 0;
  if (name[0] == '#') {
    rank = std::atoi(name + 1);
    name = std::strchr(name + 1, '#') + 1;
  }
  for (std::size_t k = 0; k < kFixedSlots; ++k)
    if (std::strcmp(kSlots[k].key, name) == 0 && kSlots[k].rank == rank)
      return k;
  return std::nullopt;
}

// Section 1's typical date: year, month, day, hour and minute.
using TypicalDate = std::array<long, 5>;

// The typical date of the cast's message, the observation's; a date field
// the cast lacks (or that section 1 cannot hold) is all ones.
TypicalDate TypicalDateOf(const CastTime& time) {
  const auto orAllOnes = [](int value, long allOnes) -> long {
    return value >= 0 && value < allOnes ? value : allOnes;
  };
  return {orAllOnes(time.year, 65535), orAllOnes(time.month, 255), orAllOnes(time.day, 255),
          orAllOnes(time.hour, 255), orAllOnes(time.minute, 255)};
}

// The numeric elements set from the cast's fields, with what WMO Table B
// gives them: a value v is carried as round(v x 10^scale) - reference in
// `bits` bits, all ones missing.
struct Element {
  const char* key;
  int scale;
  long reference;
  int bits;
  const char* name;  // in words, for what cannot be carried
};

// key                                              scale reference   bits  name
constexpr Element kLatitude{"latitude",                         5, -9000000,  25, "latitude"};
constexpr Element kLongitude{"longitude",                       5, -18000000, 26, "longitude"};
constexpr Element kElements[] = {
    {"imoNumber",                                    0, 0,  24, "IMO number"},
    {"movingObservingPlatformSpeed",                 0, 0,  10, "ship's speed"},
    {"directionOfMotionOfMovingObservingPlatform",   0, 0,   9, "ship's heading"},
    {"year",                                         0, 0,  12, "year"},
    {"month",                                        0, 0,   4, "month"},
    {"day",                                          0, 0,   6, "day"},
    {"hour",                                         0, 0,   5, "hour"},
    {"minute",                                       0, 0,   6, "minute"},
    {"instrumentationForWindMeasurement",            0, 0,   4, "wind instrument"},
    {"windSpeed",                                    1, 0,  12, "wind speed"},
    {"windDirection",                                0, 0,   9, "wind direction"},
    {"airTemperature",                               2, 0,  16, "air temperature"},
    {"methodOfCurrentMeasurement",                   0, 0,   3, "current method"},
    {"seaSurfaceCurrentDirection",                   0, 0,   9, "current direction"},
    {"speedOfSeaSurfaceCurrent",                     2, 0,  13, "current speed"},
    {"totalWaterDepth",                              0, 0,  14, "total water depth"},
    {"xbtOrXctdLauncherType",                        0, 0,   8, "launcher type"},
    {"instrumentTypeForWaterTemperatureOrSalinityProfileMeasurement", 0, 0, 10, "probe code"},
    {"waterTemperatureProfileRecorderTypes",         0, 0,   7, "recorder code"},
    {"indicatorForDigitization",                     0, 0,   2, "indicator for digitization"},
};

// The text elements set from the cast's fields, with their width in
// characters.
struct TextElement {
  const char* key;
  std::size_t width;
  const char* name;
};
constexpr TextElement kUniqueId{"uniqueIdentifierForProfile", 8, "profile id"};
constexpr TextElement kCallSign{"shipOrMobileLandStationIdentifier", 9, "call sign"};
constexpr TextElement kShipName{"longStationName", 32, "ship name"};
constexpr TextElement kLine{"shipLineNumberAccordingToSoop", 4, "SOOP line"};
constexpr TextElement kSerial{"#2#instrumentSerialNumberForWaterTemperatureProfile", 8,
                              "probe serial number"};
constexpr TextElement kSoftware{"softwareVersionNumber", 12, "software version"};

const Element& Find(const char* key) {
  for (const Element& element : kElements)
    if (std::strcmp(element.key, key) == 0) return element;
  return kLatitude;  // not reached: every key asked for is in the table
}

bool Fits(const Element& element, double value) {
  if (!std::isfinite(value)) return false;
  const double raw = std::round(value * std::pow(10.0, element.scale)) - element.reference;
  return raw >= 0.0 && raw <= std::ldexp(1.0, element.bits) - 2.0;
}

// The names of the coded keys, made once: the keys set from them are noted
// by pointer.
const std::vector<std::string>& CodeNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const CodedKey& key : kCodedKeys) all.push_back(CodeName(key));
    return all;
  }();
  return names;
}

// Coded keys set whole with an array elsewhere: the profile's qualifier
// and the sea-surface part of the levels.
bool InArray(const CodedKey& key) {
  return std::strcmp(key.key, "qualifierForGtsppQualityFlag") == 0 ||
         std::strcmp(key.key, "depthBelowWaterSurface") == 0 ||
         std::strcmp(key.key, "oceanographicWaterTemperature") == 0;
}

// The text of a field kept in a coded value when it reads as the field's
// value, else the field's own text.
std::string TextOrCode(const CastMetadata& m, const char* code, long long value) {
  const std::string coded = CodeValue(m, code);
  if (!coded.empty() && std::all_of(coded.begin(), coded.end(), [](char c) {
        return c >= '0' && c <= '9';
      }) && coded.size() < 19 && std::stoll(coded) == value)
    return coded;
  return std::to_string(value);
}

std::string SerialText(const CastMetadata& m) {
  return m.probeSerial < 0 ? CodeValue(m, kSerial.key) : TextOrCode(m, kSerial.key, m.probeSerial);
}

std::string SoftwareText(const CastMetadata& m) {
  return m.softwareVersion < 0 ? CodeValue(m, kSoftware.key)
                               : TextOrCode(m, kSoftware.key, m.softwareVersion);
}

std::string IdText(const CastMetadata& m) {
  if (!m.uniqueTag) return m.id;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08X", static_cast<unsigned>(*m.uniqueTag));
  return tag;
}

// The indicator for digitization: the cast's, else by the record's type of
// data (inflection points 1, samples and levels 0).
int DigitizationOf(const CastMetadata& m) {
  if (m.digitization >= 0) return m.digitization;
  if (m.typeOfData == 3) return 1;
  if (m.typeOfData == 1 || m.typeOfData == 2) return 0;
  return -1;
}

// Each number of the cast's metadata with the element it goes to.
struct Numbers {
  struct Value {
    const Element* element;
    double value;
  };
  std::vector<Value> values;
  explicit Numbers(const CastMetadata& m) {
    const auto put = [&](const Element& element, double value) {
      if (!std::isnan(value)) values.push_back({&element, value});
    };
    const auto add = [&](const char* key, double value) { put(Find(key), value); };
    const auto code = [](long long value) { return value < 0 ? kNaN : static_cast<double>(value); };
    put(kLatitude, m.latitude);
    put(kLongitude, m.longitude);
    // 0 names no ship: the converter stores it when no number was given.
    add("imoNumber", m.imoNumber > 0 ? static_cast<double>(m.imoNumber) : kNaN);
    add("movingObservingPlatformSpeed", m.shipSpeed);
    add("directionOfMotionOfMovingObservingPlatform", m.shipHeading);
    add("year", code(m.time.year));
    add("month", code(m.time.month));
    add("day", code(m.time.day));
    add("hour", code(m.time.hour));
    add("minute", code(m.time.minute));
    add("instrumentationForWindMeasurement", code(m.windInstrument));
    add("windSpeed", m.windSpeed);
    add("windDirection", m.windDirection);
    add("airTemperature", m.airTemperature);
    add("methodOfCurrentMeasurement", code(m.currentMethod));
    add("seaSurfaceCurrentDirection", m.currentDirection);
    add("speedOfSeaSurfaceCurrent", m.currentSpeed);
    add("totalWaterDepth", m.waterDepth);
    add("xbtOrXctdLauncherType", code(m.launcherType));
    add("instrumentTypeForWaterTemperatureOrSalinityProfileMeasurement", code(m.probeCode));
    add("waterTemperatureProfileRecorderTypes", code(m.recorderCode));
    add("indicatorForDigitization", code(DigitizationOf(m)));
  }
};

// The text of a field kept in a coded value, parsed as the reader wrote it:
// a number with a decimal point as a decimal, else as an integer.
double CodedNumber(const std::string& value) {
  return value.find('.') == std::string::npos ? static_cast<double>(std::atol(value.c_str()))
                                              : std::atof(value.c_str());
}

// A raw value left missing.
constexpr int kMissingRaw = std::numeric_limits<int>::min();

// One message put together in a wreport subset: the template's elements up
// to the levels, all missing at first, then set one by one. The first value
// that its element cannot carry stops every later step and keeps its reason.
class MessageValues {
 public:
  MessageValues(wreport::Subset& subset, const std::array<wreport::Varinfo, kFixedSlots>& slots,
                std::string& reason)
      : subset_(subset), reason_(reason) {
    subset_.clear();
    for (const wreport::Varinfo info : slots) subset_.emplace_back(info);
  }

  bool ok() const { return ok_; }

  // A number in the element's unit, carried as the writer before wreport
  // (ecCodes) carried it: v / 10^-scale rounded half away from zero, which
  // for a value on a half of the resolution (a float's 60.866665) is not
  // always round(v x 10^scale). All ones is missing; beyond, the message
  // fails.
  void Number(std::size_t slot, double value) {
    wreport::Var& var = subset_[slot];
    if (!ok_ || std::isnan(value)) return;
    const int scale = var.info()->scale;
    const double scaled = scale == 0 ? value : value / std::pow(10.0, -scale);
    if (!(scaled >= var.info()->imin && scaled <= var.info()->imax + 1.0)) {
      char text[160];
      std::snprintf(text, sizeof text, "%s %.10g does not fit its BUFR element", Name(slot).c_str(),
                    value);
      return Fail(text);
    }
    const int raw = static_cast<int>(scale == 0 ? std::lround(scaled)
                                     : scaled >= 0.0 ? std::trunc(scaled + 0.5)
                                                     : std::trunc(scaled - 0.5));
    if (raw <= var.info()->imax) var.seti(raw);
  }
  void Number(const char* name, double value) {
    if (const std::optional<std::size_t> slot = SlotOf(name)) Number(*slot, value);
  }
  // A code or flag; kMissingCode leaves it missing.
  void Code(std::size_t slot, long code) {
    if (code != kMissingCode) Number(slot, static_cast<double>(code));
  }
  // Text, cut to the element's width as ecCodes cuts it.
  void Text(const char* name, const std::string& text) {
    const std::optional<std::size_t> slot = SlotOf(name);
    if (!ok_ || !slot) return;
    wreport::Var& var = subset_[*slot];
    var.setc(text.substr(0, var.info()->bit_len / 8).c_str());
  }

 private:
  static std::string Name(std::size_t slot) { return CodeName(kSlots[slot].key, kSlots[slot].rank); }
  void Fail(const std::string& why) {
    ok_ = false;
    reason_ = why;
  }

  wreport::Subset& subset_;
  std::string& reason_;
  bool ok_ = true;
};

void SetObservation(MessageValues& set, const Cast& cast) {
  const CastMetadata& m = cast.meta;
  const auto text = [&](const TextElement& element, const std::string& value) {
    if (!value.empty() && value.size() <= element.width) set.Text(element.key, value);
  };
  text(kUniqueId, IdText(m));
  text(kCallSign, m.callSign);
  text(kShipName, m.shipName);
  text(kLine, m.line);
  text(kSerial, SerialText(m));
  text(kSoftware, SoftwareText(m));
  for (const Numbers::Value& number : Numbers(m).values)
    if (Fits(*number.element, number.value)) set.Number(number.element->key, number.value);
  // What the cast keeps of the template's other elements, as read.
  const std::vector<std::string>& names = CodeNames();
  for (std::size_t k = 0; k < std::size(kCodedKeys); ++k) {
    const CodedKey& key = kCodedKeys[k];
    if (InArray(key) || names[k] == kSerial.key || names[k] == kSoftware.key) continue;
    const std::string value = CodeValue(m, names[k]);
    if (value.empty()) continue;
    if (key.text)
      set.Text(names[k].c_str(), value);
    else
      set.Number(names[k].c_str(), CodedNumber(value));
  }
  // The sea-surface part before the levels, missing unless the cast kept it.
  for (const char* name : {"#1#depthBelowWaterSurface", "#1#oceanographicWaterTemperature"})
    if (const std::string value = CodeValue(m, name); !value.empty())
      set.Number(name, std::atof(value.c_str()));
}

bool HasDepth(const CastLevels& levels) {
  return std::any_of(levels.depth.begin(), levels.depth.end(),
                     [](double depth) { return !std::isnan(depth); });
}

// The levels' raw values: depths in centimetres, temperatures in hundredths
// of a kelvin, kMissingRaw where the cast has no value or BUFR has no room.
// No level has a depth: no levels.
void LevelValues(const CastLevels& levels, std::vector<int>& depths, std::vector<int>& kelvins) {
  const std::size_t count = HasDepth(levels) ? levels.size() : 0;
  depths.assign(count, kMissingRaw);
  kelvins.assign(count, kMissingRaw);
  for (std::size_t i = 0; i < count; ++i) {
    const double depth = std::round(levels.depth[i] * 100.0);
    if (depth >= 0.0 && depth / 100.0 <= kLargestDepth) depths[i] = static_cast<int>(depth);
    const double kelvin = std::round(levels.temperature[i] * 100.0) + 27315.0;
    if (kelvin >= 0.0 && kelvin / 100.0 <= kLargestKelvin) kelvins[i] = static_cast<int>(kelvin);
  }
}

// A flag 0 33 050 carries: 4 bits, all ones (15) missing.
bool IsGtsppFlag(int flag) { return flag >= 0 && flag < 15; }

// The 0 08 080 qualifiers and 0 33 050 flags of a message: the template
// carries two qualifiers and one flag before the levels (the profile's flag,
// after the total water depth, qualified by the first), then per level a
// qualified flag for the depth and one for the temperature.
struct QualityFlags {
  std::vector<long> qualifiers;
  std::vector<long> flags;
  bool any = false;
};

QualityFlags FlagsOf(const Cast& cast, const BufrOptions& options, std::size_t levels) {
  constexpr long kTemperatureProfile = 1;
  constexpr long kTemperatureAtALevel = 11;
  constexpr long kDepthAtALevel = 13;
  QualityFlags q;
  q.qualifiers.assign(2 + 2 * levels, kMissingCode);
  q.flags.assign(1 + 2 * levels, kMissingCode);
  const CastMetadata& m = cast.meta;
  if (options.profileFlag >= 0) {
    q.qualifiers[0] = kTemperatureProfile;
    q.flags[0] = options.profileFlag;
  } else if (IsGtsppFlag(m.profileFlag) && m.profileFlagScheme == FlagScheme::kGtspp) {
    const std::string qualifier = CodeValue(m, "#1#qualifierForGtsppQualityFlag");
    q.qualifiers[0] = qualifier.empty() ? kTemperatureProfile : std::atol(qualifier.c_str());
    q.flags[0] = m.profileFlag;
  }
  const auto gtspp = [&](const char* variable) -> const FlagColumn* {
    for (const FlagColumn& column : cast.levels.flags)
      if (column.variable == variable && column.scheme == FlagScheme::kGtspp) return &column;
    return nullptr;
  };
  const FlagColumn* depthFlags = gtspp("depth");
  const FlagColumn* temperatureFlags = options.temperatureFlags.empty() ? gtspp("temperature")
                                                                        : nullptr;
  for (std::size_t i = 0; i < levels; ++i) {
    if (depthFlags != nullptr && IsGtsppFlag(depthFlags->values[i])) {
      q.qualifiers[2 + 2 * i] = kDepthAtALevel;
      q.flags[1 + 2 * i] = depthFlags->values[i];
    }
    long temperature = kMissingCode;
    if (i < options.temperatureFlags.size()) temperature = options.temperatureFlags[i];
    if (temperatureFlags != nullptr && IsGtsppFlag(temperatureFlags->values[i]))
      temperature = temperatureFlags->values[i];
    if (temperature != kMissingCode) {
      q.qualifiers[2 + 2 * i + 1] = kTemperatureAtALevel;
      q.flags[1 + 2 * i + 1] = temperature;
    }
  }
  q.any =
      std::any_of(q.flags.begin(), q.flags.end(), [](long f) { return f != kMissingCode; });
  return q;
}

}  // namespace

// The bulletin that every message of a run is put together in, with the
// tables' entries of the template's elements, looked up once.
struct BufrEncoder::Writer {
  std::unique_ptr<wreport::BufrBulletin> bulletin;
  std::array<wreport::Varinfo, kFixedSlots> slots{};
  std::array<wreport::Varinfo, kLevelSlots.size()> levelSlots{};
  std::vector<int> depths;
  std::vector<int> kelvins;
};

BufrEncoder::BufrEncoder() = default;
BufrEncoder::~BufrEncoder() = default;

bool BufrEncoder::Encode(const Cast& cast, const BufrOptions& options,
                         std::vector<std::uint8_t>& message, std::string& reason) {
  if (const std::string why = CheckColumns(cast.levels); !why.empty()) {
    reason = why;
    return false;
  }
  // wreport reports what it refuses by exceptions, which stop here.
  try {
    if (!writer_) {
      auto writer = std::make_unique<Writer>();
      writer->bulletin = wreport::BufrBulletin::create();
      wreport::BufrBulletin& b = *writer->bulletin;
      b.edition_number = 4;
      b.master_table_number = 0;
      b.master_table_version_number = kMasterTablesVersion;
      b.master_table_version_number_local = 0;
      b.load_tables();
      for (std::size_t k = 0; k < kFixedSlots; ++k)
        writer->slots[k] = b.tables.btable->query(WR_VAR(0, kSlots[k].x, kSlots[k].y));
      for (std::size_t k = 0; k < kLevelSlots.size(); ++k)
        writer->levelSlots[k] = b.tables.btable->query(WR_VAR(0, kLevelSlots[k][0], kLevelSlots[k][1]));
      writer_ = std::move(writer);
    }
    Writer& w = *writer_;
    wreport::BufrBulletin& b = *w.bulletin;
    // Section 1: who made the message, what it holds, when it was observed.
    b.originating_centre = static_cast<std::uint16_t>(options.centre);
    b.originating_subcentre = static_cast<std::uint16_t>(options.subCentre);
    b.update_sequence_number = 0;
    b.data_category = kOceanographicCategory;
    b.data_subcategory = kXbtSubCategory;
    b.data_subcategory_local = 0;
    const TypicalDate date = TypicalDateOf(cast.meta.time);
    b.rep_year = static_cast<std::uint16_t>(date[0]);
    b.rep_month = static_cast<std::uint8_t>(date[1]);
    b.rep_day = static_cast<std::uint8_t>(date[2]);
    b.rep_hour = static_cast<std::uint8_t>(date[3]);
    b.rep_minute = static_cast<std::uint8_t>(date[4]);
    b.rep_second = 0;
    // Section 3: one observed, uncompressed subset of the template.
    b.compression = false;
    b.datadesc.assign(1, WR_VAR(3, 15, 4));

    LevelValues(cast.levels, w.depths, w.kelvins);
    const std::size_t levels = w.depths.size();
    if (levels > kMostLevels) {
      reason = std::to_string(levels) + " levels: more than the " + std::to_string(kMostLevels) +
               " one message holds";
      return false;
    }
    wreport::Subset& subset = b.obtain_subset(0);
    subset.reserve(kFixedSlots + kLevelSlots.size() * levels);
    MessageValues set(subset, w.slots, reason);
    SetObservation(set, cast);
    const QualityFlags flags = FlagsOf(cast, options, levels);
    set.Code(SlotOf("#1#qualifierForGtsppQualityFlag").value(), flags.qualifiers[0]);
    set.Code(SlotOf("#1#globalGtsppQualityFlag").value(), flags.flags[0]);
    set.Code(SlotOf("#2#qualifierForGtsppQualityFlag").value(), flags.qualifiers[1]);
    set.Code(kFixedSlots - 1, static_cast<long>(levels));
    if (!set.ok()) return false;

    const auto& [depth, depthQualifier, depthFlag, kelvin, kelvinQualifier, kelvinFlag] =
        w.levelSlots;
    const auto raw = [&subset](wreport::Varinfo info, long value) {
      // All ones is missing; beyond it wreport refuses the value.
      if (value == kMissingRaw || value == kMissingCode || value == info->imax + 1L)
        subset.emplace_back(info);
      else
        subset.emplace_back(info, static_cast<int>(value));
    };
    for (std::size_t i = 0; i < levels; ++i) {
      raw(depth, w.depths[i]);
      raw(depthQualifier, flags.qualifiers[2 + 2 * i]);
      raw(depthFlag, flags.flags[1 + 2 * i]);
      raw(kelvin, w.kelvins[i]);
      raw(kelvinQualifier, flags.qualifiers[3 + 2 * i]);
      raw(kelvinFlag, flags.flags[2 + 2 * i]);
    }
    const std::string encoded = b.encode();
    message.assign(encoded.begin(), encoded.end());
    return true;
  } catch (const std::exception& error) {
    reason = std::string("wreport cannot encode the message: ") + error.what();
    return false;
  }
}

bool BufrEncoder::Encode(const XbtReport& report, const RecordProfile& profile,
                         const BufrOptions& options, std::vector<std::uint8_t>& message,
                         std::string& reason) {
  Cast cast = CastOfReport(report);
  cast.meta.typeOfData = profile.type;
  cast.levels = CastLevels{};
  if (profile.depthsKnown) {
    cast.levels.depth = profile.depth;
    cast.levels.temperature = profile.temperature;
  }
  return Encode(cast, options, message, reason);
}

std::vector<std::string> WhatBufrCannotHold(const Cast& cast) {
  std::vector<std::string> lacks;
  const CastMetadata& m = cast.meta;
  if (std::isnan(m.latitude) || std::isnan(m.longitude)) lacks.push_back("no position");
  if (!m.time.HasDate() || !m.time.HasTime()) lacks.push_back("no launch date and time");
  if (!HasDepth(cast.levels)) lacks.push_back("no level with a depth");
  for (const Numbers::Value& number : Numbers(m).values)
    if (!Fits(*number.element, number.value)) {
      char text[96];
      std::snprintf(text, sizeof text, "%s %.10g does not fit its BUFR element",
                    number.element->name, number.value);
      lacks.push_back(text);
    }
  const auto text = [&](const TextElement& element, const std::string& value) {
    if (value.size() > element.width)
      lacks.push_back(std::string(element.name) + " \"" + value + "\" is longer than its " +
                      std::to_string(element.width) + " characters");
  };
  text(kUniqueId, IdText(m));
  text(kCallSign, m.callSign);
  text(kShipName, m.shipName);
  text(kLine, m.line);
  text(kSerial, SerialText(m));
  text(kSoftware, SoftwareText(m));
  for (const FlagColumn& column : cast.levels.flags)
    if (column.scheme == FlagScheme::kGtspp &&
        std::any_of(column.values.begin(), column.values.end(),
                    [](std::uint8_t f) { return f != kNoFlag && !IsGtsppFlag(f); }))
      lacks.push_back(column.variable + " flags above 14 left missing");
  if (HasDepth(cast.levels)) {
    std::size_t depths = 0, temperatures = 0;
    for (std::size_t i = 0; i < cast.levels.size(); ++i) {
      const double depth = std::round(cast.levels.depth[i] * 100.0) / 100.0;
      if (!std::isnan(depth) && !(depth >= 0.0 && depth <= kLargestDepth)) ++depths;
      const double kelvin = (std::round(cast.levels.temperature[i] * 100.0) + 27315.0) / 100.0;
      if (!std::isnan(kelvin) && !(kelvin >= 0.0 && kelvin <= kLargestKelvin)) ++temperatures;
    }
    if (depths > 0)
      lacks.push_back(std::to_string(depths) + " depths outside 0 to 10485.74 m left missing");
    if (temperatures > 0)
      lacks.push_back(std::to_string(temperatures) +
                      " temperatures outside -273.15 to 54.52 degrees C left missing");
  }
  return lacks;
}

bool EncodeBufrMessage(const Cast& cast, const BufrOptions& options,
                       std::vector<std::uint8_t>& message, std::string& reason) {
  BufrEncoder encoder;
  return encoder.Encode(cast, options, message, reason);
}

bool EncodeBufrMessage(const XbtReport& report, const RecordProfile& profile,
                       const BufrOptions& options, std::vector<std::uint8_t>& message,
                       std::string& reason) {
  BufrEncoder encoder;
  return encoder.Encode(report, profile, options, message, reason);
}

}  // namespace xbt::bufr
