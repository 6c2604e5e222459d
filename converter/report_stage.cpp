#include "converter/report_stage.h"

#include <cstdint>

namespace xbt {

namespace {

constexpr int kMk21Recorder = 6;    // Sippican MK-21
// The raw value of a missing element. A calendar field that would store it
// leaves its element missing, as an absent launch value must.
constexpr int kMissingRaw = -1;

CalendarTime LaunchTime(const Mk21File& file) {
  CalendarTime time{};
  time.tm_sec = file.sec.value_or(0);
  time.tm_min = file.min.value_or(kMissingRaw);
  time.tm_hour = file.hr.value_or(kMissingRaw);
  time.tm_mday = file.day.value_or(kMissingRaw);
  time.tm_mon = file.mon ? *file.mon - 1 : kMissingRaw - 1;
  time.tm_year = file.year.value_or(kMissingRaw - 1900);
  return time;
}

// A position the file did not give goes in as the missing value, which
// every position element rejects.
double DegreesOrMissing(const std::optional<float>& degrees) {
  return degrees ? static_cast<double>(*degrees) : kMissingValue;
}

}  // namespace

void FillReport(XbtReport& report, const RunOptions& options, const Mk21File& file) {
  if (file.bannerSeen) report.SetRecorderType(kMk21Recorder);
  if (file.inData) {
    report.SetDateTime(LaunchTime(file));
    report.SetCallSign(options.WMO_ID.c_str());
    report.SetShipName(options.Ship.c_str());
    report.SetLatitude(DegreesOrMissing(file.lat));
    report.SetLongitude(DegreesOrMissing(file.lon));
    report.SetImoNumber(options.lloyds);
    report.SetInstrumentType(file.ProbeType);
    report.SetTypeOfData(kFullResolution);
  }
  report.samples.reserve(file.fileTemperatures.size());
  report.sampleValues.reserve(file.fileTemperatures.size());
  for (const std::optional<float>& temperature : file.fileTemperatures)
    report.AddTemperature(temperature ? *temperature : static_cast<float>(kMissingValue));
  // Without the data marker the tag is 0.
  report.TagAndPack();
}

}  // namespace xbt
