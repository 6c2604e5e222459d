/*
 * Wraps one netCDF file handle of the C library and remembers the first error met on it. Failures
 * pass through Check, which stores the message; definitions, writes and data reads test ok() first
 * and do nothing after an error, so a caller can issue a series of them and look once at the end.
 * Lookups such as FindVariable, Shape and TextAttribute instead answer an absent item with -1,
 * false or an empty value and leave the error alone. A writer goes from Create through definitions
 * and EndDefine to Put and Close, a reader from Open or OpenMemory to Get.
 */
#include "formats/netcdf/netcdf_file.h"

#include <netcdf_mem.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace xbt::netcdf {

namespace {

// Shared by all NetcdfFile objects of the process. It is set when closing a written file fails,
// and nothing sets it back.
std::atomic<bool> unclosedFile{false};

// The system's reason behind a failed write or create, when the system gave
// one: the library says "HDF error" or "Permission denied" for a full disk.
const char* SystemReason(int savedErrno) {
  switch (savedErrno) {
    case ENOSPC:
    case EFBIG:
    case EROFS:
    case EDQUOT:
    case EIO:
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
    case EEXIST:
      return std::strerror(savedErrno);
    default:
      // Any other errno may be unrelated to the failure, so the caller falls back on the library's
      // own message.
      return nullptr;
  }
}

}  // namespace

bool HoldsUnclosedFile() { return unclosedFile.load(); }

bool IsNumericType(nc_type type) {
  switch (type) {
    case NC_BYTE:
    case NC_UBYTE:
    case NC_SHORT:
    case NC_USHORT:
    case NC_INT:
    case NC_UINT:
    case NC_INT64:
    case NC_UINT64:
    case NC_FLOAT:
    case NC_DOUBLE:
      return true;
    // Text, strings, NC_NAT and user-defined types all end here.
    default:
      return false;
  }
}

// The result of closing is lost here, so a writer that must know whether its data reached the file
// has to call Close itself.
NetcdfFile::~NetcdfFile() { Close(); }

bool NetcdfFile::Check(int status, const std::string& what) {
  // Copied before anything else runs, since later calls, even those that build the message, may
  // change errno.
  const int savedErrno = errno;
  if (status == NC_NOERR) return true;
  // Only the first failure is kept, because those after it are often just its consequences.
  if (error_.empty()) {
    const char* system = writing_ ? SystemReason(savedErrno) : nullptr;
    error_ = what + ": " + (system != nullptr ? system : nc_strerror(status));
  }
  return false;
}

bool NetcdfFile::Create(const std::string& path) {
  // A successful call does not reset errno, so an old ENOSPC from elsewhere would otherwise be
  // given as the reason. The methods that write clear it for the same cause.
  errno = 0;
  writing_ = true;
  // NC_NOCLOBBER makes this fail on a path that exists, so no file is ever overwritten.
  return Check(nc_create(path.c_str(), NC_NETCDF4 | NC_NOCLOBBER, &id_), "cannot create");
}

bool NetcdfFile::Open(const std::string& path) {
  // The handle goes to a local first, so id_ changes only when the open succeeded and Close never
  // sees a handle from a failed one.
  int id = -1;
  if (!Check(nc_open(path.c_str(), NC_NOWRITE, &id), "not a netCDF file")) return false;
  id_ = id;
  return true;
}

bool NetcdfFile::OpenMemory(const void* bytes, std::size_t size) {
  int id = -1;
  // The library takes a non-const pointer but, opened for reading, never
  // writes through it.
  if (!Check(nc_open_mem("memory", NC_NOWRITE, size, const_cast<void*>(bytes), &id),
             "not a netCDF file"))
    return false;
  id_ = id;
  return true;
}

bool NetcdfFile::Close() {
  // A second call finds no handle and just repeats the state, which lets the destructor follow an
  // explicit Close.
  if (id_ < 0) return ok();
  errno = 0;
  const int status = nc_close(id_);
  // Cleared even if the close failed, so the same handle is never closed twice.
  id_ = -1;
  if (status != NC_NOERR && writing_) unclosedFile = true;
  // An earlier error makes the result false although the file itself closed without trouble.
  return Check(status, "cannot close") && ok();
}

int NetcdfFile::DefineDimension(const char* name, std::size_t length) {
  int dim = -1;
  // When an error is already held nothing is defined and the result is -1.
  if (ok()) Check(nc_def_dim(id_, name, length, &dim), std::string("dimension ") + name);
  return dim;
}

