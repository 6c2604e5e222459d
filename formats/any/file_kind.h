// What a file holds, told from its bytes: one of our packed records, an MK21
// export (the EDF layouts or the OVRA .prf layout), a netCDF file, BUFR
// messages, WOD native ASCII (plain or gzip-compressed), or none of them.
// A name's ending is a hint only, never the answer: a file named .edf that
// holds no export is no export.
//
// The bytes are looked at in this order, each kind by what marks it:
//   record      the whole file passes the record check
//   netCDF      "CDF" 1, 2 or 5 (classic, 64-bit offset, 64-bit data), or
//               the HDF5 signature 89 "HDF" 0D 0A 1A 0A (netCDF-4)
//   gzip        1F 8B: WOD ASCII when what it holds starts as below
//   BUFR        the start of a message of edition 2 to 4 within the first
//               512 bytes, as the BUFR reader tells it (formats/bufr/
//               bufr_reader.h: GTS headings and other bytes may come first)
//   EDF         the first line of an MK21 export (converter/edf_reader.h)
//   .prf        a line that starts with the banner "// OVRA MK21 Data File",
//               the data marker "// Data" or a launch label
//               ("Launch Date            :")
//   WOD ASCII   a cast's primary header as the WOD reader tells it
//               (formats/wod/wod_reader.h: the version character A, B, C or
//               Q, the sized byte count and unique cast number, a country)
//   damaged     last, bytes that fail the record check by their unique tag
//   record      alone: a record whose tag does not match, read with a
//               warning
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "../../codec/record_check.h"

namespace xbt::formats {

enum class FileKind : std::uint8_t {
  kEmpty,      // no bytes at all
  kRecord,     // one of our packed records
  kEdfExport,  // an MK21 export data file
  kPrfExport,  // the OVRA MK21 .prf layout
  kNetcdf,     // a netCDF file, of any layout
  kBufr,       // BUFR messages
  kWodAscii,   // WOD native ASCII casts
  kUnknown,    // none of these
};

// "empty", "record", "edf", "prf", "netcdf", "bufr", "wod-ascii", "unknown".
const char* FileKindName(FileKind kind);

// Whether the kind may hold several casts, each then named FILE#N.
bool HoldsSeveralCasts(FileKind kind);

struct Detection {
  FileKind kind = FileKind::kUnknown;
  bool compressed = false;  // gzip-compressed (WOD ASCII)
  // The record check of the bytes: sound, or damaged (`tagChecked` and not
  // sound) for a record; for another kind, why the bytes are no record.
  RecordCheck record;
  // For kUnknown: the bytes read as text (a foreign text format) rather than
  // as binary bytes.
  bool text = false;
};

// The kind of the file whose first bytes are `head`: all of its bytes when
// `whole`, else the first of more (a record is then too long to be one).
// Any bytes are taken.
Detection DetectFileKind(std::span<const std::uint8_t> head, bool whole);

// True for a name ending in ".prf" or ".edf" (any letter case), ".nc",
// ".bufr", ".dat" or ".gz": the name of a file of another kind than a
// record. An empty file so named holds no drop; an empty file of any other
// name is the empty record the converter writes for an incomplete drop.
bool NamedAsAnotherKind(std::string_view name);

}  // namespace xbt::formats
