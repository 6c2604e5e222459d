// The probe names that MK21 exports write on their probe-type line, and the
// instrument code of each. Where the instrument table has two fall rates for
// one probe, the newer one is taken, as the converter's own Deep Blue (52)
// and T-7 (42) do.
#pragma once

#include <optional>
#include <string_view>

namespace xbt {

// The instrument code of a probe name, compared whole and ignoring letter
// case after white space is trimmed from both ends: "T-5" and " t5 " give 11.
std::optional<int> ProbeCodeForName(std::string_view name);

// The instrument code named by a probe-type line: the text after its
// "Probe Type             :" label, looked up as ProbeCodeForName does.
std::optional<int> ProbeCodeForLine(std::string_view line);

}  // namespace xbt
