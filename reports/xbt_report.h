// The XBT report: the header, the elements of one XBT observation, the
// temperature profile in its four forms (full-resolution samples, running
// median, one-metre series, inflection points) and the state that packing,
// tagging and profile processing keep between calls.
//
// The class is declared once, here; its member operations are defined in the
// folder that owns each concern:
//   reports/  construction, setters and getters in physical units
//   codec/    packing, the unique tag, unpacking, the compact record
//   profile/  fall-rate depths, filtering, one-metre series, inflection points
//   bathy/    the FM 63 BATHY ("JJVV") text form
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "../descriptors/catalogue.h"
#include "../descriptors/code_tables.h"
#include "../descriptors/raw_value.h"
#include "report_header.h"

namespace xbt {

// One inflection point: depth in whole metres, temperature in degrees Celsius.
struct DepTemp {
  std::int32_t depth;
  float temperature;
};

// A packed record: `length` bytes from `bytes` (none when length is 0). A
// record handed out by Pack borrows the report's buffer until the report
// packs again, unpacks or is destroyed.
struct PackedReport {
  std::int32_t length = 0;
  const std::uint8_t* bytes = nullptr;
};

// A point of the running-median series: its depth and temperature.
struct FilteredPoint {
  float depth;
  float temperature;
};

// The system's missing value for physical quantities.
inline constexpr double kMissingValue = -9999.0;

class XbtReport : public ReportHeader {
 public:
  XbtReport();

  // ---- reports/: setters and getters in physical units ---------------------
  // Raw getters give -1 for a missing element; entry getters look up the code
  // given by the caller and give the sentinel entry for an absent code.

  void SetShipName(const char* name);  // the first 30 characters
  std::string GetShipName() const;
  void SetImoNumber(int number);
  int GetImoNumber() const;
  // 0..4294967293 accepted; 4294967294 and 4294967295 leave the tag missing.
  void SetUniqueTag(std::uint32_t tag);
  int GetUniqueTag() const;
  // The low 32 bits of the sum of both times counted from 2000-01-01 00:00.
  void SetUniqueTagFromTimes(std::int64_t a, std::int64_t b);
  void SetSoftwareVersion(int version);
  int GetSoftwareVersion() const;
  void SetProbeSerialNumber(int serial);
  int GetProbeSerialNumber() const;
  // 1 full resolution, 2 two-metre resolution, 3 inflection points.
  void SetTypeOfData(int code);
  int GetTypeOfData() const;
  CodeTable GetTypeOfDataEntry(int code) const;
  void SetDataQuality(int code);
  int GetDataQuality() const;
  CodeTable GetDataQualityEntry(int code) const;
  // Only codes of the instrument table are accepted.
  void SetInstrumentType(int code);
  int GetInstrumentType() const;
  InstrumentType GetInstrumentEntry(int code) const;
  // Any code of the element's range 0..126, listed or not.
  void SetRecorderType(int code);
  int GetRecorderType() const;
  CodeTable GetRecorderTypeEntry(int code) const;
  // Only codes of the wind-instrument table are accepted.
  void SetWindInstrumentType(int code);
  int GetWindInstrumentType() const;
  CodeTable GetWindInstrumentTypeEntry(int code) const;
  void SetWindDirection(int degrees);
  int GetWindDirection() const;
  // Knots in, stored in tenths of a metre per second; -1.0 when missing.
  void SetWindSpeed(float knots);
  float GetWindSpeed() const;
  // Celsius in, stored in tenths of a kelvin; read back with 273.1 so that a
  // temperature given to a tenth of a degree comes back unchanged.
  void SetDryBulbTemperature(float celsius);
  float GetDryBulbTemperature() const;
  void SetCurrentMethod(int code);
  int GetCurrentMethod() const;
  CodeTable GetCurrentMethodEntry(int code) const;
  void SetCurrentDirection(int degrees);
  int GetCurrentDirection() const;
  // Knots in, stored in hundredths of a metre per second; -1.0 when missing.
  void SetCurrentSpeed(float knots);
  float GetCurrentSpeed() const;
  void SetTotalWaterDepth(int metres);
  int GetTotalWaterDepth() const;
  // Appends one full-resolution sample, rounded to hundredths with halves
  // away from zero; a temperature outside -4.00..36.94 appends a missing one.
  void AddTemperature(float celsius);
  // Empties the samples and their values; nothing else changes.
  void ClearProfile();

