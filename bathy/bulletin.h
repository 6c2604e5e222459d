// Cutting a GTS bulletin into its BATHY messages.
//
// A bulletin as received carries, around and between its messages, lines
// that are not part of any message: the start and end of transmission bytes
// (SOH 0x01, ETX 0x03), a channel sequence number ("001"), the abbreviated
// heading ("SOVX01 KWBC 151200", with an optional "RRA"/"CCA"/"AAB"), the
// telex frame "ZCZC ..." / "NNNN". Lines end in LF, CR LF or CR CR LF. Each
// message runs from its first group to the "=" that ends it; it opens with
// JJVV, or with JJYY or JJXX in the older editions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xbt {

struct BulletinMessage {
  // The message's text from its first group to its "=" (included), its lines
  // joined by LF, blank lines within it kept; without "=" when the message
  // was cut off.
  std::string text;
  // The line of the bulletin on which the message starts, from 1.
  int line = 0;
};

// The messages of `bulletin`, in order. A message ends at its "=", at a
// heading or frame line, at a line that starts another message (JJVV, JJYY,
// JJXX), at a start or end of transmission byte, or at the end of the
// bulletin; text that is only heading, frame, blank or control bytes gives
// no message. Any bytes are accepted.
std::vector<BulletinMessage> SplitBulletin(std::string_view bulletin);
// The same, with `examined` set to the bytes the splitting looked at: a
// bounded number of times the bulletin's size, however its lines run.
std::vector<BulletinMessage> SplitBulletin(std::string_view bulletin, std::size_t& examined);

}  // namespace xbt
