// The short fixed-layout record, decoded on a date taken from the input: the
// first three bytes give month, day and year, the rest is the record. The
// result and the decoded fields are checked against the layout read here
// bit by bit: call sign 72 bits, 6 bits skipped, minute of the month 16,
// latitude 15, longitude 16, instrument 10, recorder 7, point count 5, then
// 20 bits a point.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_check.h"
#include "reports/xbt_report.h"

namespace {

// Bits [first, first + width) of the record, numbered from 1, most
// significant first; the record must hold them.
std::uint32_t Field(const std::uint8_t* bytes, int first, int width) {
  std::uint32_t value = 0;
  for (int p = first; p < first + width; ++p) {
    const int bit = (bytes[(p - 1) / 8] >> (7 - (p - 1) % 8)) & 1;
    value = (value << 1) | static_cast<std::uint32_t>(bit);
  }
  return value;
}

// What the decoder must answer for the record.
bool Decodable(const std::uint8_t* bytes, std::size_t length) {
  if (length < 19) return false;
  if (Field(bytes, 79, 16) > 44640) return false;
  if (Field(bytes, 95, 15) == 32767 || Field(bytes, 110, 16) == 65535) return false;
  if (Field(bytes, 126, 10) == 1023 || Field(bytes, 136, 7) == 127) return false;
  const std::uint32_t points = Field(bytes, 143, 5);
  return points < 30 && 8 * length >= 147 + 20 * points;
}

// The position elements hold hundred-thousandths, truncated from the degrees.
constexpr double kPositionStep = 1.0001e-5;

void CheckDecoded(const xbt::XbtReport& report, const std::uint8_t* bytes) {
  const std::uint32_t minuteOfMonth = Field(bytes, 79, 16);
  const xbt::CalendarTime when = report.GetDateTime();
  XBT_FUZZ_CHECK(when.tm_min == static_cast<int>(minuteOfMonth % 60), "minute");
  XBT_FUZZ_CHECK(when.tm_hour == static_cast<int>(minuteOfMonth % 1440 / 60), "hour");
  const int day = static_cast<int>(minuteOfMonth / 1440 + 1);
  XBT_FUZZ_CHECK(when.tm_mday == (day <= 31 ? day : -1), "day");
  const double latitude = (static_cast<double>(Field(bytes, 95, 15)) - 9000) / 100.0;
  if (std::fabs(latitude) <= 90.0)
    XBT_FUZZ_CHECK(std::fabs(report.GetLatitude() - latitude) < kPositionStep, "latitude");
  else
    XBT_FUZZ_CHECK(report.GetLatitude() == xbt::kMissingValue, "latitude beyond the pole");
  const double longitude = (static_cast<double>(Field(bytes, 110, 16)) - 18000) / 100.0;
  if (std::fabs(longitude) <= 180.0)
    XBT_FUZZ_CHECK(std::fabs(report.GetLongitude() - longitude) < kPositionStep, "longitude");
  const std::uint32_t recorder = Field(bytes, 136, 7);
  XBT_FUZZ_CHECK(report.GetRecorderType() == static_cast<int>(recorder), "recorder");
  XBT_FUZZ_CHECK(report.GetCallSign().size() <= 9, "call sign longer than 9");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int month = 1 + data[0] % 12;
  const int day = 1 + data[1] % 31;
  const int year = static_cast<std::int8_t>(data[2]);  // years since 2000, either side
  const std::uint8_t* bytes = data + 3;
  const std::size_t length = size - 3;
  const xbt::PackedReport record{static_cast<std::int32_t>(length), bytes};

  auto report = std::make_unique<xbt::XbtReport>();
  report->inflections.push_back({1, 1.0f});  // every decode empties the profile
  const bool decoded = report->DecodeCompactReport(record, month, day, year);
  XBT_FUZZ_CHECK(decoded == Decodable(bytes, length), "result differs from the layout");
  XBT_FUZZ_CHECK(report->inflections.empty() && report->samples.empty(), "profile not reset");
  if (length < 19) {
    XBT_FUZZ_CHECK(report->GetCallSign().empty(), "short record set the call sign");
    return 0;
  }
  if (decoded) CheckDecoded(*report, bytes);

  // The same record decoded again into the same report changes nothing.
  auto again = std::make_unique<xbt::XbtReport>();
  again->DecodeCompactReport(record, month, day, year);
  XBT_FUZZ_CHECK(report->DecodeCompactReport(record, month, day, year) == decoded, "result");
  for (std::size_t i = 0; i < report->headerList.size(); ++i)
    XBT_FUZZ_CHECK(report->headerList[i]->GetValue() == again->headerList[i]->GetValue(),
                   "a second decode changed the header");
  return 0;
}
