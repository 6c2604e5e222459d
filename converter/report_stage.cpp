#include "converter/report_stage.h"

#include <cmath>
#include <cstdint>
#include <ctime>

#include "qc/quality_control.h"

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

// A position rounded to the nearest 1e-5 degree. The element keeps the
// whole 1e-5 degrees below the value, so the value handed on lies half a
// step above the rounded one.
double NearestPosition(double degrees) {
  return (std::round(degrees * 1e5) + 0.5) / 1e5;
}

// std::round, without the library's call for a value below 2^52 in
// magnitude, whose whole part and fraction are exact doubles.
double RoundHalfAway(double value) {
  if (!(std::fabs(value) < 0x1p52)) return std::round(value);
  // The whole part keeps the sign of the value, zero included, as trunc does.
  const double whole =
      std::copysign(static_cast<double>(static_cast<std::int64_t>(value)), value);
  const double fraction = value - whole;
  if (fraction >= 0.5) return whole + 1.0;
  if (fraction <= -0.5) return whole - 1.0;
  return whole;
}

// Appends a sample of an export: the nearest hundredth of the value as
// written. AddTemperature's half-up rounding truncates toward zero, which
// would store a written -2.53 as -2.52.
std::int32_t WrittenRaw(const Descriptor& sample, double celsius) {
  const double scaled = RoundHalfAway(celsius * PowerOfTen(sample.GetScale()));
  return TruncateToRaw(scaled - sample.GetReference());
}

void AddWrittenTemperature(XbtReport& report, double celsius) {
  FXY22042S& sample = report.samples.emplace_back();
  sample.SetValue(WrittenRaw(sample, celsius));
  report.sampleValues.push_back(static_cast<float>(celsius));
}

// The raw values of the samples of a record packed straight from them
// (XbtReport::TagAndPackRecord): each thread keeps its list from file to file.
// Emptied for each record.
std::vector<std::int32_t>& SampleRaws() {
  thread_local std::vector<std::int32_t> raws;
  raws.clear();
  return raws;
}

// WrittenRaw of a sample followed by the setting of a sample element, with
// the element's definition read once: the raw value it holds, -1 for a value
// out of its range.
struct SampleRawScale {
  explicit SampleRawScale(const Descriptor& sample)
      : power(PowerOfTen(sample.GetScale())),
        reference(sample.GetReference()),
        lowest(sample.GetMinimum()),
        highest(sample.GetMaximum()) {}
  std::int32_t Held(double celsius) const {
    const std::int32_t raw = TruncateToRaw(RoundHalfAway(celsius * power) - reference);
    return raw >= lowest && raw <= highest ? raw : -1;
  }
  double power;
  int reference;
  std::int32_t lowest;
  std::int32_t highest;
};

// IODE profile flags and the data quality codes they give.
struct FlagQuality {
  int flag;
  int quality;
};
constexpr FlagQuality kQualityOfFlag[] = {
    {qc::kGood, 0}, {qc::kProbablyGood, 1}, {qc::kProbablyBad, 2}, {qc::kBad, 3}, {qc::kMissing, 3},
};

// With options.qualityControl, sets the data quality element from the
// quality control of the report's samples, checked now; before the tag, so
// the tag covers the record as written.
void MarkDataQuality(XbtReport& report, const RunOptions& options) {
  if (!options.qualityControl) return;
  const std::optional<qc::Background> background = qc::BackgroundFrom(options.background, report);
  const qc::Result result = qc::CheckReport(report, static_cast<std::int64_t>(std::time(nullptr)),
                                            background ? &*background : nullptr);
  const int quality = DataQualityOfFlag(result.profileFlag);
  if (quality >= 0) report.SetDataQuality(quality);
}

// A date or time field of an export that does not give it.
int Or(const std::optional<int>& value, int missing) { return value.value_or(missing); }

}  // namespace

int DataQualityOfFlag(int profileFlag) {
  for (const FlagQuality& row : kQualityOfFlag)
    if (row.flag == profileFlag) return row.quality;
  return -1;
}

