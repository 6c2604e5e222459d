/*
 * Turns command-line text about reading exports into the reader's RunOptions, in two stages.
 * AddProfileOptions binds options to the fields of a ProfileOptions and rejects unusable probes,
 * call signs, formats and positions during parsing; ToRunOptions later translates the fields
 * without reporting errors. ProbeCode serves both stages, so the check and the translation read a
 * probe alike. The ProfileOptions must outlive the parse, because CLI11 keeps references to its
 * fields.
 */
#include "tools/profile_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <optional>

#include "converter/probe_names.h"
#include "descriptors/code_tables.h"

namespace xbt::tools {

namespace {

// An instrument code written as a whole decimal number, or a probe name.
std::optional<int> ProbeCode(const std::string& text) {
  int code = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, code);
  // The number must fill the whole text: "52" is a code, while "T-5", "5x" or a number too large
  // for int goes on to the name lookup.
  if (error == std::errc() && stop == end) return code;
  return ProbeCodeForName(text);
}

// "" when `text` names a code of the instrument table, by number or by a
// probe name; else why not, with the codes the table holds.
std::string CheckProbe(const std::string& text) {
  const std::optional<int> code = ProbeCode(text);
  const FXY22067 table;
  // A code of -1 in the returned entry marks an instrument the table does not hold, so a known
  // probe name can still be refused here.
  if (code && table.FindInstrument(*code).code != -1) return {};
  std::string codes;
  for (int i = 0; i < table.GetInstrumentCount(); ++i)
    codes += (i == 0 ? "" : " ") + std::to_string(table.GetInstrument(i).code);
  // The first wording is for text that resolved to a code the table lacks, the second for text
  // that gave no code.
  return (code ? "no instrument code " : "neither an instrument code nor a known probe name: ") +
         text + " (the codes of the instrument table: " + codes + ")";
}

// The most characters of a call sign: the width of its element, 72 bits.
constexpr std::size_t kLongestCallSign = 9;

// "" when `text` is a WMO call sign: letters and digits, at most nine; else
// why not. Anything else could end or break a BATHY message ("=" ends it).
std::string CheckCallSign(const std::string& text) {
  // The empty text is refused here, as the loop below would let it through.
  bool letters = !text.empty() && text.size() <= kLongestCallSign;
  // Compares plain ASCII ranges, so the result does not depend on the locale; a space, hyphen or
  // accented letter fails.
  for (char c : text)
    letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  if (letters) return {};
  return "a call sign is 1 to 9 letters and digits, not \"" + text + "\"";
}

}  // namespace

void AddProfileOptions(CLI::App& command, ProfileOptions& values) {
  command.add_option("--ship", values.ship, "ship name stored in each report");
  command
      .add_option("--call-sign", values.callSign,
                  "ship's call sign (WMO identifier): 1 to 9 letters and digits")
      ->check(CLI::Validator(
          [](std::string& text) { return CheckCallSign(text); }, ""));
  command.add_option("--imo", values.imo, "Lloyd's (IMO) number");
  command
      .add_option("--probe", values.probe,
                  "instrument code (or a probe name such as T-5) of files whose probe-type line "
                  "is missing or names no known probe")
      ->type_name("CODE")
      ->check(CLI::Validator([](std::string& text) { return CheckProbe(text); }, ""));
  // The default shown in the help is captured from `values` at this point, so the field must hold
  // its default before the option is added.
  command
      .add_option("--year-format", values.yearFormat,
                  "yy: two-digit years (07 is 2007); yyyy: four digits; auto: each date line "
                  "decides, a year read as 100 or more having four digits")
      ->check(CLI::IsMember({"yy", "yyyy", "auto"}))
      ->capture_default_str();
  command
      .add_option("--date-order", values.dateOrder,
                  "EDF launch dates a/b/year: mdy month first, dmy day first; auto: month "
                  "first unless the first part is above 12")
      ->check(CLI::IsMember({"mdy", "dmy", "auto"}))
      ->capture_default_str();
  // Both ends of the range are accepted. The field stays empty when the option is absent, which
  // keeps latitude 0 distinct from no latitude.
  command
      .add_option("--latitude", values.latitude,
                  "degrees north (south negative) of an export that gives no position")
      ->check(CLI::Range(-90.0, 90.0));
  command
      .add_option("--longitude", values.longitude,
                  "degrees east (west negative) of an export that gives no position")
      ->check(CLI::Range(-180.0, 180.0));
  // Does not pass through ToRunOptions: it concerns the background, not how an export is read.
  command
      .add_option("--climatology", values.climatology,
                  "folder of the Levitus climatology and ETOPO5 sea floor that quality control "
                  "and sound speed hold drops against (default: $XBT_CLIMATOLOGY, else "
                  "/usr/share/ferret-vis/data, where Debian's ferret-datasets puts them; none: "
                  "no background)")
      ->type_name("DIR");
}

RunOptions ToRunOptions(const ProfileOptions& values) {
  RunOptions options;
  options.Ship = values.ship;
  options.WMO_ID = values.callSign;
  options.lloyds = values.imo;
  // The same number as text; without --imo it is "0", not empty.
  options.Lloyds = std::to_string(values.imo);
  options.probe = values.probe;
  // 0 stands for no probe given; the fallback also yields 0 for a name that never went through
  // CheckProbe.
  options.ProbeType = values.probe.empty() ? 0 : ProbeCode(values.probe).value_or(0);
  // With "auto" the field keeps the default of RunOptions; "yy" sets it to false and "yyyy" to
  // true.
  if (values.yearFormat != "auto") options.FourDigits = values.yearFormat == "yyyy";
  options.mapProbeNames = true;
  options.readExports = true;
  options.warnPartialValues = true;
  // "auto" matches neither line and leaves the default date order in place.
  if (values.dateOrder == "mdy") options.dateOrder = DateOrder::kMonthFirst;
  if (values.dateOrder == "dmy") options.dateOrder = DateOrder::kDayFirst;
  options.latitude = values.latitude;
  options.longitude = values.longitude;
  return options;
}

}  // namespace xbt::tools
