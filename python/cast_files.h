// Reading any file the toolkit reads into casts, as the Python module's
// xbt.read does it, without the interpreter: netCDF files of the layouts the
// readers know, MK21 exports (EDF by name or content, and the .prf layout by
// its name) read as `xbt convert` reads them, and our own records. Kept free
// of Python so that the benchmark of the module can time the reading alone.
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
  // The record or export the cast was read from: writers of our own forms
  // (BATHY, BUFR, netCDF) start from it, so their output is the command
  // line's byte for byte. Null for a cast made or changed in Python. It is
  // shared and never changed: a writer that changes a report (quality
  // control cutting the samples) unpacks `record` into one of its own.
  std::shared_ptr<XbtReport> report;
  // The packed record of `report` (the file's bytes, or what an export
  // packs to); empty when it packs to none.
  std::vector<std::uint8_t> record;
  // The salinity an export's header states, the default of sound speeds.
  std::optional<double> statedSalinity;
  // The file the cast was read from ("PATH#N" for the N-th of several).
  std::string source;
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
  std::vector<std::string> notes;  // one line each, for Python's warnings
  std::optional<Refusal> refusal;
};

// Every cast of `path`; exports are read with `options`.
Reading ReadCastFile(const std::string& path, const RunOptions& options);

// Held around every call into the netCDF library, which is not safe to
// call from two threads at once: Python threads read and write files with
// the interpreter's lock released. Take it only without the interpreter's
// lock held, so that the two never wait on each other.
std::mutex& NetcdfLock();

// What a file is by its name and first bytes: "netcdf", "export", "record",
// or "" for none of them.
std::string KindOfFile(const std::string& path);

}  // namespace xbt::python