  // ---- codec/: the packed record ------------------------------------------
  // Packs the report with the profile form of `dataType` (1 samples, 2 every
  // second metre, 3 inflection points). An incomplete header, or another
  // type, gives the empty record.
  PackedReport Pack(int dataType);
  // Pack(1) with the samples given as raw values, as their elements hold them
  // (-1 for a missing one), in place of the report's own: the record of a
  // report holding those samples, for a caller with no use for the elements.
  PackedReport PackSamples(std::span<const std::int32_t> sampleRaws);
  // Call sign, position, year, month, day, hour and minute are all set.
  bool IsHeaderComplete() const;
  // Bit `position` (from 1, most significant bit of byte 0 first) of `block`.
  static bool GetBit(int position, const std::uint8_t* block);
  // Clears bit `position` when `bit` is false; the block starts all ones.
  static void SetBit(int position, bool bit, std::uint8_t* block);

  // Reads a packed record back into the report; false when the record ends
  // before a field.
  bool Unpack(const PackedReport& record);

  // Decodes the short fixed-layout record. The record carries only the
  // minute of the month, so month and year come from the decoding date.
  bool DecodeCompactReport(const PackedReport& record, int currentMonth,
                           int currentDay, int currentYear);

  // The CRC-32 of the report's own type-1 record with the tag field all ones.
  // `ok` is false (and the result 0) unless the type of data is 1.
  std::uint32_t ComputeUniqueTag(bool* ok);
  // Computes the unique tag, stores it and packs the type-1 record: the
  // record SetUniqueTag(ComputeUniqueTag(&ok)) then Pack(1) give, packed once
  // (the tag goes into the record its CRC was computed over).
  PackedReport TagAndPack();
  // The same record and tag for a caller that keeps only the record: the
  // inflection points, which the tag computation selects and the type-1
  // record does not carry, are not selected, nor the series they come from.
  PackedReport TagAndPackRecord();
  // TagAndPackRecord of the report holding the samples given as raw values,
  // as PackSamples takes them; the report's own samples are left as they are.
  PackedReport TagAndPackRecord(std::span<const std::int32_t> sampleRaws);
  std::uint32_t ComputeCrc(const std::uint8_t* bytes, int length);
  void BuildCrcTable();
  std::uint32_t CrcFromTable(const std::uint8_t* bytes, int length) const;
  // The low n bits of value in reverse order (n from 1 to 32).
  static std::uint32_t Reflect(std::uint32_t value, int n);

  // ---- profile/: fall-rate depths and the derived series -------------------
  int GetSampleCount() const;
  // Physical value of sample i; -9999.0 for a missing sample or i at or past
  // the count.
  float GetSampleTemperature(int i) const;
  // Depth at the time of the last sample (or filtered value), rounded; -1
  // without usable fall-rate coefficients.
  int GetProfileMaxDepth() const;
  int GetFilteredMaxDepth() const;
  // Depth of sample i, taken at i / 10 s; -9999.0 without usable fall-rate
  // coefficients or for i outside the samples.
  float GetSampleDepth(int i) const;
  // The depths of all samples, each as GetSampleDepth gives it, the fall
  // rate looked up once; false, with `depths` empty, without usable
  // fall-rate coefficients.
  bool GetSampleDepths(std::vector<double>& depths) const;
  // Depth of filtered value m, which belongs to the time (m + 1) / 10 s.
  float GetFilteredSampleDepth(int m) const;
  // Temperature at depth z metres, interpolated in the filtered series or in
  // the samples; -9999.0 when it cannot be given, also next to a missing value.
  float GetTemperatureAtDepth(int z) const;
  float GetRawTemperatureAtDepth(int z) const;
  // Running median over the samples with a window shrinking at both ends;
  // missing samples take no part, and a window of only missing ones gives
  // -9999.0.
  void FilterProfile();
  static float MedianOf(const std::vector<float>& values);
  // Appends the one-metre levels; false for fewer than two samples.
  bool BuildLevels();
  void AddLevel(float temperature);
  void ClearLevels();
  // Level n (depth n metres) for 1 <= n <= count; -9999.0 otherwise or when
  // the level is missing.
  float GetLevelTemperature(int n) const;
  int GetLevelCount() const;
  bool AreLevelsBuilt() const;
  // The last usable depth, cutting off the spike or drop that ends a profile.
  int FindProfileEnd();
  int GetProfileEnd() const;
  void SetProfileEnd(int depth);
  bool IsProfileEndFound() const;
  int GetFilteredCount() const;
  FilteredPoint GetFilteredPoint(int m) const;
  // Removes out-of-range tails from the samples; sets the type of data to 1.
  void TrimProfile();

  // Reduces the profile to at most 30 inflection points.
  bool ComputeInflectionPoints();
  void SetInflectionsDone(bool done);
  int GetInflectionCount() const;
  // Point k; {0, 0.0} past the count.
  DepTemp GetInflectionPoint(int k) const;

