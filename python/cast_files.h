// Reading any file the toolkit reads into casts, as the Python module's
// xbt.read does it, without the interpreter: the reader of any file
// (formats/any) tells the kind from the bytes and hands each cast over with
// what its source tells beyond it. Kept free of Python so that the benchmark
// of the module can time the reading alone.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cast/cast.h"
#include "converter/run_options.h"
#include "reports/xbt_report.h"

namespace xbt::python {

// A cast as Python holds it. The levels never change once the object exists
// (every function that changes a cast returns a new one), so the arrays that
// view its columns stay valid as long as they keep the object alive.
struct CastObject {
  Cast cast;
  // The report the reader gave the drop: a record's or an export's own, or
  // the one the netCDF reader makes of a drop; null for a cast of BUFR or
  // WOD, and for one made or changed in Python. It is shared and never
  // changed: a writer that changes a report (quality control cutting the
  // samples) makes one of its own.
  std::shared_ptr<XbtReport> report;
  // The report is the drop itself (a record, an export, a drop of the
  // netCDF layouts this toolkit writes or MQNC's), which the writers of our
  // own forms start from, so that their output is the command line's byte
  // for byte; false when the cast is the drop.
  bool ownReport = false;
  // What `report` could not carry of the cast, one line each.
  std::vector<std::string> reportNotes;
  // The packed record of `report` (a record's bytes, or what an export
  // packs to); empty when there is none.
  std::vector<std::uint8_t> record;
  // The salinity an export's header states, the default of sound speeds.
  std::optional<double> statedSalinity;
  // The drop's name in messages: the file ("PATH#N" for the N-th cast of a
  // file that may hold several).
  std::string source;
  std::string path;         // the file it was read from
  std::size_t number = 0;   // its place in the file, from 1
  bool several = false;     // the file's kind may hold several casts
};

// Why a file gave no cast: the system's error number when it could not be
// read, else the reader's reason in the command line's words.
struct Refusal {
  int error = 0;
  std::string reason;
};

// What reading one file gave.
struct Reading {
  std::vector<CastObject> casts;
  std::vector<std::string> notes;  // one line each, naming the file, for Python's warnings
  std::optional<Refusal> refusal;
};

// Every cast of `path`; exports are read with `options`.
Reading ReadCastFile(const std::string& path, const RunOptions& options);

// Held around every call into the netCDF library, which is not safe to
// call from two threads at once: Python threads read and write files with
// the interpreter's lock released. Take it only without the interpreter's
// lock held, so that the two never wait on each other.
std::mutex& NetcdfLock();

// What a file holds by its first bytes: "record", "edf", "prf", "netcdf",
// "bufr", "wod-ascii", "empty" or "unknown" (also for a file that cannot be
// read).
std::string KindOfFile(const std::string& path);

}  // namespace xbt::python
