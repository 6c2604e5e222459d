// Reading any file of XBT data into casts: the kind is told from the bytes
// (file_kind.h), and the file is read by the reader of that kind. Every cast
// goes to a sink as it is read, so memory stays bounded by the largest cast;
// what a reader says about the file goes to a note sink, one line each,
// naming the place and never the file ("message 3: longitude 481.119 is out
// of range"), for the caller to prefix with the file's name.
//
// A cast of one of our own records, of an MK21 export or of a drop of the
// netCDF layouts this toolkit writes (and MQNC's) comes with its report, so
// that what needs a report (a BATHY message, a record) takes that report
// itself; a netCDF drop of another layout comes with the report the netCDF
// reader makes of it, a cast of BUFR or WOD alone, and ReportOfCast
// (cast/report_cast.h) makes a report of it where one is needed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../../cast/cast.h"
#include "../../cast/cast_reader.h"
#include "../../codec/record_check.h"
#include "../../converter/run_options.h"
#include "../../reports/xbt_report.h"
#include "../netcdf/netcdf_reader.h"
#include "file_kind.h"

namespace xbt::formats {

struct ReadOptions {
  // How MK21 exports are read: the ship's identity, the default probe, the
  // year format and date order, the position of an export that gives none.
  RunOptions exports;
  // False: a record or an export hands over its report with a cast that
  // holds only its format, for a caller that takes such drops by their
  // reports alone; CastOfReport makes the cast when it is wanted.
  bool castsOfReports = true;
};

// One cast as it was read, with what its source tells beyond the cast.
struct SourceCast {
  Cast cast;
  FileKind kind = FileKind::kUnknown;
  std::size_t number = 0;  // its place in the file, from 1
  // The report of the drop, which the sink may take: the record's or the
  // export's own (the cast is made of it), or the one the netCDF reader gives
  // a drop; null for a cast of BUFR or WOD.
  std::unique_ptr<XbtReport> report;
  // What a report the reader made of the cast could not carry, one line
  // each (a netCDF drop of another layout than ours).
  std::vector<std::string> reportNotes;
  // The report is the drop itself, as every command of this toolkit has
  // always taken it: a record, an export, a drop of the netCDF layouts this
  // toolkit writes or of MQNC. False: the cast is the drop, and a report of
  // it serves only what needs one.
  bool ownReport = false;
  // A record: its bytes and their check (sound, or damaged: its tag alone
  // wrong). An export: the record its report packs to (empty without a call
  // sign, position or date) and that record's check.
  RecordCheck check;
  std::vector<std::uint8_t> packed;
  std::optional<double> salinity;  // the salinity an EDF export's header states
  // The second of the launch time, when an export or a netCDF drop gives one
  // (its report holds minutes only).
  std::optional<int> launchSecond;
  // The drop as the netCDF reader gives it: the levels, flags and history of
  // the file beside its report (whose cast and report are the two above).
  const netcdf::NetcdfProfile* netcdf = nullptr;
};

// Takes one cast; false stops the reading (the outcome stays read).
using SourceSink = std::function<bool(SourceCast&)>;

enum class ReadStatus {
  kRead,        // the file was read; its casts went to the sink
  kUnreadable,  // it cannot be opened or read, or it is cut short
  kNoDrop,      // it is of no known kind or layout: it holds no drop
  kRefused,     // it holds a drop no cast is made of (an empty record, an
                // export of another probe, a file of no drops)
};

struct FileOutcome {
  FileKind kind = FileKind::kUnknown;
  ReadStatus status = ReadStatus::kRead;
  std::string reason;  // why, in words, when not read
  std::size_t casts = 0;

  explicit operator bool() const { return status == ReadStatus::kRead; }
};

// Reads `path` ("-": standard input, which is read once, as a record) and
// hands each cast to `take`, each diagnostic to `notes`. Never throws; any
// bytes give an outcome.
FileOutcome ReadFile(const std::string& path, const ReadOptions& options, const SourceSink& take,
                     const NoteSink& notes);

}  // namespace xbt::formats
