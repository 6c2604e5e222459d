// One open netCDF file behind the C library: the handle closes the file when
// it goes, and every call gives a result (true, or false with the library's
// reason kept in error()) in place of a status code. The first failure sticks:
// later calls do nothing and return false, so a layout is written as a run of
// calls checked once at the end. Where the library's failure comes from the
// system (a full disk, a file too large, a read-only file system), the
// reason is the system's ("No space left on device"), not the library's.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xbt::netcdf {

// The longest text attribute read, and the most values of a numeric
// attribute: a file that holds more has its attribute taken as absent.
inline constexpr std::size_t kMaxAttributeLength = std::size_t{1} << 20;

// What a variable is: its type, its dimensions and their lengths.
struct VariableShape {
  nc_type type = NC_NAT;
  std::vector<int> dims;
  std::vector<std::size_t> lengths;

  std::size_t rank() const { return dims.size(); }
};

// Numbers the library converts to double: the integer and floating types,
// not text, strings or the types a file defines.
bool IsNumericType(nc_type type);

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
  // Opens the `size` bytes at `bytes` for reading, as a file of them would
  // open; the bytes must stay while the file is open.
  bool OpenMemory(const void* bytes, std::size_t size);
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
  // Strings of an NC_STRING variable.
  bool Put(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, const std::vector<std::string>& strings);

  // ---- reading ------------------------------------------------------------
  // -1 when absent (not an error).
  int FindVariable(const char* name) const;
  int FindDimension(const char* name) const;
  std::size_t DimensionLength(int dim);
  // The variable's type and dimensions; false when the library cannot say.
  bool Shape(int var, VariableShape& shape) const;
  // The variable's dimension ids; empty on failure.
  std::vector<int> Dimensions(int var);
  nc_type Type(int var);
  // The name of a variable; empty when it has none.
  std::string VariableName(int var) const;
  int VariableCount() const;
  // A text attribute (NC_CHAR, or the first of NC_STRING); empty when absent
  // or longer than kMaxAttributeLength.
  std::string TextAttribute(int var, const char* name) const;
  // Whether the attribute is there, of any type.
  bool HasAttribute(int var, const char* name) const;
  // A numeric attribute's values; empty when absent, text, or too many.
  std::vector<double> NumberAttributes(int var, const char* name) const;
  // A numeric attribute's first value; `fallback` when absent.
  double NumberAttribute(int var, const char* name, double fallback) const;
  bool Get(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, double* data);
  bool Get(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, char* data);
  // Strings of an NC_STRING variable, each cut to `longest` characters.
  bool Get(int var, const std::vector<std::size_t>& start,
           const std::vector<std::size_t>& count, std::vector<std::string>& strings,
           std::size_t longest);
  // The library's format code (NC_FORMAT_CLASSIC, NC_FORMAT_NETCDF4, ...).
  int Format();

  // Records `status` (a netCDF status code) against `what`; true for NC_NOERR.
  bool Check(int status, const std::string& what);

 private:
  int id_ = -1;
  bool writing_ = false;
  std::string error_;
};

// True once a file being written could not be closed (its data could not
// all be written): the HDF5 library then keeps the file open, and its own
// clean-up when the program exits would crash on it. A program that sees
// this flushes its output and ends with _Exit, past that clean-up.
bool HoldsUnclosedFile();

}  // namespace xbt::netcdf
