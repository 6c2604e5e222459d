// One cast (or record) as a WMO BUFR edition 4 message of template 3 15 004
// (XBT temperature profile), encoded with wreport (decoders such as ecCodes
// read it back: the reader of this folder is built on ecCodes).
//
// Layout of the message:
//   section 1   originating centre and sub-centre as given (by default 65535,
//               the missing value of the centre table: no centre is claimed),
//               data category 31 (oceanographic), international
//               sub-category 3, master tables version 24, typical date and
//               time the observation's
//   identification  call sign (0 01 011), the unique tag as 8 upper-case hex
//               digits or else the cast's id (0 01 079), IMO number (0 01 103;
//               0, no number, is missing), ship name (0 01 019), SOOP line
//               (0 01 080), ship's speed and heading (0 01 013, 0 01 012)
//   date, time, position  0 04 001..0 04 005, 0 05 001, 0 06 001
//   observations    wind instrument, speed and direction, air temperature,
//               current method, direction and speed, total water depth
//   instrument  launcher type (0 22 178), probe type (0 22 067, the fall-rate
//               code table), recorder type (0 22 068), the probe's serial
//               number (the second 0 02 171), indicator for digitization
//               (0 02 032: the cast's, else 0 for samples and levels and 1 for
//               inflection points)
//   profile     one level per level of the cast (none when no level has a
//               depth): depth (0 07 063, centimetres) and temperature (0 22
//               043, hundredths of a kelvin), the replicated ranks #2 to #n+1
//               of depthBelowWaterSurface / oceanographicWaterTemperature
//               (rank #1 is the sea-surface part 3 02 090); each level's flag
//               of its depth (0 33 050 qualified by 0 08 080 = 13) and of its
//               temperature (qualified by 11), from the options or the cast's
//               GTSPP flag columns
//   profile flag  the template's one 0 33 050 outside the levels, after the
//               total water depth: the flag of the whole profile, qualified
//               by 0 08 080 = 1 (total water temperature profile)
//   the rest    the coded values of formats/bufr/bufr_keys.h, as read
// Elements the cast lacks stay missing; so does any value of the cast's
// fields outside what its BUFR element can carry (WhatBufrCannotHold names
// them). A coded value beyond its element fails the message. Texts are
// padded with spaces, section 3 to an even length; numbers are rounded as
// v / 10^-scale to the nearest, halves away from zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../cast/cast.h"
#include "../../cast/report_cast.h"
#include "../../reports/xbt_report.h"

namespace xbt::bufr {

// The missing value of the originating-centre table: the default, which
// claims no centre.
inline constexpr long kNoCentre = 65535;

struct BufrOptions {
  long centre = kNoCentre;
  long subCentre = 0;
  // The 0 33 050 (GTSPP) flag of each level's temperature, one per profile
  // entry; empty takes the cast's GTSPP temperature flags, and without
  // them leaves every flag and its qualifier missing.
  std::vector<int> temperatureFlags;
  // The 0 33 050 flag of the whole temperature profile, qualified by 0 08
  // 080 = 1 (0, unqualified, when no quality control was run); -1 takes the
  // cast's profile flag when it is a GTSPP one, else leaves it missing.
  int profileFlag = -1;
};

// What 3 15 004 needs that the cast lacks (a position, the launch date and
// time, levels with a depth) and each value of the cast its elements cannot
// carry, one line each; empty when the message holds the whole cast.
std::vector<std::string> WhatBufrCannotHold(const Cast& cast);

// Encodes casts or records one after another into one reused bulletin:
// the tables' entries of the template are looked up once, and a message
// costs its values and their bits, whatever its number of levels. Each
// message is byte for byte the one an encoder of its own gives.
class BufrEncoder {
 public:
  BufrEncoder();
  ~BufrEncoder();
  BufrEncoder(const BufrEncoder&) = delete;
  BufrEncoder& operator=(const BufrEncoder&) = delete;

  // Encodes the cast as one message. False, with the reason in words, when
  // a value is beyond what its element carries or more levels than a
  // message's replication factor counts (65,535).
  bool Encode(const Cast& cast, const BufrOptions& options, std::vector<std::uint8_t>& message,
              std::string& reason);
  // The same for a report and its profile (ReadRecordProfile): its cast
  // (CastOfReport) with the profile's levels. A profile without known
  // depths gives a message with no levels.
  bool Encode(const XbtReport& report, const RecordProfile& profile, const BufrOptions& options,
              std::vector<std::uint8_t>& message, std::string& reason);

 private:
  struct Writer;
  std::unique_ptr<Writer> writer_;  // made at the first message
};

// Encodes one cast or record as BufrEncoder::Encode does, with a template of
// its own.
bool EncodeBufrMessage(const Cast& cast, const BufrOptions& options,
                       std::vector<std::uint8_t>& message, std::string& reason);
bool EncodeBufrMessage(const XbtReport& report, const RecordProfile& profile,
                       const BufrOptions& options, std::vector<std::uint8_t>& message,
                       std::string& reason);

}  // namespace xbt::bufr
