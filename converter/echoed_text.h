// Text of an input echoed in a diagnostic: readable whatever the bytes are,
// and short whatever their length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xbt {

// The most characters of an input a diagnostic echoes.
inline constexpr std::size_t kLongestEcho = 40;

// `text` as a diagnostic shows it: printable ASCII as it is, every other byte
// (a control character, Latin-1 or UTF-8 bytes) as \xNN, and after
// kLongestEcho bytes "..." with the whole length ("... (20971520 bytes)").
std::string EchoedText(std::string_view text);

}  // namespace xbt