  // ---- bathy/: the FM 63 BATHY ("JJVV") text form ---------------------------
  // selection 1: every second metre; 2: inflection points; other: no profile.
  // The empty text without a position, a complete date and time or a call sign.
  std::string EncodeBathy(int selection);
  // Reads a message; false without "JJVV", when a group of date, time or
  // position is absent or does not scan, or when the profile runs to the end
  // of the text with no call sign. The year digit is resolved against the
  // local clock's year, or against `currentYear` when it is given.
  bool DecodeBathy(std::string text);
  bool DecodeBathy(std::string text, int currentYear);
  // From the "8888" group at j: instrument group and profile; returns the
  // position of the group that ended the profile section.
  int DecodeProfileSection(int j, char& digit);
  // From the "66666" group at j: water depth, current and call sign.
  void DecodeSection3(int j);

  // ---- state ------------------------------------------------------------------
  // Unique-tag parameters (CRC-32/ISO-HDLC), fixed at construction.
  const std::uint32_t crcOrder = 32;
  const std::uint32_t crcPolynomial = 0x04C11DB7;
  const std::uint32_t crcDirect = 1;
  const std::uint32_t crcInit = 0xFFFFFFFF;
  const std::uint32_t crcXorOut = 0xFFFFFFFF;
  const std::uint32_t crcReflectIn = 1;
  const std::uint32_t crcReflectOut = 1;
  // Derived by every ComputeCrc.
  std::uint32_t crcMask = 0;
  std::uint32_t crcHighBit = 0;
  std::uint32_t crcInitDirect = 0;
  std::array<std::uint32_t, 256> crcTable{};

  // Bits written so far into the record being packed.
  int bitPosition = 0;
  // The last packed record, owned by the report; empty when there is none.
  std::vector<std::uint8_t> packedBuffer;
  int reportBits = 0;  // 449
  int totalBits = 0;   // 621
  // The report's own elements in record order (19, or 21 after unpacking a
  // record of report sub-category 2).
  std::vector<Descriptor*> reportList;

  FXY01200 shipName;
  FXY01201 imoNumber;
  FXY48302 uniqueTag;
  FXY48201 softwareVersion;
  FXY48300A probeSerialNumber;
  FXY48303 typeOfData;
  FXY33003 dataQuality;
  FXY22067 instrumentType;
  FXY22068 recorderType;
  FXY02002 windInstrumentType;
  FXY11001A windDirection;
  FXY11002 windSpeed;
  FXY12004A dryBulbTemperature;
  FXY02030 currentMethod;
  FXY22004 currentDirection;
  FXY22031 currentSpeed;
  FXY48004 shipHeading;
  FXY48031 shipSpeed;
  FXY22063 totalWaterDepth;
  FXY100000 replicationFactor;
  FXY31200 replicationCount;
  // Work elements through which inflection points are packed.
  FXY22042S temperatureElement;
  FXY07062B depthElement;

  // Full-resolution samples, ten per second; sample i at i / 10 s.
  std::vector<FXY22042S> samples;
  // One-metre series: element n - 1 holds the temperature at n metres.
  std::vector<FXY22042S> levels;
  // Sample temperatures as given, unrounded.
  std::vector<double> sampleValues;
  std::vector<DepTemp> inflections;
  // Running-median temperatures; element m belongs to sample m + 1.
  std::vector<float> filtered;
  bool profileEndFound = false;
  bool levelsBuilt = false;
  bool inflectionsDone = false;
  bool filterDone = false;
  int profileEnd = -1;
  // The groups of the BATHY message being decoded.
  std::vector<std::string> textGroups;

 private:
  // Lists the report's own 19 elements in record order, as constructed.
  void ListReportElements();
  // The record-independent start of every binary decode: profile arrays
  // emptied and profile flags cleared.
  void ResetDecodedProfile();
  // BuildLevels without its filter run, for a filtered series known current;
  // `temperatures` gets GetTemperatureAtDepth of every depth from 1 metre
  // that it looked at.
  bool BuildLevelsFromFiltered(std::vector<float>& temperatures);
  // FindProfileEnd; a one-metre series it has to build comes from the
  // filtered series as it stands when `filterIsCurrent`, and leaves the
  // temperatures it interpolated in `temperatures` (left alone otherwise).
  int FindProfileEndFrom(bool filterIsCurrent, std::vector<float>& temperatures);
  // GetTemperatureAtDepth for every depth from `first` to `last` metres.
  void TemperaturesAtDepths(int first, int last, std::vector<float>& out) const;
  // Pack, with the samples of a type-1 record from `sampleRaws` when it is
  // given, from the report's own otherwise.
  PackedReport PackFrom(int dataType, const std::span<const std::int32_t>* sampleRaws);
  PackedReport TagAndPackRecord(const std::span<const std::int32_t>* sampleRaws);
};

// Inline: a profile of thousands of samples is added one sample at a time.
inline void XbtReport::AddTemperature(float celsius) {
  FXY22042S& sample = samples.emplace_back();
  sample.SetValue(RawNearest(celsius, sample));
  sampleValues.push_back(celsius);
}

}  // namespace xbt
