// Reading WMO BUFR messages of template 3 15 004 (XBT temperature profile)
// into casts, through ecCodes, one message at a time: memory holds the
// message being read, never the file.
//
// A file is any run of messages, each found by its "BUFR" and the length its
// section 0 gives, and checked to end in "7777". The bytes before a message
// may carry a GTS abbreviated heading (TTAAii CCCC YYGGgg [BBB]), kept as the
// coded value "gtsHeading", and its envelope (start and end of message,
// sequence numbers, line ends); anything else there is named. Before ecCodes
// sees a message, its sections must add up to its length, its descriptors be
// 3 15 004 alone and its master tables version one ecCodes has tables for
// (on damaged descriptors or tables it lacks, ecCodes can take gigabytes or
// stop the process). A message of another template, or one that fails these
// checks or that ecCodes cannot unpack, is skipped with a note naming it.
// While the reader works, ecCodes' own log lines are dropped: each failure is
// one of its notes instead.
//
// What each element becomes:
//   uniqueIdentifierForProfile   uniqueTag when it is 8 upper-case hex digits
//                                (as this toolkit writes its records' tags),
//                                else id
//   ship, line, motion           callSign, shipName, imoNumber, line,
//                                shipSpeed, shipHeading
//   date, time, position         time (to the minute), latitude, longitude
//   observations                 windInstrument, windSpeed, windDirection,
//                                airTemperature, currentMethod,
//                                currentDirection, currentSpeed, waterDepth
//   instrument                   launcherType, probeCode (with the fall-rate
//                                table's name, coefficients and equation),
//                                recorderCode, probeSerial (the second serial
//                                number, else the first, when it is digits),
//                                softwareVersion (when it is digits),
//                                digitization
//   levels                       depth (m, to the centimetre) and
//                                temperature (degrees C, to the hundredth)
//                                of ranks #2 to #N+1 of the profile's keys
//                                (ecCodes gives the sea-surface part's rank
//                                #1 first: N + 1 values), each level's GTSPP
//                                flags of depth and temperature (source
//                                file), and the profile's flag (profileFlag)
//   the rest                     coded values (formats/bufr/bufr_keys.h), and
//                                "bufrHeaderCentre", "bufrHeaderSubCentre"
// A message of several subsets gives a cast per subset (uncompressed; a
// compressed one of several subsets is skipped with a note).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../cast/cast_reader.h"

namespace xbt::bufr {

// Every 3 15 004 profile of a file, or of bytes in memory, as casts (format
// "bufr"). Notes name the message by its number in the file and the subset
// when there are several ("message 3: longitude 481.119 is out of range").
// Not ok when the input cannot be read, holds no BUFR message, or none of
// its messages is an XBT profile.
ReadOutcome ReadBufrFile(const std::string& path, const CastSink& casts, const NoteSink& notes);
ReadOutcome ReadBufrBytes(std::string_view bytes, const CastSink& casts, const NoteSink& notes);

// The casts of one message (one per subset), what the reader says of it in
// `notes`, without the message's name. False, with the reason, when ecCodes
// cannot unpack it or it is of another template.
bool CastsOfBufrMessage(const std::uint8_t* message, std::size_t length, std::vector<Cast>& casts,
                        std::vector<std::string>& notes, std::string& reason);

// True when `head`, the first bytes of a file (a few hundred are enough),
// holds the start of a BUFR message of edition 2 to 4 within its first 512
// bytes.
bool LooksLikeBufr(std::string_view head);

}  // namespace xbt::bufr
