// Reading a packed record back into a report: the ten header elements, the
// report's own elements (with the ship's heading and speed between current
// speed and water depth when the record's report sub-category is 2) and the
// profile in the form the record's type of data names. The record layout is
// the one packing writes (codec/packing.cpp).
//
// A field of all ones is a missing value. Numeric header fields that are
// missing in the record keep what the report held (so a fresh report keeps
// its report sub-category 1); every other element takes exactly what the
// record says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "codec/bit_reader.h"
#include "descriptors/raw_value.h"
#include "reports/xbt_report.h"

namespace xbt {

namespace {

// What a numeric field of all ones does to its element.
enum class IfMissing {
  kKeep,   // the element keeps its value
  kClear,  // the element becomes missing
};

// Index in the report's list at which the heading and the speed of a report
// of sub-category 2 stand, right after the current speed.
constexpr std::ptrdiff_t kHeadingIndex = 16;

// Reads the next field into `element`; false, with the element untouched,
// when the record ends before the field's last bit. A text field is always
// stored, also when all ones (the text getters read it as empty).
bool ReadField(BitReader& reader, Descriptor& element, IfMissing rule) {
  const int width = element.GetWidth();
  if (!reader.Fits(width)) return false;
  if (element.IsText()) {
    ValueArea text;
    text.fill(0xFF);
    for (int i = 0; i < width / 8; ++i) {
      std::uint32_t byte = 0;
      reader.Read(8, byte);
      text[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(byte);
    }
    element.SetText(reinterpret_cast<const char*>(text.data()));
    return true;
  }
  std::uint32_t raw = 0;
  if (!reader.Read(width, raw)) return false;
  if (raw == AllOnes(width) && rule == IfMissing::kKeep) return true;
  element.SetUnsignedValue(raw);  // all ones lies outside every range: missing
  return true;
}

// The temperature a sea-temperature element holds, in degrees Celsius;
// -9999.0 when it is missing.
double DecodedTemperature(const Descriptor& element) {
  return element.IsSet() ? PhysicalValue(element) : kMissingValue;
}

// Reads `count` full-resolution samples, each as ReadField reads it into
// `temperature` and then copied, with its value in degrees Celsius; the room
// for them is made once, for as many as the record's bits can hold.
bool ReadSamples(BitReader& reader, XbtReport& report, std::uint32_t count,
                 const FXY22042S& temperature) {
  const int width = temperature.GetWidth();
  if (width < 1 || width > 32 || temperature.IsText()) return false;
  const auto room = static_cast<std::size_t>(
      std::min<std::int64_t>(count, reader.BitsLeft() / width));
  report.samples.reserve(report.samples.size() + room);
  report.sampleValues.reserve(report.sampleValues.size() + room);
  const PhysicalScale scale(temperature);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t raw = 0;
    if (!reader.Read(width, raw)) return false;
    FXY22042S& sample = report.samples.emplace_back();
    sample.SetUnsignedValue(raw);  // all ones lies outside the range: missing
    report.sampleValues.push_back(sample.IsSet() ? scale.Of(sample.GetRaw()) : kMissingValue);
  }
  return true;
}

// Reads the replicated profile entries in the form of the report's type of
// data; false when the record ends first. A missing count reads as
// 4294967295, so the entries then run to the end of the record. Another type
// of data carries no profile entries that could be read.
bool ReadProfile(BitReader& reader, XbtReport& report) {
  const int type = report.GetTypeOfData();
  if (type < 1 || type > 3) return true;
  const auto count = static_cast<std::uint32_t>(report.replicationCount.GetRaw());
  FXY22042S temperature;
  FXY07062B depth;
  if (type == 1) return ReadSamples(reader, report, count, temperature);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (type == 1) {
      if (!ReadField(reader, temperature, IfMissing::kClear)) return false;
      report.samples.push_back(temperature);
      report.sampleValues.push_back(DecodedTemperature(temperature));
    } else if (type == 2) {
      // Each packed level stood at an odd index (2, 4, 6, ... metres); the
      // copy before it fills the even index, so levels keep their depths.
      if (!ReadField(reader, temperature, IfMissing::kClear)) return false;
      report.levels.push_back(temperature);
      report.levels.push_back(temperature);
    } else {
      // A lost depth or temperature stays lost (-1, -9999.0) rather than
      // taking the previous point's value; it packs back to all ones.
      report.inflectionsDone = true;
      if (!ReadField(reader, depth, IfMissing::kClear)) return false;
      if (!ReadField(reader, temperature, IfMissing::kClear)) return false;
      report.inflections.push_back(
          {depth.GetRaw(), static_cast<float>(DecodedTemperature(temperature))});
    }
  }
  return true;
}

// A decoded year above 3900 has 1900 added twice. Such records also leave
// the recorder type at 0, which becomes the MK-21 (6), and carry a
// full-resolution Deep Blue profile as code 51, which becomes 52 (the same
// probe, with the fall-rate coefficients of code 52).
void CorrectYear(XbtReport& report) {
  CalendarTime time = report.GetDateTime();
  if (time.tm_year <= 2000) return;
  time.tm_year -= 1900;
  report.SetDateTime(time);
  if (report.GetRecorderType() == 0) report.SetRecorderType(6);
  if (report.GetInstrumentType() == 51 && report.GetTypeOfData() == 1)
    report.SetInstrumentType(52);
}

}  // namespace

void XbtReport::ResetDecodedProfile() {
  profileEndFound = false;
  levelsBuilt = false;
  profileEnd = -1;
  inflectionsDone = false;
  inflections.clear();
  samples.clear();
  levels.clear();
  sampleValues.clear();
}

bool XbtReport::Unpack(const PackedReport& record) {
  ListReportElements();  // drops a heading and speed an earlier record added
  // The record may be this report's own last packing: its bytes stay alive
  // until the call ends, while the report's buffer is released now.
  const std::vector<std::uint8_t> previousRecord = std::move(packedBuffer);
  packedBuffer.clear();
  ResetDecodedProfile();

  BitReader reader(record);
  for (Descriptor* element : headerList)
    if (!ReadField(reader, *element, IfMissing::kKeep)) return false;
  if (GetReportSubCategory() == 2) {
    const auto at = reportList.begin() + kHeadingIndex;
    reportList.insert(at, {&shipHeading, &shipSpeed});
  }
  for (Descriptor* element : reportList)
    if (!ReadField(reader, *element, IfMissing::kClear)) return false;
  if (!ReadProfile(reader, *this)) return false;
  CorrectYear(*this);
  return true;
}

}  // namespace xbt
