#include "formats/netcdf/netcdf_file.h"

namespace xbt::netcdf {

NetcdfFile::~NetcdfFile() {
  if (id_ >= 0) nc_close(id_);
}

bool NetcdfFile::Check(int status, const std::string& what) {
  if (status == NC_NOERR) return true;
  if (error_.empty()) error_ = what + ": " + nc_strerror(status);
  return false;
}

bool NetcdfFile::Create(const std::string& path) {
  return Check(nc_create(path.c_str(), NC_NETCDF4 | NC_NOCLOBBER, &id_), "cannot create");
}

bool NetcdfFile::Open(const std::string& path) {
  int id = -1;
  if (!Check(nc_open(path.c_str(), NC_NOWRITE, &id), "not a netCDF file")) return false;
  id_ = id;
  return true;
}

bool NetcdfFile::Close() {
  if (id_ < 0) return ok();
  const int status = nc_close(id_);
  id_ = -1;
  return Check(status, "cannot close") && ok();
}

int NetcdfFile::DefineDimension(const char* name, std::size_t length) {
  int dim = -1;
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
    nc_inq_type(id_, type, nullptr, &bytes);
    for (std::size_t length : chunk) bytes *= length;
    Check(nc_set_var_chunk_cache(id_, var, 2 * bytes, 2, 1.0f), what);
  }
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
  return Attribute(var, "_FillValue", type, {value});
}

bool NetcdfFile::EndDefine() { return ok() && Check(nc_enddef(id_), "end of definitions"); }
bool NetcdfFile::Redefine() { return ok() && Check(nc_redef(id_), "definitions"); }

bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const double* data) {
  return ok() && Check(nc_put_vara_double(id_, var, start.data(), count.data(), data), "write");
}
bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const float* data) {
  return ok() && Check(nc_put_vara_float(id_, var, start.data(), count.data(), data), "write");
}
bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const int* data) {
  return ok() && Check(nc_put_vara_int(id_, var, start.data(), count.data(), data), "write");
}
bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const signed char* data) {
  return ok() && Check(nc_put_vara_schar(id_, var, start.data(), count.data(), data), "write");
}
bool NetcdfFile::Put(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, const char* data) {
  return ok() && Check(nc_put_vara_text(id_, var, start.data(), count.data(), data), "write");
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

std::vector<int> NetcdfFile::Dimensions(int var) {
  int count = 0;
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

std::string NetcdfFile::TextAttribute(int var, const char* name) const {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(id_, var, name, &type, &length) != NC_NOERR || type != NC_CHAR) return {};
  std::string text(length, '\0');
  if (length > 0 && nc_get_att_text(id_, var, name, text.data()) != NC_NOERR) return {};
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

double NetcdfFile::NumberAttribute(int var, const char* name, double fallback) const {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(id_, var, name, &type, &length) != NC_NOERR || length == 0 || type == NC_CHAR ||
      type == NC_STRING)
    return fallback;
  std::vector<double> values(length);
  if (nc_get_att_double(id_, var, name, values.data()) != NC_NOERR) return fallback;
  return values[0];
}

bool NetcdfFile::Get(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, double* data) {
  return ok() && Check(nc_get_vara_double(id_, var, start.data(), count.data(), data), "read");
}
bool NetcdfFile::Get(int var, const std::vector<std::size_t>& start,
                     const std::vector<std::size_t>& count, char* data) {
  return ok() && Check(nc_get_vara_text(id_, var, start.data(), count.data(), data), "read");
}

int NetcdfFile::Format() {
  int format = 0;
  Check(nc_inq_format(id_, &format), "format");
  return format;
}

}  // namespace xbt::netcdf
