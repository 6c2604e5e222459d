#include "formats/bufr/bufr_message.h"

#include <eccodes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "formats/bufr/bufr_keys.h"

namespace xbt::bufr {

namespace {

// Template 3 15 004 and the tables that define it.
constexpr long kXbtTemplate = 315004;
constexpr long kMasterTablesVersion = 24;
constexpr long kOceanographicCategory = 31;
constexpr long kXbtSubCategory = 3;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The largest values the profile's BUFR elements carry: all ones but one,
// times the resolution (0 07 063: 20 bits of centimetres; 0 22 043: 15 bits
// of hundredths of a kelvin).
constexpr double kLargestDepth = ((1 << 20) - 2) / 100.0;
constexpr double kLargestKelvin = ((1 << 15) - 2) / 100.0;

// How many expanded templates stay for later records, and how many levels
// they may hold together; the one in use stays whatever its size.
constexpr std::size_t kKeptTemplates = 4;
constexpr std::size_t kKeptLevels = 1 << 16;

struct HandleDeleter {
  void operator()(codes_handle* handle) const { codes_handle_delete(handle); }
};
using Handle = std::unique_ptr<codes_handle, HandleDeleter>;

// The keys a message set on a template that the next message may leave
// unset, with what makes each missing again: ecCodes' missing value for a
// number, and for a text the all-ones text a fresh template holds.
struct SetKeys {
  std::vector<const char*> numbers;
  std::vector<std::pair<const char*, std::string>> texts;
};

bool Noted(const std::vector<const char*>& keys, const char* key) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const char* noted) { return std::strcmp(noted, key) == 0; });
}

bool Noted(const std::vector<std::pair<const char*, std::string>>& keys, const char* key) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const auto& noted) { return std::strcmp(noted.first, key) == 0; });
}

// Sets keys one after another; the first refusal stops every later set and
// keeps its reason. While `NoteKeys` names a list, each key set by a single
// value goes into it.
class Setter {
 public:
  Setter(codes_handle* handle, std::string& reason) : handle_(handle), reason_(reason) {}

  bool ok() const { return ok_; }
  void NoteKeys(SetKeys* noted) { noted_ = noted; }

  void Long(const char* key, long value) {
    NoteNumber(key);
    Check(key, codes_set_long(handle_, key, value));
  }
  void Double(const char* key, double value) {
    NoteNumber(key);
    Check(key, codes_set_double(handle_, key, value));
  }
  void Text(const char* key, const std::string& text) {
    NoteText(key);
    std::size_t length = text.size();
    Check(key, codes_set_string(handle_, key, text.c_str(), &length));
  }
  void Missing(const char* key) { Check(key, codes_set_missing(handle_, key)); }
  void Longs(const char* key, const std::vector<long>& values) {
    Check(key, codes_set_long_array(handle_, key, values.data(), values.size()));
  }
  void Doubles(const char* key, const std::vector<double>& values) {
    Check(key, codes_set_double_array(handle_, key, values.data(), values.size()));
  }

 private:
  void Check(const char* key, int error) {
    if (!ok_ || error == CODES_SUCCESS) return;
    ok_ = false;
    reason_ = std::string("ecCodes cannot set ") + key + ": " + codes_get_error_message(error);
  }

  void NoteNumber(const char* key) {
    if (noted_ != nullptr && !Noted(noted_->numbers, key)) noted_->numbers.push_back(key);
  }

  // Until a message sets it, a text key holds the missing text.
  void NoteText(const char* key) {
    if (!ok_ || noted_ == nullptr || Noted(noted_->texts, key)) return;
    char missing[128];
    std::size_t length = sizeof missing;
    Check(key, codes_get_string(handle_, key, missing, &length));
    if (ok_) noted_->texts.emplace_back(key, std::string(missing, ::strnlen(missing, length)));
  }

  codes_handle* handle_;
  std::string& reason_;
  SetKeys* noted_ = nullptr;
  bool ok_ = true;
};

// Makes every key of `keys` missing again.
void SetMissing(Setter& set, const SetKeys& keys) {
  for (const char* key : keys.numbers) set.Missing(key);
  for (const auto& [key, missing] : keys.texts) set.Text(key, missing);
}

