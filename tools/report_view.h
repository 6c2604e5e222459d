// How the xbt program shows a report: every header and report element by
// its member name and catalogue name, with its value as the catalogue defines
// it, and the profile as depth and temperature, as text or as JSON.
//
// Numeric values are (raw + reference) / 10^scale computed in double and
// shown to the element's resolution (scale decimals). Text, JSON and compare
// all take their values from here, so they never disagree.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cast/report_cast.h"
#include "reports/xbt_report.h"

namespace xbt::tools {

using Json = nlohmann::ordered_json;

// Writes a JSON document on one line; bytes that are not UTF-8 (a damaged
// call sign) become U+FFFD rather than stopping the output.
std::string JsonLine(const Json& document);

// One element of a report and how its value reads.
struct ElementView {
  enum class Kind {
    kNumber,      // (raw + reference) / 10^scale
    kText,        // characters
    kCode,        // a code of the element's table, with its text
    kInstrument,  // a probe type, with its fall-rate coefficients
    kTag,         // the unique tag: an unsigned 32-bit number
    kIdentifier,  // a number that names something: the raw value itself, 0 naming nothing
  };
  const char* key;  // the report's member name: "callSign", "latitude", ...
  const Descriptor* element;
  Kind kind;
};

// The elements of the report in record order: the ten header elements, then
// the report's own (21 with the ship's heading and speed, else 19).
std::vector<ElementView> ElementsOf(const XbtReport& report);

// The value as text: "47.18823", "KXYZ9", "42 Sippican T-7 (...)",
// "missing"; with its unit when the catalogue gives a physical one.
std::string ValueText(const ElementView& view);
// The value as JSON: a number, a text, {"code": N, "meaning": "..."}, or
// null when missing (and for an identifier of 0).
Json ValueJson(const ElementView& view);


// Hundredths as text ("-1.25") or as the JSON number nearest to that text.
std::string HundredthsText(long long hundredths);
Json HundredthsJson(const std::optional<long long>& hundredths);

// The whole report as lines of text, and as one JSON object; `extra` goes
// first into the object (the file name, the tag's validity), and "units"
// gives the unit of each physical value by its key.
std::string ReportText(XbtReport& report);
Json ReportJson(XbtReport& report, Json extra);

// The profile as rows "depth temperature" with a header line (depth_m, or
// elapsed_s for a profile placed by elapsed time), aligned or as CSV;
// missing values as "missing" (aligned) or empty fields (CSV).
std::string ProfileTable(const ProfileView& profile, bool csv);
// The same with a last column qc_flag: the IODE flag of each row, from
// `flags` (one per row; a row without one is left blank).
std::string ProfileTable(const ProfileView& profile, bool csv,
                         std::span<const std::uint8_t> flags);

}  // namespace xbt::tools