int NetcdfFile::DefineVariable(const char* name, nc_type type, const std::vector<int>& dims,
                               const std::vector<std::size_t>& chunk, int deflate) {
  int var = -1;
  if (!ok()) return var;
  const std::string what = std::string("variable ") + name;
  if (!Check(nc_def_var(id_, name, type, static_cast<int>(dims.size()), dims.data(), &var), what))
    return -1;
  if (!chunk.empty()) {
    Check(nc_def_var_chunking(id_, var, NC_CHUNKED, chunk.data()), what);
    // Chunks are written once, in order: a cache of two of them holds what
    // is being filled, where the library's default would keep megabytes of
    // written chunks per variable.
    std::size_t bytes = 0;
    // For NC_FLOAT and a chunk of {1, 1024} this comes to 4 * 1 * 1024 = 4096 bytes, so the cache
    // below gets 8192 bytes in 2 slots. The 1.0 lets chunks that are fully written be evicted
    // first.
    nc_inq_type(id_, type, nullptr, &bytes);
    for (std::size_t length : chunk) bytes *= length;
    Check(nc_set_var_chunk_cache(id_, var, 2 * bytes, 2, 1.0f), what);
  }
  // The two ones switch on the shuffle filter and the compression; deflate is the level. A failure
  // here or in the chunking still returns the variable's number, and only ok() shows it.
  if (deflate > 0) Check(nc_def_var_deflate(id_, var, 1, 1, deflate), what);
  return var;
}

bool NetcdfFile::Text(int var, const char* name, const std::string& value) {
  if (!ok()) return false;
  return Check(nc_put_att_text(id_, var, name, value.size(), value.data()),
               std::string("attribute ") + name);
}

bool NetcdfFile::Attribute(int var, const char* name, nc_type type,
                           const std::vector<double>& values) {
  if (!ok()) return false;
  return Check(nc_put_att_double(id_, var, name, type, values.size(), values.data()),
               std::string("attribute ") + name);
}

bool NetcdfFile::Fill(int var, nc_type type, double value) {
  // The library wants the type of _FillValue to be that of the variable, and wants it set before
  // any data are written.
  return Attribute(var, "_FillValue", type, {value});
}

bool NetcdfFile::EndDefine() {
  errno = 0;
  return ok() && Check(nc_enddef(id_), "end of definitions");
}
bool NetcdfFile::Redefine() { return ok() && Check(nc_redef(id_), "definitions"); }

bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const double* data) {
  // Here and in the overloads below, start and count need one number per dimension of the
  // variable, and data must hold as many values as the product of count. The library converts
  // numbers to the variable's own type and reports those out of its range as an error.
  errno = 0;
  return ok() && Check(nc_put_vara_double(id_, var, start.data(), count.data(), data), "write");
}
bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const float* data) {
  errno = 0;
  return ok() && Check(nc_put_vara_float(id_, var, start.data(), count.data(), data), "write");
}
bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const int* data) {
  errno = 0;
  return ok() && Check(nc_put_vara_int(id_, var, start.data(), count.data(), data), "write");
}
bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const signed char* data) {
  errno = 0;
  return ok() && Check(nc_put_vara_schar(id_, var, start.data(), count.data(), data), "write");
}
bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const char* data) {
  errno = 0;
  return ok() && Check(nc_put_vara_text(id_, var, start.data(), count.data(), data), "write");
}
bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count,
                     const std::vector<std::string>& strings) {
  // The library takes C strings, so these pointers borrow from `strings` for the length of the
  // call, and a text with a zero byte inside is cut there. The number of strings must equal the
  // product of count.
  std::vector<const char*> pointers;
  pointers.reserve(strings.size());
  for (const std::string& text : strings) pointers.push_back(text.c_str());
  errno = 0;
  return ok() && Check(nc_put_vara_string(id_, var, start.data(), count.data(), pointers.data()),
                       "write");
}

int NetcdfFile::FindVariable(const char* name) const {
  int var = -1;
  return nc_inq_varid(id_, name, &var) == NC_NOERR ? var : -1;
}

int NetcdfFile::FindDimension(const char* name) const {
  int dim = -1;
  return nc_inq_dimid(id_, name, &dim) == NC_NOERR ? dim : -1;
}

std::size_t NetcdfFile::DimensionLength(int dim) {
  std::size_t length = 0;
  Check(nc_inq_dimlen(id_, dim, &length), "dimension");
  return length;
}

bool NetcdfFile::Shape(int var, VariableShape& shape) const {
  int rank = 0;
  // The shape is emptied first, but a failure further on can leave it partly filled, so it counts
  // only when the result is true. A scalar succeeds with no dimensions.
  shape = {};
  if (var < 0 || nc_inq_vartype(id_, var, &shape.type) != NC_NOERR ||
      nc_inq_varndims(id_, var, &rank) != NC_NOERR || rank < 0 || rank > NC_MAX_VAR_DIMS)
    return false;
  shape.dims.resize(static_cast<std::size_t>(rank));
  shape.lengths.resize(static_cast<std::size_t>(rank));
  if (rank > 0 && nc_inq_vardimid(id_, var, shape.dims.data()) != NC_NOERR) return false;
  for (std::size_t d = 0; d < shape.dims.size(); ++d)
    if (nc_inq_dimlen(id_, shape.dims[d], &shape.lengths[d]) != NC_NOERR) return false;
  return true;
}