// Section 1 and the part of section 3 that every message of a run shares:
// who made the message and what it holds.
void SetOrigin(Setter& set, const BufrOptions& options) {
  set.Long("bufrHeaderCentre", options.centre);
  set.Long("bufrHeaderSubCentre", options.subCentre);
  set.Long("updateSequenceNumber", 0);
  set.Long("dataCategory", kOceanographicCategory);
  set.Long("internationalDataSubCategory", kXbtSubCategory);
  set.Long("dataSubCategory", 0);
  set.Long("masterTablesVersionNumber", kMasterTablesVersion);
  set.Long("localTablesVersionNumber", 0);
  set.Long("typicalSecond", 0);
  set.Long("numberOfSubsets", 1);
  set.Long("observedData", 1);
  set.Long("compressedData", 0);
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

// Sets the fields of `date` that differ from `held`, what the template holds.
// Once the template is expanded, ecCodes goes over the key of every level
// for each section 1 field set, which costs more than the rest of a message:
// a new template gets its date before it is expanded, and a field that stays
// the same is not set again.
void SetTypicalDate(Setter& set, const TypicalDate& date, TypicalDate& held) {
  static constexpr const char* kKeys[] = {"typicalYear", "typicalMonth", "typicalDay",
                                          "typicalHour", "typicalMinute"};
  for (std::size_t k = 0; k < date.size(); ++k) {
    if (date[k] == held[k]) continue;
    set.Long(kKeys[k], date[k]);
    held[k] = date[k];
  }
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

void SetObservation(Setter& set, const Cast& cast) {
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
  for (const Numbers::Value& number : Numbers(m).values) {
    if (!Fits(*number.element, number.value)) continue;
    if (number.element->scale == 0)
      set.Long(number.element->key, std::lround(number.value));
    else
      set.Double(number.element->key, number.value);
  }
  // What the cast keeps of the template's other elements, as read.
  const std::vector<std::string>& names = CodeNames();
  for (std::size_t k = 0; k < std::size(kCodedKeys); ++k) {
    const CodedKey& key = kCodedKeys[k];
    if (InArray(key) || names[k] == kSerial.key || names[k] == kSoftware.key) continue;
    const std::string value = CodeValue(m, names[k]);
    if (value.empty()) continue;
    if (key.text) {
      set.Text(names[k].c_str(), value);
    } else if (value.find('.') == std::string::npos) {
      set.Long(names[k].c_str(), std::atol(value.c_str()));
    } else {
      set.Double(names[k].c_str(), std::atof(value.c_str()));
    }
  }
}

bool HasDepth(const CastLevels& levels) {
  return std::any_of(levels.depth.begin(), levels.depth.end(),
                     [](double depth) { return !std::isnan(depth); });
}

// The levels as ecCodes takes them: rank #1 of both keys belongs to the
// sea-surface part before the replication (missing unless the cast kept
// one); then one entry per level, missing where the cast has no value or
// BUFR has no room. No level has a depth: no levels.
void LevelArrays(const Cast& cast, std::vector<double>& depths, std::vector<double>& kelvins) {
  const CastLevels& levels = cast.levels;
  const std::size_t count = HasDepth(levels) ? levels.size() : 0;
  depths.assign(count + 1, CODES_MISSING_DOUBLE);
  kelvins.assign(count + 1, CODES_MISSING_DOUBLE);
  const std::string surfaceDepth = CodeValue(cast.meta, "#1#depthBelowWaterSurface");
  const std::string surfaceKelvin = CodeValue(cast.meta, "#1#oceanographicWaterTemperature");
  if (!surfaceDepth.empty()) depths[0] = std::atof(surfaceDepth.c_str());
  if (!surfaceKelvin.empty()) kelvins[0] = std::atof(surfaceKelvin.c_str());
  for (std::size_t i = 0; i < count; ++i) {
    const double depth = std::round(levels.depth[i] * 100.0) / 100.0;
    if (depth >= 0.0 && depth <= kLargestDepth) depths[i + 1] = depth;
    const double kelvin = (std::round(levels.temperature[i] * 100.0) + 27315.0) / 100.0;
    if (kelvin >= 0.0 && kelvin <= kLargestKelvin) kelvins[i + 1] = kelvin;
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
  q.qualifiers.assign(2 + 2 * levels, CODES_MISSING_LONG);
  q.flags.assign(1 + 2 * levels, CODES_MISSING_LONG);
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
    long temperature = CODES_MISSING_LONG;
    if (i < options.temperatureFlags.size()) temperature = options.temperatureFlags[i];
    if (temperatureFlags != nullptr && IsGtsppFlag(temperatureFlags->values[i]))
      temperature = temperatureFlags->values[i];
    if (temperature != CODES_MISSING_LONG) {
      q.qualifiers[2 + 2 * i + 1] = kTemperatureAtALevel;
      q.flags[1 + 2 * i + 1] = temperature;
    }
  }
  q.any =
      std::any_of(q.flags.begin(), q.flags.end(), [](long f) { return f != CODES_MISSING_LONG; });
  return q;
}

}  // namespace

// A template expanded for one number of levels, with the keys the last
// message set on it.
struct BufrEncoder::LevelTemplate {
  Handle handle;
  std::size_t levels = 0;
  BufrOptions options;
  SetKeys set;
  TypicalDate date{-1, -1, -1, -1, -1};  // none set yet
  bool flagsSet = false;                  // the last message set quality flags
};

struct BufrEncoder::Sample {
  Handle handle;
};

BufrEncoder::BufrEncoder() = default;
BufrEncoder::~BufrEncoder() = default;

BufrEncoder::LevelTemplate* BufrEncoder::TemplateFor(std::size_t levels,
                                                     const BufrOptions& options,
                                                     const std::array<long, 5>& date,
                                                     std::string& reason) {
  const auto same = std::find_if(templates_.begin(), templates_.end(), [&](const auto& kept) {
    return kept->levels == levels && kept->options.centre == options.centre &&
           kept->options.subCentre == options.subCentre;
  });
  if (same != templates_.end()) {
    std::rotate(templates_.begin(), same, same + 1);
    return templates_.front().get();
  }

  if (!sample_) {
    Handle sample(codes_bufr_handle_new_from_samples(nullptr, "BUFR4"));
    if (!sample) {
      reason = "ecCodes cannot load its BUFR4 sample";
      return nullptr;
    }
    sample_ = std::make_unique<Sample>(Sample{std::move(sample)});
  }
  auto expanded = std::make_unique<LevelTemplate>();
  expanded->handle.reset(codes_handle_clone(sample_->handle.get()));
  if (!expanded->handle) {
    reason = "ecCodes cannot copy its BUFR4 sample";
    return nullptr;
  }
  expanded->levels = levels;
  expanded->options = options;
  Setter set(expanded->handle.get(), reason);
  SetOrigin(set, options);
  SetTypicalDate(set, date, expanded->date);
  // ecCodes expands the template with the replication factor it holds when
  // the descriptors are set, so the factor comes first. Without the keys'
  // attributes (units, codes, widths), which encoding does not read, the
  // expansion costs about a third less and the message is the same.
  set.Long("skipExtraKeyAttributes", 1);
  set.Longs("inputExtendedDelayedDescriptorReplicationFactor", {static_cast<long>(levels)});
  set.Long("unexpandedDescriptors", kXbtTemplate);
  if (!set.ok()) return nullptr;

  templates_.insert(templates_.begin(), std::move(expanded));
  std::size_t keptLevels = 0;
  for (std::size_t k = 0; k < templates_.size(); ++k) {
    keptLevels += templates_[k]->levels;
    if (k > 0 && (k >= kKeptTemplates || keptLevels > kKeptLevels)) {
      templates_.resize(k);
      break;
    }
  }
  return templates_.front().get();
}

void BufrEncoder::Forget(const LevelTemplate* expanded) {
  std::erase_if(templates_, [&](const auto& kept) { return kept.get() == expanded; });
}

bool BufrEncoder::Encode(const Cast& cast, const BufrOptions& options,
                         std::vector<std::uint8_t>& message, std::string& reason) {
  if (const std::string why = CheckColumns(cast.levels); !why.empty()) {
    reason = why;
    return false;
  }
  LevelArrays(cast, depths_, kelvins_);
  const std::size_t levels = depths_.size() - 1;
  const TypicalDate date = TypicalDateOf(cast.meta.time);
  LevelTemplate* const expanded = TemplateFor(levels, options, date, reason);
  if (expanded == nullptr) return false;
  codes_handle* const handle = expanded->handle.get();

  Setter set(handle, reason);
  // What the message before set is missing again, as in a fresh template.
  SetMissing(set, expanded->set);
  SetTypicalDate(set, date, expanded->date);
  set.NoteKeys(&expanded->set);
  SetObservation(set, cast);
  set.NoteKeys(nullptr);
  set.Doubles("depthBelowWaterSurface", depths_);
  set.Doubles("oceanographicWaterTemperature", kelvins_);
  // Flags a message before set are written over whole, missing where this
  // cast has none.
  const QualityFlags flags = FlagsOf(cast, options, levels);
  if (flags.any || expanded->flagsSet) {
    set.Longs("qualifierForGtsppQualityFlag", flags.qualifiers);
    set.Longs("globalGtsppQualityFlag", flags.flags);
    expanded->flagsSet = flags.any;
  }
  set.Long("pack", 1);
  // A template that a step failed on may hold anything: it is not used again.
  if (!set.ok()) {
    Forget(expanded);
    return false;
  }

  const void* bytes = nullptr;
  std::size_t length = 0;
  if (const int error = codes_get_message(handle, &bytes, &length); error != CODES_SUCCESS) {
    reason = std::string("ecCodes cannot give the message: ") + codes_get_error_message(error);
    Forget(expanded);
    return false;
  }
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  message.assign(first, first + length);
  return true;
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
