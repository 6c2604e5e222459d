#include "reports/xbt_report.h"

#include <cmath>

#include "descriptors/raw_value.h"

namespace xbt {

namespace {

// Seconds from 1970-01-01 00:00 to 2000-01-01 00:00.
constexpr std::int64_t kEpoch2000 = 946684800;

void SetKnots(Descriptor& element, float knots) { element.SetValue(KnotsToRaw(knots, element)); }

// Rounded to the element's number of decimals of a knot.
float GetKnots(const Descriptor& element) {
  if (element.GetRaw() == -1) return -1.0f;
  const auto raw = static_cast<std::uint32_t>(element.GetRaw());
  const float y = static_cast<float>(raw / KnotFactor(element));
  const double scale = std::pow(10.0, element.GetScale());
  const double n = std::trunc(static_cast<double>(y) * scale + 0.5);
  return static_cast<float>(n / scale);
}

}  // namespace

XbtReport::XbtReport() {
  SetReportSubCategory(1);  // every XBT report carries sub-category 1
  ListReportElements();
  for (const Descriptor* element : reportList) reportBits += element->GetWidth();
  totalBits = reportBits + headerBits;
}

void XbtReport::ListReportElements() {
  reportList = {&shipName,          &imoNumber,          &uniqueTag,
                &softwareVersion,   &probeSerialNumber,  &typeOfData,
                &dataQuality,       &instrumentType,     &recorderType,
                &windInstrumentType, &windDirection,     &windSpeed,
                &dryBulbTemperature, &currentMethod,     &currentDirection,
                &currentSpeed,      &totalWaterDepth,    &replicationFactor,
                &replicationCount};
}

void XbtReport::SetShipName(const char* name) { shipName.SetText(name); }
std::string XbtReport::GetShipName() const { return TextOf(shipName); }

void XbtReport::SetImoNumber(int number) { imoNumber.SetValue(number); }
int XbtReport::GetImoNumber() const { return imoNumber.GetRaw(); }

void XbtReport::SetUniqueTag(std::uint32_t tag) { uniqueTag.SetUnsignedValue(tag); }
int XbtReport::GetUniqueTag() const { return uniqueTag.GetRaw(); }

void XbtReport::SetUniqueTagFromTimes(std::int64_t a, std::int64_t b) {
  // Unsigned arithmetic keeps the low 32 bits for any pair of times.
  const std::uint64_t sum = (static_cast<std::uint64_t>(a) - kEpoch2000) +
                            (static_cast<std::uint64_t>(b) - kEpoch2000);
  uniqueTag.SetUnsignedValue(static_cast<std::uint32_t>(sum));
}

void XbtReport::SetSoftwareVersion(int version) { softwareVersion.SetValue(version); }
int XbtReport::GetSoftwareVersion() const { return softwareVersion.GetRaw(); }

void XbtReport::SetProbeSerialNumber(int serial) { probeSerialNumber.SetValue(serial); }
int XbtReport::GetProbeSerialNumber() const { return probeSerialNumber.GetRaw(); }

void XbtReport::SetTypeOfData(int code) { typeOfData.SetValue(code); }
int XbtReport::GetTypeOfData() const { return typeOfData.GetRaw(); }
CodeTable XbtReport::GetTypeOfDataEntry(int code) const { return typeOfData.FindCode(code); }

void XbtReport::SetDataQuality(int code) { dataQuality.SetValue(code); }
int XbtReport::GetDataQuality() const { return dataQuality.GetRaw(); }
CodeTable XbtReport::GetDataQualityEntry(int code) const { return dataQuality.FindCode(code); }

void XbtReport::SetInstrumentType(int code) { instrumentType.SetCode(code); }
int XbtReport::GetInstrumentType() const { return instrumentType.GetRaw(); }
InstrumentType XbtReport::GetInstrumentEntry(int code) const {
  return instrumentType.FindInstrument(code);
}

void XbtReport::SetRecorderType(int code) { recorderType.SetValue(code); }
int XbtReport::GetRecorderType() const { return recorderType.GetRaw(); }
CodeTable XbtReport::GetRecorderTypeEntry(int code) const { return recorderType.FindCode(code); }

void XbtReport::SetWindInstrumentType(int code) { windInstrumentType.SetCode(code); }
int XbtReport::GetWindInstrumentType() const { return windInstrumentType.GetRaw(); }
CodeTable XbtReport::GetWindInstrumentTypeEntry(int code) const {
  return windInstrumentType.FindCode(code);
}

void XbtReport::SetWindDirection(int degrees) { windDirection.SetValue(degrees); }
int XbtReport::GetWindDirection() const { return windDirection.GetRaw(); }

void XbtReport::SetWindSpeed(float knots) { SetKnots(windSpeed, knots); }
float XbtReport::GetWindSpeed() const { return GetKnots(windSpeed); }

void XbtReport::SetDryBulbTemperature(float celsius) {
  // |t| rounded to a tenth of a degree, halves away from zero.
  const double magnitude = std::fabs(static_cast<double>(celsius));
  const auto a = static_cast<float>(std::trunc((magnitude + 0.05) * 10.0) / 10.0);
  const double kelvin = static_cast<double>(std::copysign(a, celsius)) + 273.15;
  const double scale = std::pow(10.0, dryBulbTemperature.GetScale());
  dryBulbTemperature.SetValue(
      TruncateToRaw(std::trunc(kelvin * scale) - dryBulbTemperature.GetReference()));
}

float XbtReport::GetDryBulbTemperature() const {
  const std::int32_t raw = dryBulbTemperature.GetRaw();
  if (raw == -1) return static_cast<float>(kMissingValue);
  const auto kelvin = static_cast<float>(raw + dryBulbTemperature.GetReference());
  // 273.1, not 273.15: the setter truncates, so a tenth of a degree survives.
  return static_cast<float>(kelvin * std::pow(10.0, -dryBulbTemperature.GetScale()) - 273.1);
}

void XbtReport::SetCurrentMethod(int code) { currentMethod.SetValue(code); }
int XbtReport::GetCurrentMethod() const { return currentMethod.GetRaw(); }
CodeTable XbtReport::GetCurrentMethodEntry(int code) const { return currentMethod.FindCode(code); }

void XbtReport::SetCurrentDirection(int degrees) { currentDirection.SetValue(degrees); }
int XbtReport::GetCurrentDirection() const { return currentDirection.GetRaw(); }

void XbtReport::SetCurrentSpeed(float knots) { SetKnots(currentSpeed, knots); }
float XbtReport::GetCurrentSpeed() const { return GetKnots(currentSpeed); }

void XbtReport::SetTotalWaterDepth(int metres) { totalWaterDepth.SetValue(metres); }
int XbtReport::GetTotalWaterDepth() const { return totalWaterDepth.GetRaw(); }

void XbtReport::ClearProfile() {
  samples.clear();
  sampleValues.clear();
}

}  // namespace xbt
