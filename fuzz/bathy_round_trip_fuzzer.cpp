// Any text read as a BATHY message, written again with its inflection points
// and read again. For a message that decodes and whose call sign the decoder
// can tell from the groups before it (see TellableCallSign):
//   - the written message decodes, with the same call sign (small letters
//     may come back as capitals: the decoder upper-cases a call sign that
//     follows section 3);
//   - every element keeps its value, except an air temperature of 100 °C or
//     more, which its three digits cannot carry and so becomes missing, and
//     a position in degrees and minutes (JJYY, JJXX), which is written in
//     thousandths of a degree and so moves by at most half of one;
//   - the points are those of the first reading whose depth the groups carry
//     (0 to 9899 m) and whose temperature is a sea temperature (-4.00 to
//     36.94 °C), in order; each keeps its depth and comes back rounded to
//     the nearest tenth, half away from zero (a tenth stays the same);
//   - a second pass changes no value.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bathy/bathy_reading.h"
#include "fuzz/fuzz_check.h"
#include "reports/xbt_report.h"

namespace {

constexpr int kYear = 2024;  // the reference year: never the clock

// A call sign the decoder tells from the groups before it: one with a
// capital letter (digits alone read as a profile group), that does not open
// like a marker (66666 section 3, 99999 section 4, 999hh hundreds) and
// holds no slash (after a water depth, a group with a slash reads as a
// current group with missing values).
bool TellableCallSign(const std::string& sign) {
  bool capital = false;
  for (char c : sign) capital = capital || (c >= 'A' && c <= 'Z');
  int marker = 0, hundreds = 0;
  const bool hundredsGroup = sign.starts_with("999") &&
                             std::sscanf(sign.c_str(), "%3d%2d", &marker, &hundreds) == 2;
  return capital && !sign.starts_with("66666") && !sign.starts_with("99999") &&
         !hundredsGroup && sign.find('/') == std::string::npos;
}

bool Carried(const xbt::DepTemp& point) {
  return point.depth >= 0 && point.depth <= 9899 && point.temperature >= -4.0 &&
         static_cast<double>(point.temperature) <= 36.94;
}

std::string UpperCased(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Within half a thousandth of a degree, and the element's resolution.
void CheckNearPosition(double a, double b, const char* name) {
  XBT_FUZZ_CHECK((a == xbt::kMissingValue) == (b == xbt::kMissingValue), name);
  XBT_FUZZ_CHECK(std::fabs(a - b) <= 0.0005 + 1e-5, name);
}

// The elements of two readings; the call sign is compared by the caller.
void CheckSameElements(const xbt::XbtReport& a, const xbt::XbtReport& b, bool airCarried,
                       bool thousandths) {
  if (!thousandths) {
    CheckNearPosition(a.GetLatitude(), b.GetLatitude(), "latitude");
    CheckNearPosition(a.GetLongitude(), b.GetLongitude(), "longitude");
  }
  for (std::size_t i = 0; i < a.headerList.size(); ++i) {
    if (a.headerList[i] == &a.callSign) continue;
    if (!thousandths && (a.headerList[i] == &a.latitude || a.headerList[i] == &a.longitude))
      continue;
    XBT_FUZZ_CHECK(a.headerList[i]->GetValue() == b.headerList[i]->GetValue(),
                   a.headerList[i]->GetName());
  }
  for (std::size_t i = 0; i < a.reportList.size(); ++i) {
    if (!airCarried && a.reportList[i] == &a.dryBulbTemperature) continue;
    XBT_FUZZ_CHECK(a.reportList[i]->GetValue() == b.reportList[i]->GetValue(),
                   a.reportList[i]->GetName());
  }
}

void CheckPoints(const std::vector<xbt::DepTemp>& first, const std::vector<xbt::DepTemp>& second) {
  std::size_t k = 0;
  for (const xbt::DepTemp& point : first) {
    if (!Carried(point)) continue;
    XBT_FUZZ_CHECK(k < second.size(), "a carried point was dropped");
    const xbt::DepTemp back = second[k++];
    XBT_FUZZ_CHECK(back.depth == point.depth, "point depth changed");
    const double tenths = static_cast<double>(point.temperature) * 10.0;
    const double backTenths = static_cast<double>(back.temperature) * 10.0;
    XBT_FUZZ_CHECK(std::fabs(backTenths - std::round(backTenths)) <= 1e-4, "not in tenths");
    XBT_FUZZ_CHECK(std::round(backTenths) == std::round(tenths), "not the nearest tenth");
  }
  XBT_FUZZ_CHECK(k == second.size(), "points appeared");
}

void CheckSamePoints(const std::vector<xbt::DepTemp>& a, const std::vector<xbt::DepTemp>& b) {
  XBT_FUZZ_CHECK(a.size() == b.size(), "point count changed after one pass");
  for (std::size_t k = 0; k < a.size(); ++k)
    XBT_FUZZ_CHECK(a[k].depth == b[k].depth && std::bit_cast<std::uint32_t>(a[k].temperature) ==
                                                   std::bit_cast<std::uint32_t>(b[k].temperature),
                   "a point changed after one pass");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto first = std::make_unique<xbt::XbtReport>();
  xbt::BathyReading reading;
  const bool decoded = xbt::DecodeBathyMessage(*first, text, kYear, reading);
  XBT_FUZZ_CHECK(!first->inflectionsDone, "decoding marked the points as selected");
  // The other forms must not trip over a decoded report either.
  first->EncodeBathy(1);
  first->EncodeBathy(3);
  if (!decoded || !TellableCallSign(first->GetCallSign())) return 0;

  const std::string written = first->EncodeBathy(2);
  if (written.empty()) return 0;  // no position or no complete date and time
  auto second = std::make_unique<xbt::XbtReport>();
  XBT_FUZZ_CHECK(second->DecodeBathy(written, kYear), "a written message did not decode");
  // A call sign read after section 3 is upper-cased, so small letters may
  // come back as capitals; after that it stays as it is.
  XBT_FUZZ_CHECK(UpperCased(second->GetCallSign()) == UpperCased(first->GetCallSign()),
                 "call sign changed");
  const float air = first->GetDryBulbTemperature();
  const bool airCarried = air == static_cast<float>(xbt::kMissingValue) ||
                          std::fabs(static_cast<double>(air) * 10.0) < 1000.0;
  CheckSameElements(*first, *second, airCarried, reading.edition == "JJVV");
  CheckPoints(first->inflections, second->inflections);

  const std::string rewritten = second->EncodeBathy(2);
  auto third = std::make_unique<xbt::XbtReport>();
  XBT_FUZZ_CHECK(third->DecodeBathy(rewritten, kYear), "a rewritten message did not decode");
  XBT_FUZZ_CHECK(third->GetCallSign() == second->GetCallSign(), "call sign changed again");
  CheckSameElements(*second, *third, true, true);
  CheckSamePoints(second->inflections, third->inflections);
  return 0;
}
