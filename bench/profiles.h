// Profiles for the benchmarks: a long Deep Blue drop made up deterministically,
// and a report filled the way the converter fills one.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "reports/xbt_report.h"

namespace xbt::bench {

inline constexpr int kDeepBlue = 52;  // Sippican Deep Blue

// 20,000 samples of a Deep Blue probe (2,000 s of fall, about 4,380 m): a
// mixed layer of 27 degrees to 60 m, a thermocline decaying towards 2 degrees,
// written to hundredths as the recorder writes them, with a deterministic
// noise of a few hundredths so that the median filter has work to do.
inline std::vector<float> DeepBlue20000() {
  std::vector<float> temperatures;
  temperatures.reserve(20000);
  std::uint32_t noise = 12345;
  for (int i = 0; i < 20000; ++i) {
    const double t = i / 10.0;
    const double z = 6.691 * t - 0.00225 * t * t;
    const double base = z < 60.0 ? 27.0 : 2.0 + 25.0 * std::exp(-(z - 60.0) / 400.0);
    noise = noise * 1664525u + 1013904223u;
    const double jitter = static_cast<int>(noise >> 29) * 0.01 - 0.035;
    temperatures.push_back(static_cast<float>(std::round((base + jitter) * 100.0) / 100.0));
  }
  return temperatures;
}

// 20,000 samples that swing 10 degrees every 30 samples: no tolerance brings
// the inflection points under thirty, so all 28 attempts run.
inline std::vector<float> Zigzag20000() {
  std::vector<float> temperatures;
  for (int i = 0; i < 20000; ++i) temperatures.push_back((i / 30) % 2 == 0 ? 5.0f : 15.0f);
  return temperatures;
}

// The header and report elements the converter sets, and the samples.
inline void FillReport(XbtReport& report, int instrument, const std::vector<float>& samples) {
  std::tm when{};
  when.tm_year = 124;
  when.tm_mon = 2;
  when.tm_mday = 18;
  when.tm_hour = 3;
  when.tm_min = 15;
  report.SetRecorderType(6);
  report.SetDateTime(when);
  report.SetCallSign("VLMJ");
  report.SetShipName("RV INVESTIGATOR");
  report.SetLatitude(-38.41275);
  report.SetLongitude(157.96314);
  report.SetImoNumber(9616888);
  report.SetInstrumentType(instrument);
  report.SetTypeOfData(1);
  // Room for every sample at once, as the converter makes it.
  report.samples.reserve(samples.size());
  report.sampleValues.reserve(samples.size());
  for (const float t : samples) report.AddTemperature(t);
}

}  // namespace xbt::bench
