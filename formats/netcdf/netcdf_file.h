// One open netCDF file behind the C library: the handle closes the file when
// it goes, and every call gives a result (true, or false with the library's
// reason kept in error()) in place of a status code. The first failure sticks:
// later calls do nothing and return false, so a layout is written as a run of
// calls checked once at the end.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xbt::netcdf {

class NetcdfFile {
 public:
  NetcdfFile() = default;
  ~NetcdfFile();
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  // Creates `path` as netCDF-4 (HDF5), replacing nothing: an existing file
  // is an error.
  bool Create(const std::string& path);
  // Opens `path` for reading, any format the library reads.
  bool Open(const std::string& path);
  // Ends define mode, flushes and closes; false when the data did not reach
  // the file.
  bool Close();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int id() const { return id_; }

  // ---- writing ------------------------------------------------------------
  int DefineDimension(const char* name, std::size_t length);  // NC_UNLIMITED grows
  // A variable over the dimensions `dims`; chunked by `chunk` when given
  // (one length per dimension) with a cache of two chunks, deflated at
  // `deflate` (0 none).
  int DefineVariable(const char* name, nc_type type, const std::vector<int>& dims,
                     const std::vector<std::size_t>& chunk = {}, int deflate = 0);
  bool Text(int var, const char* name, const std::string& value);  // NC_GLOBAL for global
  bool Attribute(int var, const char* name, nc_type type, const std::vector<double>& values);
  // _FillValue of the variable's own type.
  bool Fill(int var, nc_type type, double value);
  bool EndDefine();
  bool Redefine();
  // Writes the block at `start` of `count` values from `data` (the variable's
  // type or any the library converts).
  bool Put(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, const double* data);
  bool Put(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, const float* data);
  bool Put(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, const int* data);
  bool Put(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, const signed char* data);
  bool Put(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, const char* data);

  // ---- reading ------------------------------------------------------------
  // -1 when absent (not an error).
  int FindVariable(const char* name) const;
  int FindDimension(const char* name) const;
  std::size_t DimensionLength(int dim);
  // The variable's dimension ids; empty on failure.
  std::vector<int> Dimensions(int var);
  nc_type Type(int var);
  // A text attribute; empty when absent.
  std::string TextAttribute(int var, const char* name) const;
  // A numeric attribute's first value; `fallback` when absent.
  double NumberAttribute(int var, const char* name, double fallback) const;
  bool Get(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, double* data);
  bool Get(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, char* data);
  // The library's format code (NC_FORMAT_CLASSIC, NC_FORMAT_NETCDF4, ...).
  int Format();

  // Records `status` (a netCDF status code) against `what`; true for NC_NOERR.
  bool Check(int status, const std::string& what);

 private:
  int id_ = -1;
  std::string error_;
};

}  // namespace xbt::netcdf