bool FillReport(XbtReport& report, const RunOptions& options, const EdfExport& file,
                int instrument, ReportUse use) {
  const int temperature = file.Column("Temperature");
  const std::size_t rows = temperature < 0 ? 0 : file.rowSamples.size();
  if (rows > 0 && static_cast<std::size_t>(file.rowSamples.back()) >= kMaxSamples) return false;
  report.SetRecorderType(kMk21Recorder);
  CalendarTime time{};
  time.tm_sec = Or(file.second, 0);
  time.tm_min = Or(file.minute, kMissingRaw);
  time.tm_hour = Or(file.hour, kMissingRaw);
  time.tm_mday = Or(file.day, kMissingRaw);
  time.tm_mon = file.month ? *file.month - 1 : kMissingRaw - 1;
  time.tm_year = file.year ? *file.year - 1900 : kMissingRaw - 1900;
  report.SetDateTime(time);
  report.SetCallSign(options.WMO_ID.c_str());
  report.SetShipName(options.Ship.empty() ? file.shipName.c_str() : options.Ship.c_str());
  const std::optional<double> latitude = file.latitude ? file.latitude : options.latitude;
  const std::optional<double> longitude = file.longitude ? file.longitude : options.longitude;
  report.SetLatitude(latitude ? NearestPosition(*latitude) : kMissingValue);
  report.SetLongitude(longitude ? NearestPosition(*longitude) : kMissingValue);
  report.SetImoNumber(options.lloyds);
  report.SetInstrumentType(instrument);
  report.SetTypeOfData(kFullResolution);
  // Without quality control, which checks the report's samples, a record
  // alone is packed straight from the samples' raw values.
  const bool rawsOnly = use == ReportUse::kRecordOnly && !options.qualityControl;
  std::vector<std::int32_t>& raws = SampleRaws();
  if (rows > 0 && rawsOnly) {
    const std::vector<double>& values = file.columns[static_cast<std::size_t>(temperature)];
    raws.reserve(static_cast<std::size_t>(file.rowSamples.back()) + 1);
    // The sample element's definition read once for all the samples: each
    // raw value as WrittenRaw gives it, missing (-1) outside the range that
    // setting the element accepts.
    const SampleRawScale scale{FXY22042S()};
    for (std::size_t i = 0; i < rows; ++i) {
      // The samples before a row that starts late and a missing cell are
      // missing, as below.
      const auto at = static_cast<std::size_t>(file.rowSamples[i]);
      if (raws.size() < at) raws.resize(at, -1);
      const double value = values[i];
      raws.push_back(std::isnan(value) || value == kEdfAbsent ? -1 : scale.Held(value));
    }
  } else if (rows > 0) {
    const std::vector<double>& values = file.columns[static_cast<std::size_t>(temperature)];
    const std::size_t samples = static_cast<std::size_t>(file.rowSamples.back()) + 1;
    report.samples.reserve(samples);
    report.sampleValues.reserve(samples);
    const auto missing = static_cast<float>(kMissingValue);
    std::size_t next = 0;
    for (std::size_t i = 0; i < rows; ++i) {
      const auto at = static_cast<std::size_t>(file.rowSamples[i]);
      for (; next < at; ++next) report.AddTemperature(missing);
      const double value = values[i];
      if (std::isnan(value) || value == kEdfAbsent)
        report.AddTemperature(missing);
      else
        AddWrittenTemperature(report, value);
      ++next;
    }
  }
  MarkDataQuality(report, options);
  if (rawsOnly)
    report.TagAndPackRecord(raws);
  else if (use == ReportUse::kRecordOnly)
    report.TagAndPackRecord();
  else
    report.TagAndPack();
  return true;
}

void FillReport(XbtReport& report, const RunOptions& options, const Mk21File& file,
                ReportUse use) {
  if (file.bannerSeen) report.SetRecorderType(kMk21Recorder);
  if (file.inData) {
    report.SetDateTime(LaunchTime(file));
    report.SetCallSign(options.WMO_ID.c_str());
    report.SetShipName(options.Ship.c_str());
    // A position the file does not give comes from the run (xbt's --latitude
    // and --longitude, as for an EDF export); OVRAConverter gives none.
    report.SetLatitude(file.lat || !options.latitude ? DegreesOrMissing(file.lat)
                                                     : NearestPosition(*options.latitude));
    report.SetLongitude(file.lon || !options.longitude ? DegreesOrMissing(file.lon)
                                                       : NearestPosition(*options.longitude));
    report.SetImoNumber(options.lloyds);
    report.SetInstrumentType(file.ProbeType);
    report.SetTypeOfData(kFullResolution);
  }
  if (use == ReportUse::kRecordOnly && !options.qualityControl) {
    // The record alone, packed straight from the samples' raw values: each
    // as AddTemperature stores it, the nearest hundredth, missing (-1)
    // outside the range that setting a sample element accepts.
    std::vector<std::int32_t>& raws = SampleRaws();
    raws.resize(file.fileTemperatures.size());
    const FXY22042S scratch;
    const std::int32_t lowest = scratch.GetMinimum();
    const std::int32_t highest = scratch.GetMaximum();
    std::int32_t* raw = raws.data();
    for (const std::optional<float>& temperature : file.fileTemperatures) {
      const std::int32_t nearest = temperature ? RawNearest(*temperature, scratch) : -1;
      *raw++ = nearest >= lowest && nearest <= highest ? nearest : -1;
    }
    // Without the data marker the tag is 0.
    report.TagAndPackRecord(raws);
    return;
  }
  report.samples.reserve(file.fileTemperatures.size());
  report.sampleValues.reserve(file.fileTemperatures.size());
  for (const std::optional<float>& temperature : file.fileTemperatures)
    report.AddTemperature(temperature ? *temperature : static_cast<float>(kMissingValue));
  if (file.inData) MarkDataQuality(report, options);
  // Without the data marker the tag is 0.
  if (use == ReportUse::kRecordOnly)
    report.TagAndPackRecord();
  else
    report.TagAndPack();
}

}  // namespace xbt
