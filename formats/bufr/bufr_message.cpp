#include "formats/bufr/bufr_message.h"

#include <eccodes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace xbt::bufr {

namespace {

// Template 3 15 004 and the tables that define it.
constexpr long kXbtTemplate = 315004;
constexpr long kMasterTablesVersion = 24;
constexpr long kOceanographicCategory = 31;
constexpr long kXbtSubCategory = 3;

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

  // An element of the record, when it is set: its physical value (raw +
  // reference) / 10^scale, as a whole number when the element has no scale.
  void Element(const char* key, const Descriptor& element) {
    if (!element.IsSet()) return;
    const long value = static_cast<long>(element.GetRaw()) + element.GetReference();
    if (element.GetScale() == 0)
      Long(key, value);
    else
      Double(key, static_cast<double>(value) / std::pow(10.0, element.GetScale()));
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

// The typical date of the record's message, the observation's; a date field
// the record lacks is all ones.
TypicalDate TypicalDateOf(const XbtReport& report) {
  const auto orAllOnes = [](const Descriptor& element, long allOnes) -> long {
    return element.IsSet() ? element.GetRaw() : allOnes;
  };
  return {orAllOnes(report.obsYear, 65535), orAllOnes(report.obsMonth, 255),
          orAllOnes(report.obsDay, 255), orAllOnes(report.obsHour, 255),
          orAllOnes(report.obsMinute, 255)};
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

void SetObservation(Setter& set, const XbtReport& report, int type) {
  if (report.uniqueTag.IsSet()) {
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08X", static_cast<unsigned>(report.uniqueTag.GetRaw()));
    set.Text("uniqueIdentifierForProfile", tag);
  }
  if (const std::string callSign = report.GetCallSign(); !callSign.empty())
    set.Text("shipOrMobileLandStationIdentifier", callSign);
  if (const std::string shipName = report.GetShipName(); !shipName.empty())
    set.Text("longStationName", shipName);
  // The IMO number is the raw value itself, as the report's setter and
  // getter take it; the element's scale of 1 would make it a tenth as large.
  // 0 names no ship: the converter stores it when no number was given.
  if (report.imoNumber.IsSet() && report.GetImoNumber() != 0)
    set.Long("imoNumber", report.GetImoNumber());
  set.Element("year", report.obsYear);
  set.Element("month", report.obsMonth);
  set.Element("day", report.obsDay);
  set.Element("hour", report.obsHour);
  set.Element("minute", report.obsMinute);
  set.Element("latitude", report.latitude);
  set.Element("longitude", report.longitude);
  set.Element("windSpeed", report.windSpeed);
  set.Element("windDirection", report.windDirection);
  set.Element("airTemperature", report.dryBulbTemperature);
  set.Element("methodOfCurrentMeasurement", report.currentMethod);
  set.Element("seaSurfaceCurrentDirection", report.currentDirection);
  set.Element("speedOfSeaSurfaceCurrent", report.currentSpeed);
  set.Element("totalWaterDepth", report.totalWaterDepth);
  set.Element("instrumentTypeForWaterTemperatureOrSalinityProfileMeasurement",
              report.instrumentType);
  set.Element("waterTemperatureProfileRecorderTypes", report.recorderType);
  if (type >= 1 && type <= 3) set.Long("indicatorForDigitization", type == 3 ? 1 : 0);
}

// The levels as ecCodes takes them: rank #1 of both keys belongs to the
// sea-surface part before the replication and stays missing; then one entry
// per level, missing where the record has no value or BUFR has no room.
void LevelArrays(const RecordProfile& profile, std::vector<double>& depths,
                 std::vector<double>& kelvins) {
  const std::size_t count = profile.depthsKnown ? profile.depth.size() : 0;
  depths.assign(count + 1, CODES_MISSING_DOUBLE);
  kelvins.assign(count + 1, CODES_MISSING_DOUBLE);
  for (std::size_t i = 0; i < count; ++i) {
    const double depth = std::round(profile.depth[i] * 100.0) / 100.0;
    if (depth >= 0.0 && depth <= kLargestDepth) depths[i + 1] = depth;
    const double kelvin = (std::round(profile.temperature[i] * 100.0) + 27315.0) / 100.0;
    if (kelvin >= 0.0 && kelvin <= kLargestKelvin) kelvins[i + 1] = kelvin;
  }
}

// The template carries 0 08 080 twice and 0 33 050 once before the levels
// (after the total water depth: the profile's flag, qualified by the first
// 0 08 080), then per level a qualified flag for the depth and one for the
// temperature. The profile's and the temperatures' are set.
void SetQualityFlags(Setter& set, const BufrOptions& options, std::size_t levels) {
  constexpr long kTemperatureProfile = 1;
  constexpr long kTemperatureAtALevel = 11;
  const std::vector<int>& temperatureFlags = options.temperatureFlags;
  std::vector<long> qualifiers(2 + 2 * levels, CODES_MISSING_LONG);
  std::vector<long> flags(1 + 2 * levels, CODES_MISSING_LONG);
  if (options.profileFlag >= 0) {
    qualifiers[0] = kTemperatureProfile;
    flags[0] = options.profileFlag;
  }
  for (std::size_t i = 0; i < levels && i < temperatureFlags.size(); ++i) {
    qualifiers[2 + 2 * i + 1] = kTemperatureAtALevel;
    flags[1 + 2 * i + 1] = temperatureFlags[i];
  }
  set.Longs("qualifierForGtsppQualityFlag", qualifiers);
  set.Longs("globalGtsppQualityFlag", flags);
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

bool BufrEncoder::Encode(const XbtReport& report, const RecordProfile& profile,
                         const BufrOptions& options, std::vector<std::uint8_t>& message,
                         std::string& reason) {
  LevelArrays(profile, depths_, kelvins_);
  const TypicalDate date = TypicalDateOf(report);
  LevelTemplate* const expanded = TemplateFor(depths_.size() - 1, options, date, reason);
  if (expanded == nullptr) return false;
  codes_handle* const handle = expanded->handle.get();

  Setter set(handle, reason);
  // What the message before set is missing again, as in a fresh template.
  SetMissing(set, expanded->set);
  SetTypicalDate(set, date, expanded->date);
  set.NoteKeys(&expanded->set);
  SetObservation(set, report, profile.type);
  set.NoteKeys(nullptr);
  set.Doubles("depthBelowWaterSurface", depths_);
  set.Doubles("oceanographicWaterTemperature", kelvins_);
  // Flags a message before set are written over whole, missing where this
  // record has none.
  const bool flagged = !options.temperatureFlags.empty() || options.profileFlag >= 0;
  if (flagged || expanded->flagsSet) {
    SetQualityFlags(set, options, depths_.size() - 1);
    expanded->flagsSet = flagged;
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

bool EncodeBufrMessage(const XbtReport& report, const RecordProfile& profile,
                       const BufrOptions& options, std::vector<std::uint8_t>& message,
                       std::string& reason) {
  BufrEncoder encoder;
  return encoder.Encode(report, profile, options, message, reason);
}

}  // namespace xbt::bufr
