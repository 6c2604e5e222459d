// The compact record: a short fixed layout that carries the observation time
// only as the minute of the month, so month and year come from the date on
// which the record is decoded. Bits count from 1 at the most significant bit
// of byte 0; every field is read most significant bit first.
//
//   bits           width  field
//   1-72           72     call sign, 9 characters, blank padded
//   73-78          6      not interpreted
//   79-94          16     minute of the month, 0 to 44640
//   95-109         15     latitude in hundredths of a degree + 9000
//   110-125        16     longitude in hundredths of a degree + 18000
//   126-135        10     instrument type code
//   136-142        7      recorder type code
//   143-147        5      number of profile points P, 0 to 29
//   148+20k-167+20k 20    point k: an 11-bit and a 9-bit field
//
// A field of all ones is missing; a missing position, instrument or recorder
// makes the record unusable. The record has at least 19 bytes, and the bits
// after the last point are not read.
#include <algorithm>
#include <array>
#include <cstdint>

#include "codec/bit_reader.h"
#include "reports/xbt_report.h"

namespace xbt {

namespace {

constexpr int kMinimumLength = 19;
constexpr int kCallSignLength = 9;
constexpr std::uint32_t kMinutesPerDay = 1440;
constexpr std::uint32_t kLastMinuteOfMonth = 44640;
constexpr std::uint32_t kMaxPoints = 29;
constexpr int kPointBits = 20;

// The call sign without its trailing blanks; the first character stays even
// when it is a blank.
std::array<char, kCallSignLength + 1> CallSignText(const std::uint8_t* bytes) {
  std::array<char, kCallSignLength + 1> text{};
  for (int i = 0; i < kCallSignLength; ++i) text[i] = static_cast<char>(bytes[i]);
  for (int i = kCallSignLength - 1; i >= 1 && text[i] == ' '; --i) text[i] = '\0';
  return text;
}

// Keeps arithmetic on the caller's date inside int: a date this far out is
// rejected by the year and month elements all the same.
int Bounded(long long value) {
  return static_cast<int>(std::clamp(value, -1'000'000LL, 1'000'000LL));
}

// The calendar record of minute `v` of a month: the decoding month when the
// day has come already this month, otherwise the month before.
CalendarTime ObservationTime(std::uint32_t v, int currentMonth, int currentDay,
                             int currentYear) {
  const int day = static_cast<int>(v / kMinutesPerDay) + 1;
  long long month = currentMonth;
  long long year = currentYear;  // years since 2000
  if (day > currentDay && --month == 0) {
    month = 12;
    --year;
  }
  CalendarTime time{};
  time.tm_year = Bounded(year + 100);
  time.tm_mon = Bounded(month - 1);
  time.tm_mday = day;
  time.tm_hour = static_cast<int>(v % kMinutesPerDay / 60);
  time.tm_min = static_cast<int>(v % 60);
  return time;
}

// Reads a field that must not be all ones.
bool ReadPresent(BitReader& reader, int width, std::uint32_t& value) {
  return reader.Read(width, value) && value != AllOnes(width);
}

}  // namespace

bool XbtReport::DecodeCompactReport(const PackedReport& record, int currentMonth,
                                    int currentDay, int currentYear) {
  ResetDecodedProfile();
  SetReportSubCategory(1);
  if (record.bytes == nullptr || record.length < kMinimumLength) return false;

  SetCallSign(CallSignText(record.bytes).data());
  BitReader reader(record);
  std::uint32_t minute = 0;
  if (!reader.Skip(8 * kCallSignLength + 6) || !reader.Read(16, minute) ||
      minute > kLastMinuteOfMonth)
    return false;
  SetDateTime(ObservationTime(minute, currentMonth, currentDay, currentYear));

  std::uint32_t latitudeField = 0;
  if (!ReadPresent(reader, 15, latitudeField)) return false;
  SetLatitude((static_cast<int>(latitudeField) - 9000) / 100.0);
  std::uint32_t longitudeField = 0;
  if (!ReadPresent(reader, 16, longitudeField)) return false;
  SetLongitude((static_cast<int>(longitudeField) - 18000) / 100.0);
  std::uint32_t instrument = 0;
  if (!ReadPresent(reader, 10, instrument)) return false;
  SetInstrumentType(static_cast<int>(instrument));
  std::uint32_t recorder = 0;
  if (!ReadPresent(reader, 7, recorder)) return false;
  SetRecorderType(static_cast<int>(recorder));

  // The points are read only to check that the record holds them all: the
  // report keeps no profile from a compact record.
  std::uint32_t points = 0;
  if (!reader.Read(5, points) || points > kMaxPoints) return false;
  for (std::uint32_t k = 0; k < points; ++k)
    if (!reader.Skip(kPointBits)) return false;
  return true;
}

}  // namespace xbt
