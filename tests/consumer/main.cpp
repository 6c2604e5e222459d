#include <cstdio>
#include <ctime>

#include <xbt/reports/xbt_report.h>

int main() {
  xbt::XbtReport report;  // built in place: a report is never copied
  report.SetCallSign("VLMJ");
  report.SetLatitude(-33.5);
  report.SetLongitude(151.25);
  std::tm launch{};  // 2024-03-12 14:30: months count from 0, years from 1900
  launch.tm_year = 124;
  launch.tm_mon = 2;
  launch.tm_mday = 12;
  launch.tm_hour = 14;
  launch.tm_min = 30;
  report.SetDateTime(launch);
  report.SetInstrumentType(52);  // Sippican Deep Blue
  report.SetTypeOfData(1);       // full resolution: every sample
  for (float celsius : {21.5f, 21.25f, 20.75f}) report.AddTemperature(celsius);
  bool tagged = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&tagged));
  const xbt::PackedReport record = report.Pack(1);  // bytes owned by `report`

  xbt::XbtReport back;
  if (!tagged || !back.Unpack(record)) return 1;
  std::printf("%s: %d bytes, %d samples, %.2f C at %.2f m\n", back.GetCallSign().c_str(),
              record.length, back.GetSampleCount(), back.GetSampleTemperature(2),
              back.GetSampleDepth(2));
}
