// The report header: the elements that open every report (who observed, what
// kind of report, where and when), in the order in which every packed record
// begins with them.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "../descriptors/catalogue.h"

namespace xbt {

// The calendar record is the standard broken-down time (std::tm): seconds,
// minutes, hours, day of month, month 0..11, years since 1900, weekday, day of
// year and daylight-saving flag.
using CalendarTime = std::tm;

class ReportHeader {
 public:
  ReportHeader();
  // The element lists point into the report itself: never copied or moved.
  ReportHeader(const ReportHeader&) = delete;
  ReportHeader& operator=(const ReportHeader&) = delete;

  // The first 9 characters.
  void SetCallSign(const char* text);
  // Empty when missing; otherwise the characters up to the first NUL, at most 9.
  std::string GetCallSign() const;

  void SetReportSubCategory(int code);
  int GetReportSubCategory() const;

  // Degrees, north positive; stored truncated to 1e-5 degree. Beyond +-90 the
  // element becomes missing.
  void SetLatitude(double degrees);
  // -9999.0 when missing.
  double GetLatitude() const;
  // Degrees, east positive; beyond +-180 the element becomes missing.
  void SetLongitude(double degrees);
  double GetLongitude() const;

  // Sets year, month, day, hour and minute; each is range checked.
  void SetDateTime(CalendarTime time);
  // Year, month, day, hour and minute; -1 for each missing field and for the
  // four fields the header does not hold.
  CalendarTime GetDateTime() const;

  // WMO quadrant of the globe: 1 NE, 3 SE, 5 SW, 7 NW; -1 without a position.
  // A latitude of 0 counts as north; a longitude of 0 as west in the north
  // and as east in the south.
  int GetQuadrant() const;

  FXY01011 callSign;
  FXY48211 inmarsatSubCategory;
  FXY48216 reportSubCategory;
  FXY05001 latitude;
  FXY06001 longitude;
  FXY04001 obsYear;
  FXY04002 obsMonth;
  FXY04003 obsDay;
  FXY04004 obsHour;
  FXY04005 obsMinute;

  // The ten elements above, in the order the record carries them.
  std::vector<Descriptor*> headerList;
  // Sum of their widths: 172.
  int headerBits = 0;
};

// The text of a text element: empty when missing, otherwise the characters up
// to the first NUL, at most width/8.
std::string TextOf(const Descriptor& element);

}  // namespace xbt
