/*
 * Finds out what a file holds and hands its drops, one at a time, to the caller's sink as a
 * SourceCast. ReadFile reads a bounded head, lets DetectFileKind judge it and passes on to a
 * reader for that kind: a record is unpacked from the head itself, while the other known kinds are
 * read anew by path. Records and exports give a single cast; the netCDF, BUFR and WOD readers call
 * back for each one, counting as they go. How the reading ended comes back in a FileOutcome, and
 * warnings go to the note sink.
 */
#include "formats/any/any_reader.h"

#include <memory>
#include <string_view>
#include <vector>

#include "cast/report_cast.h"
#include "converter/conversion.h"
#include "formats/any/input_file.h"
#include "formats/bufr/bufr_reader.h"
#include "formats/wod/wod_reader.h"

namespace xbt::formats {

namespace {

// The most a detection looks at: enough for the longest record, and one
// byte more to tell that the file goes on.
constexpr std::size_t kHeadBytes = kMaxRecordBytes + 1;

// The count starts at 0; the readers set or raise it once they hand over casts.
FileOutcome Outcome(FileKind kind, ReadStatus status, std::string reason) {
  return FileOutcome{kind, status, std::move(reason), 0};
}

// What a file of no known kind is refused with.
std::string NoDropReason(const Detection& found) {
  // Tested first, so a compressed file gets this reason whatever else the detection found.
  if (found.compressed) return "holds no drop: gzip-compressed, but not WOD native ASCII";
  if (found.text)
    return "holds no drop: not an MK21 export, an XBT record, or a netCDF, BUFR or WOD file of a "
           "known layout";
  return "holds no drop: not an XBT record (" + found.record.reason +
         "), an MK21 export, or a netCDF, BUFR or WOD file of a known layout";
}

FileOutcome ReadRecord(const std::vector<std::uint8_t>& bytes, const Detection& found,
                       const ReadOptions& options, const SourceSink& take) {
  SourceCast source;
  source.report = std::make_unique<XbtReport>();
  const PackedReport packed{static_cast<std::int32_t>(bytes.size()), bytes.data()};
  if (!source.report->Unpack(packed))
    return Outcome(FileKind::kRecord, ReadStatus::kNoDrop,
                   "not an XBT record: it ends before its last field");
  if (options.castsOfReports) source.cast = CastOfReport(*source.report);
  // Set after the cast is assigned, which would overwrite it. It is filled even when
  // `castsOfReports` is off and the cast is otherwise left as constructed.
  source.cast.format = "record";
  source.kind = FileKind::kRecord;
  source.ownReport = true;
  source.number = 1;
  source.check = found.record;
  source.packed = bytes;
  take(source);
  FileOutcome outcome = Outcome(FileKind::kRecord, ReadStatus::kRead, {});
  outcome.casts = 1;
  return outcome;
}

FileOutcome ReadExport(const std::string& path, FileKind kind, const ReadOptions& options,
                       const SourceSink& take, const NoteSink& notes) {
  SourceCast source;
  source.report = std::make_unique<XbtReport>();
  XbtReport& report = *source.report;
  RunOptions run = options.exports;
  // Reading is forced on in a copy of the caller's options, since detection has already found an
  // export.
  run.readExports = true;
  const ProfileReading reading = ReadProfileReport(path, run, report);
  // Told before the result is tested, so unmapped probe types are heard of even when the export is
  // then refused; the other warnings wait for success.
  for (const std::string& line : reading.unmappedProbeLines)
    notes("warning: probe type maps to no instrument code: " + line);
  if (!reading)
    return Outcome(kind, reading.failure ? ReadStatus::kUnreadable : ReadStatus::kRefused,
                   DescribeReading(reading, path));
  for (const std::string& warning : reading.warnings) notes("warning: " + warning);
  if (options.castsOfReports) source.cast = CastOfReport(report);
  source.cast.format = kind == FileKind::kEdfExport ? "edf" : "prf";
  source.ownReport = true;
  source.kind = kind;
  source.number = 1;
  // The packed form of the export's report is kept as a record's bytes would be, and the check
  // runs on this same copy, so `packed` and `check` describe the same bytes.
  source.packed = report.packedBuffer;
  source.check = CheckRecord(source.packed.data(), source.packed.size());
  source.salinity = reading.salinity;
  source.launchSecond = reading.launchSecond;
  take(source);
  FileOutcome outcome = Outcome(kind, ReadStatus::kRead, {});
  outcome.casts = 1;
  return outcome;
}

// The layouts whose drops this toolkit writes, and MQNC's: their report is
// the drop (every command's output of them as it always was).
bool IsOwnLayout(std::string_view layout) {
  return layout == "cf-ragged" || layout == "ncei-orthogonal" || layout == "mqnc";
}

FileOutcome ReadNetcdf(const std::string& path, const SourceSink& take, const NoteSink& notes) {
  FileOutcome outcome = Outcome(FileKind::kNetcdf, ReadStatus::kRead, {});
  const ReadOutcome read = netcdf::ReadNetcdfCasts(
      path,
      [&](Cast& cast) {
        // Lives only for this one call; `source.netcdf` points at it, so a sink must not keep that
        // pointer.
        netcdf::NetcdfProfile profile;
        SourceCast source;
        netcdf::ProfileOfNetcdfCast(cast, profile, source.reportNotes);
        // Moves the cast out, so its levels are to be read from `source.cast` and no longer from
        // `profile.cast`, not even through `source.netcdf`.
        source.cast = std::move(profile.cast);
        source.kind = FileKind::kNetcdf;
        // Incremented before use, so numbers start at 1 and the last one equals the final count.
        source.number = ++outcome.casts;
        source.ownReport = IsOwnLayout(profile.layout);
        // What the report of a drop of ours could not carry is told, as
        // every command has told it.
        if (source.ownReport) {
          for (const std::string& line : source.reportNotes) notes("warning: " + line);
          // Cleared once told, so the sink does not get them a second time; for the other layouts
          // the notes stay in `source` untold.
          source.reportNotes.clear();
        }
        source.launchSecond = profile.launchSecond;
        source.report = std::move(profile.report);
        source.netcdf = &profile;
        return take(source);
      },
      notes);
  if (!read) return Outcome(FileKind::kNetcdf, ReadStatus::kUnreadable, read.reason);
  // A file that reads without error but holds nothing is refused, not reported as read.
  if (outcome.casts == 0) {
    outcome.status = ReadStatus::kRefused;
    outcome.reason = "no drops in the file";
  }
  return outcome;
}

// The casts a reader of another source hands over, each alone (no report).
FileOutcome ReadCasts(FileKind kind,
                      const std::function<ReadOutcome(const CastSink&, const NoteSink&)>& readCasts,
                      const SourceSink& take, const NoteSink& notes) {
  // `readCasts` comes with the file's path already bound in by ReadFile, so BUFR and WOD share
  // this counting and outcome.
  FileOutcome outcome = Outcome(kind, ReadStatus::kRead, {});
  const ReadOutcome read = readCasts(
      [&](Cast& cast) {
        SourceCast source;
        source.cast = std::move(cast);
        source.kind = kind;
        source.number = ++outcome.casts;
        return take(source);
      },
      notes);
  // The status is changed in place, so `casts` still tells how many were handed over before the
  // failure.
  if (!read) {
    outcome.status = ReadStatus::kUnreadable;
    outcome.reason = read.reason;
  } else if (outcome.casts == 0) {
    outcome.status = ReadStatus::kRefused;
    outcome.reason = "no casts in the file";
  }
  return outcome;
}

}  // namespace

FileOutcome ReadFile(const std::string& path, const ReadOptions& options, const SourceSink& take,
                     const NoteSink& givenNotes) {
  // Neither sink may be empty: a caller that gives none hears nothing.
  const NoteSink notes = givenNotes ? givenNotes : [](const std::string&) {};
  // Calling an empty std::function would throw std::bad_function_call, so this ends before the
  // file is opened.
  if (!take) return Outcome(FileKind::kUnknown, ReadStatus::kUnreadable, "no sink for the casts");
  std::vector<std::uint8_t> head;
  std::string reason;
  if (!ReadInputFile(path, kHeadBytes, head, reason))
    return Outcome(FileKind::kUnknown, ReadStatus::kUnreadable, reason);
  // The spare byte decides this: a file of exactly kMaxRecordBytes still counts as whole, one byte
  // more does not.
  const bool whole = head.size() < kHeadBytes;
  const Detection found = DetectFileKind(head, whole);
  // Standard input is read once, as a record.
  if (path == "-" && found.kind != FileKind::kRecord && found.kind != FileKind::kEmpty)
    return Outcome(found.kind, ReadStatus::kNoDrop, "not an XBT record: " + found.record.reason);
  switch (found.kind) {
    case FileKind::kEmpty:
      // An empty file whose name points to another kind holds no drop; otherwise, standard input
      // included, it is refused with the record check's reason.
      if (path != "-" && NamedAsAnotherKind(path))
        return Outcome(found.kind, ReadStatus::kNoDrop, "empty: holds no drop");
      return Outcome(found.kind, ReadStatus::kRefused, found.record.reason);
    case FileKind::kRecord:
      // The head already holds the bytes, so nothing is read twice; this is what lets a record
      // come from standard input.
      return ReadRecord(head, found, options, take);
    case FileKind::kEdfExport:
    case FileKind::kPrfExport:
      return ReadExport(path, found.kind, options, take, notes);
    case FileKind::kNetcdf:
      return ReadNetcdf(path, take, notes);
    case FileKind::kBufr:
      return ReadCasts(
          found.kind,
          [&](const CastSink& casts, const NoteSink& said) {
            return bufr::ReadBufrFile(path, casts, said);
          },
          take, notes);
    case FileKind::kWodAscii:
      return ReadCasts(
          found.kind,
          [&](const CastSink& casts, const NoteSink& said) {
            return wod::ReadWodFile(path, casts, said);
          },
          take, notes);
    case FileKind::kUnknown:
      break;
  }
  // Reached only for an unknown kind, as the other cases return from within the switch.
  return Outcome(found.kind, ReadStatus::kNoDrop, NoDropReason(found));
}

}  // namespace xbt::formats
