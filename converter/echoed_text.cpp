/*
 * Renders input bytes as bounded, printable ASCII, escaping byte by byte.
 */
#include "converter/echoed_text.h"

#include <cstdio>

namespace xbt {

std::string EchoedText(std::string_view text) {
  std::string echoed;
  const std::string_view shown = text.substr(0, kLongestEcho);
  for (const char byte : shown) {
    const auto c = static_cast<unsigned char>(byte);
    // A backslash becomes \x5C, so \x in the result always starts an escape.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      echoed += byte;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      echoed += escaped;
    }
  }
  // Exactly 40 bytes get no suffix; 41 add "... (41 bytes)".
  if (shown.size() < text.size()) echoed += "... (" + std::to_string(text.size()) + " bytes)";
  return echoed;
}

}  // namespace xbt
