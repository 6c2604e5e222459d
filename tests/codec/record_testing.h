// Helpers for the record tests: reports with a complete header and a bit
// writer of their own, so that the tests do not check the codec with itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "reports/xbt_report.h"
#include "tests/test_files.h"
#include "tests/test_records.h"
#include "tests/test_reports.h"

namespace xbt::testing {

// Appends fields most significant bit first; Finish pads with one bits.
class BitWriter {
 public:
  void Append(int width, std::uint32_t value) {
    for (int i = width - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1u) != 0);
  }
  void AppendText(const std::string& text, int characters) {
    for (int i = 0; i < characters; ++i)
      Append(8, i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[i]) : 0);
  }
  int Size() const { return static_cast<int>(bits_.size()); }
  Bytes Finish() const {
    Bytes bytes((bits_.size() + 7) / 8, 0xFF);
    for (std::size_t p = 0; p < bits_.size(); ++p)
      if (!bits_[p]) bytes[p / 8] = static_cast<std::uint8_t>(bytes[p / 8] & ~(0x80u >> (p % 8)));
    return bytes;
  }

 private:
  std::vector<bool> bits_;
};

// The eight elements a record cannot go without, set to a day in March 2007.
inline void SetCompleteHeader(XbtReport& report) {
  report.SetCallSign("KXYZ9");
  report.SetLatitude(-33.5);
  report.SetLongitude(151.25);
  report.SetDateTime(Calendar(2007, 3, 12, 14, 30));
}

// Every header and report element set, with three samples (the last one out
// of range): the report of the golden record full_header_three_samples.hex.
inline void FillEveryElement(XbtReport& report) {
  SetCompleteHeader(report);
  report.inmarsatSubCategory.SetValue(37);
  report.SetShipName("EXAMPLE STAR");
  report.SetImoNumber(9214745);
  report.SetUniqueTag(0x12345678);
  report.SetSoftwareVersion(123);
  report.SetProbeSerialNumber(654321);
  report.SetDataQuality(2);
  report.SetInstrumentType(52);
  report.SetRecorderType(6);
  report.SetWindInstrumentType(3);
  report.SetWindDirection(270);
  report.SetWindSpeed(25.5f);
  report.SetDryBulbTemperature(20.0f);
  report.SetCurrentMethod(3);
  report.SetCurrentDirection(90);
  report.SetCurrentSpeed(10.0f);
  report.SetTotalWaterDepth(4321);
  report.AddTemperature(18.25f);
  report.AddTemperature(-1.234f);
  report.AddTemperature(36.95f);
}

// Puts the ship's heading and speed between current speed and water depth,
// where a report of sub-category 2 carries them.
inline void InsertHeadingAndSpeed(XbtReport& report, int heading, int speedRaw) {
  report.SetReportSubCategory(2);
  report.shipHeading.SetValue(heading);
  report.shipSpeed.SetValue(speedRaw);
  report.reportList.insert(report.reportList.begin() + 16,
                           {&report.shipHeading, &report.shipSpeed});
}

}  // namespace xbt::testing
