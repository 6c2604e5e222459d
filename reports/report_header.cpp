#include "reports/report_header.h"

#include <cmath>
#include <cstdint>

#include "descriptors/raw_value.h"

namespace xbt {

namespace {

// raw = trunc(degrees * 10^scale - reference), in double, toward zero.
void SetDegrees(Descriptor& element, double degrees) {
  element.SetValue(TruncateToRaw(degrees * std::pow(10.0, element.GetScale()) -
                                 element.GetReference()));
}

double GetDegrees(const Descriptor& element) {
  if (!element.IsSet() || element.GetRaw() == -1) return -9999.0;
  const auto raw = static_cast<std::uint32_t>(element.GetRaw());
  return (raw + static_cast<double>(element.GetReference())) /
         std::pow(10.0, element.GetScale());
}

}  // namespace

std::string TextOf(const Descriptor& element) {
  const ValueArea value = element.GetValue();
  if (value[0] == 0xFF) return {};
  std::string text;
  const int n = element.GetWidth() / 8;
  for (int i = 0; i < n && i < kValueAreaSize && value[i] != 0x00; ++i)
    text.push_back(static_cast<char>(value[i]));
  return text;
}

ReportHeader::ReportHeader()
    : headerList{&callSign, &inmarsatSubCategory, &reportSubCategory,
                 &latitude, &longitude,           &obsYear,
                 &obsMonth, &obsDay,              &obsHour,
                 &obsMinute} {
  for (const Descriptor* element : headerList) headerBits += element->GetWidth();
}

void ReportHeader::SetCallSign(const char* text) { callSign.SetText(text); }

std::string ReportHeader::GetCallSign() const { return TextOf(callSign); }

void ReportHeader::SetReportSubCategory(int code) { reportSubCategory.SetValue(code); }

int ReportHeader::GetReportSubCategory() const { return reportSubCategory.GetRaw(); }

void ReportHeader::SetLatitude(double degrees) { SetDegrees(latitude, degrees); }

double ReportHeader::GetLatitude() const { return GetDegrees(latitude); }

void ReportHeader::SetLongitude(double degrees) { SetDegrees(longitude, degrees); }

double ReportHeader::GetLongitude() const { return GetDegrees(longitude); }

void ReportHeader::SetDateTime(CalendarTime time) {
  obsYear.SetValue(time.tm_year + 1900);
  obsMonth.SetValue(time.tm_mon + 1);
  obsDay.SetValue(time.tm_mday);
  obsHour.SetValue(time.tm_hour);
  obsMinute.SetValue(time.tm_min);
}

CalendarTime ReportHeader::GetDateTime() const {
  auto field = [](const Descriptor& element, int offset) {
    return element.IsSet() ? element.GetRaw() + offset : -1;
  };
  CalendarTime time{};
  time.tm_sec = -1;
  time.tm_min = field(obsMinute, 0);
  time.tm_hour = field(obsHour, 0);
  time.tm_mday = field(obsDay, 0);
  time.tm_mon = field(obsMonth, -1);
  time.tm_year = field(obsYear, -1900);
  time.tm_wday = -1;
  time.tm_yday = -1;
  time.tm_isdst = -1;
  return time;
}

int ReportHeader::GetQuadrant() const {
  const double lat = GetLatitude();
  const double lon = GetLongitude();
  if (lat == -9999.0 || lon == -9999.0) return -1;
  if (lat >= 0 && lon <= 0) return 7;
  if (lat >= 0 && lon > 0) return 1;
  if (lat < 0 && lon >= 0) return 3;
  return 5;
}

}  // namespace xbt