std::vector<int> NetcdfFile::Dimensions(int var) {
  int count = 0;
  // An empty result means a scalar or a failure. Unlike Shape, this records the error, so ok()
  // tells the two apart.
  if (!Check(nc_inq_varndims(id_, var, &count), "variable")) return {};
  std::vector<int> dims(static_cast<std::size_t>(count));
  if (count > 0 && !Check(nc_inq_vardimid(id_, var, dims.data()), "variable")) return {};
  return dims;
}

nc_type NetcdfFile::Type(int var) {
  nc_type type = NC_NAT;
  Check(nc_inq_vartype(id_, var, &type), "variable");
  return type;
}

std::string NetcdfFile::VariableName(int var) const {
  char name[NC_MAX_NAME + 1] = {};
  if (nc_inq_varname(id_, var, name) != NC_NOERR) return {};
  return name;
}

int NetcdfFile::VariableCount() const {
  int count = 0;
  return nc_inq_nvars(id_, &count) == NC_NOERR ? count : 0;
}

std::string NetcdfFile::TextAttribute(int var, const char* name) const {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  // The length comes from the file, so it is limited before any memory is reserved for it.
  if (nc_inq_att(id_, var, name, &type, &length) != NC_NOERR || length > kMaxAttributeLength)
    return {};
  if (type == NC_STRING) {
    if (length == 0) return {};
    std::vector<char*> values(length, nullptr);
    if (nc_get_att_string(id_, var, name, values.data()) != NC_NOERR) return {};
    // Only the first string of an array is used. It is copied before the library's own memory is
    // released on the next line.
    std::string text = values[0] != nullptr ? values[0] : "";
    nc_free_string(length, values.data());
    if (text.size() > kMaxAttributeLength) text.resize(kMaxAttributeLength);
    return text;
  }
  // A numeric attribute gives an empty text, just as an absent one does.
  if (type != NC_CHAR) return {};
  // The stored length may include padding or a terminator, so zero bytes at the end are taken off:
  // "m" followed by two of them becomes "m".
  std::string text(length, '\0');
  if (length > 0 && nc_get_att_text(id_, var, name, text.data()) != NC_NOERR) return {};
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

bool NetcdfFile::HasAttribute(int var, const char* name) const {
  return nc_inq_attid(id_, var, name, nullptr) == NC_NOERR;
}

std::vector<double> NetcdfFile::NumberAttributes(int var, const char* name) const {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(id_, var, name, &type, &length) != NC_NOERR || length == 0 ||
      length > kMaxAttributeLength || !IsNumericType(type))
    return {};
  std::vector<double> values(length);
  if (nc_get_att_double(id_, var, name, values.data()) != NC_NOERR) return {};
  return values;
}

double NetcdfFile::NumberAttribute(int var, const char* name, double fallback) const {
  const std::vector<double> values = NumberAttributes(var, name);
  // Of an attribute with several numbers only the first counts; the fallback also covers one that
  // holds text.
  return values.empty() ? fallback : values[0];
}

bool NetcdfFile::Get(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, double* data) {
  return ok() && Check(nc_get_vara_double(id_, var, start.data(), count.data(), data), "read");
}
bool NetcdfFile::Get(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, char* data) {
  return ok() && Check(nc_get_vara_text(id_, var, start.data(), count.data(), data), "read");
}
bool NetcdfFile::Get(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, std::vector<std::string>& strings,
                     std::size_t longest) {
  // An empty count, as for a scalar, leaves the product at 1, and a zero in it makes the total 0,
  // which returns before the library is called.
  std::size_t total = 1;
  for (std::size_t n : count) total *= n;
  strings.assign(total, std::string());
  if (!ok() || total == 0) return ok();
  std::vector<char*> values(total, nullptr);
  if (!Check(nc_get_vara_string(id_, var, start.data(), count.data(), values.data()), "read"))
    return false;
  // Each text is cut at `longest` bytes, and a null pointer leaves an empty string. The copies
  // have to be made before the library's strings are freed.
  for (std::size_t i = 0; i < total; ++i)
    if (values[i] != nullptr) strings[i].assign(values[i], strnlen(values[i], longest));
  nc_free_string(total, values.data());
  return true;
}

int NetcdfFile::Format() {
  int format = 0;
  Check(nc_inq_format(id_, &format), "format");
  return format;
}

}  // namespace xbt::netcdf
