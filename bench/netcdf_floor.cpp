// The netCDF library writing a cruise's arrays, and nothing else: the floor
// of `xbt netcdf`, whole process against whole process.
//
//   xbt_netcdf_floor dump CRUISE.nc ARRAYS   (untimed) every dimension,
//                        attribute and variable of the file, with its
//                        chunking, compression and values, into one flat file
//   xbt_netcdf_floor write ARRAYS OUT.nc [SOURCE.gz]  (timed) reads the flat
//                        file and writes it as netCDF-4 as the cruise writer
//                        does: the same definitions, chunk caches of two
//                        chunks, each variable put one chunk's length at a
//                        time; with SOURCE.gz, first decompresses it and scans
//                        its bytes (the floor of reading a compressed source
//                        into the cruise file)
//
// Flat file: for each item its fields in order, integers little-endian as
// the machine holds them, a name as its length (u32) and bytes.
//   u32 dims      per dimension: name, u64 length, u8 unlimited
//   attributes    u32 count, per attribute: name, i32 type, u64 length, bytes
//   u32 vars      per variable: name, i32 type, i32 rank, i32 dim ids[rank],
//                 i32 storage, u64 chunk[rank], i32 shuffle, deflate, level,
//                 attributes, u64 bytes, the values
// A string value (a variable's or an attribute's of type NC_STRING) is its
// length (u32) and bytes.
#include <netcdf.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "floor_io.h"

namespace {

bool Ok(int status, const char* what) {
  if (status == NC_NOERR) return true;
  std::fprintf(stderr, "xbt_netcdf_floor: %s: %s\n", what, nc_strerror(status));
  return false;
}

class Out {
 public:
  template <typename T>
  void Put(T value) { Bytes(&value, sizeof value); }
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void Name(const char* name) {
    Put(static_cast<std::uint32_t>(std::strlen(name)));
    Bytes(name, std::strlen(name));
  }
  const std::vector<char>& bytes() const { return bytes_; }

 private:
  std::vector<char> bytes_;
};

class In {
 public:
  explicit In(const std::vector<char>& bytes) : at_(bytes.data()), end_(at_ + bytes.size()) {}
  template <typename T>
  T Get() {
    T value{};
    Bytes(&value, sizeof value);
    return value;
  }
  void Bytes(void* data, std::size_t size) {
    if (static_cast<std::size_t>(end_ - at_) < size) {
      ok_ = false;
      return;
    }
    std::memcpy(data, at_, size);
    at_ += size;
  }
  const char* Take(std::size_t size) {
    if (static_cast<std::size_t>(end_ - at_) < size) {
      ok_ = false;
      return nullptr;
    }
    const char* p = at_;
    at_ += size;
    return p;
  }
  std::string Name() {
    const auto n = Get<std::uint32_t>();
    const char* p = Take(n);
    return p == nullptr ? std::string() : std::string(p, n);
  }
  bool ok() const { return ok_; }

 private:
  const char* at_;
  const char* end_;
  bool ok_ = true;
};

void DumpAttributes(int nc, int var, int count, Out& out) {
  out.Put(static_cast<std::uint32_t>(count));
  for (int a = 0; a < count; ++a) {
    char name[NC_MAX_NAME + 1] = {};
    nc_inq_attname(nc, var, a, name);
    nc_type type = NC_NAT;
    std::size_t length = 0, size = 0;
    nc_inq_att(nc, var, name, &type, &length);
    nc_inq_type(nc, type, nullptr, &size);
    out.Name(name);
    out.Put(static_cast<std::int32_t>(type));
    out.Put(static_cast<std::uint64_t>(length));
    if (type == NC_STRING) {
      std::vector<char*> strings(length);
      nc_get_att_string(nc, var, name, strings.data());
      for (const char* text : strings) out.Name(text != nullptr ? text : "");
      nc_free_string(length, strings.data());
      continue;
    }
    std::vector<char> value(length * size + 1);
    nc_get_att(nc, var, name, value.data());
    out.Bytes(value.data(), length * size);
  }
}

int Dump(const char* cruise, const char* arrays) {
  int nc = -1;
  if (!Ok(nc_open(cruise, NC_NOWRITE, &nc), cruise)) return 2;
  int ndims = 0, nvars = 0, ngatts = 0, unlimited = -1;
  nc_inq(nc, &ndims, &nvars, &ngatts, &unlimited);
  std::vector<int> unlimitedDims(static_cast<std::size_t>(ndims) + 1);
  int nunlimited = 0;
  nc_inq_unlimdims(nc, &nunlimited, unlimitedDims.data());
  Out out;
  out.Put(static_cast<std::uint32_t>(ndims));
  std::vector<std::size_t> lengths(static_cast<std::size_t>(ndims));
  for (int d = 0; d < ndims; ++d) {
    char name[NC_MAX_NAME + 1] = {};
    nc_inq_dim(nc, d, name, &lengths[static_cast<std::size_t>(d)]);
    bool grows = false;
    for (int u = 0; u < nunlimited; ++u) grows = grows || unlimitedDims[static_cast<std::size_t>(u)] == d;
    out.Name(name);
    out.Put(static_cast<std::uint64_t>(lengths[static_cast<std::size_t>(d)]));
    out.Put(static_cast<std::uint8_t>(grows));
  }
  DumpAttributes(nc, NC_GLOBAL, ngatts, out);
  out.Put(static_cast<std::uint32_t>(nvars));
  for (int v = 0; v < nvars; ++v) {
    char name[NC_MAX_NAME + 1] = {};
    nc_type type = NC_NAT;
    int rank = 0, attributes = 0;
    int dims[NC_MAX_VAR_DIMS] = {};
    nc_inq_var(nc, v, name, &type, &rank, dims, &attributes);
    int storage = NC_CONTIGUOUS, shuffle = 0, deflate = 0, level = 0;
    std::vector<std::size_t> chunks(static_cast<std::size_t>(rank) + 1);
    nc_inq_var_chunking(nc, v, &storage, chunks.data());
    nc_inq_var_deflate(nc, v, &shuffle, &deflate, &level);
    std::size_t size = 0, total = 1;
    nc_inq_type(nc, type, nullptr, &size);
    for (int r = 0; r < rank; ++r) total *= lengths[static_cast<std::size_t>(dims[r])];
    std::vector<char> data(total * size + 1);
    if (total > 0 && !Ok(nc_get_var(nc, v, data.data()), name)) return 2;
    if (type == NC_STRING) {  // the strings themselves, not their pointers
      Out strings;
      char** texts = reinterpret_cast<char**>(data.data());
      for (std::size_t k = 0; k < total; ++k) strings.Name(texts[k] != nullptr ? texts[k] : "");
      if (total > 0) nc_free_string(total, texts);
      data = strings.bytes();
      size = 1;
      total = data.size();
    }
    out.Name(name);
    out.Put(static_cast<std::int32_t>(type));
    out.Put(static_cast<std::int32_t>(rank));
    for (int r = 0; r < rank; ++r) out.Put(static_cast<std::int32_t>(dims[r]));
    out.Put(static_cast<std::int32_t>(storage));
    for (int r = 0; r < rank; ++r) out.Put(static_cast<std::uint64_t>(chunks[static_cast<std::size_t>(r)]));
    out.Put(static_cast<std::int32_t>(shuffle));
    out.Put(static_cast<std::int32_t>(deflate));
    out.Put(static_cast<std::int32_t>(level));
    DumpAttributes(nc, v, attributes, out);
    out.Put(static_cast<std::uint64_t>(total * size));
    out.Bytes(data.data(), total * size);
  }
  nc_close(nc);
  std::FILE* file = std::fopen(arrays, "wb");
  if (file == nullptr) return 2;
  const bool written = std::fwrite(out.bytes().data(), 1, out.bytes().size(), file) == out.bytes().size();
  return std::fclose(file) == 0 && written ? 0 : 2;
}

bool PutAttributes(int nc, int var, In& in) {
  const auto count = in.Get<std::uint32_t>();
  for (std::uint32_t a = 0; a < count && in.ok(); ++a) {
    const std::string name = in.Name();
    const auto type = static_cast<nc_type>(in.Get<std::int32_t>());
    const auto length = static_cast<std::size_t>(in.Get<std::uint64_t>());
    if (type == NC_STRING) {
      std::vector<std::string> texts;
      for (std::size_t k = 0; k < length && in.ok(); ++k) texts.push_back(in.Name());
      std::vector<const char*> pointers;
      for (const std::string& text : texts) pointers.push_back(text.c_str());
      if (!in.ok() ||
          !Ok(nc_put_att_string(nc, var, name.c_str(), length, pointers.data()), name.c_str()))
        return false;
      continue;
    }
    std::size_t size = 0;
    nc_inq_type(nc, type, nullptr, &size);
    const char* value = in.Take(length * size);
    if (!in.ok() || !Ok(nc_put_att(nc, var, name.c_str(), type, length, value), name.c_str()))
      return false;
  }
  return in.ok();
}

struct Variable {
  int id = -1;
  int rank = 0;
  std::size_t valueSize = 0;
  std::vector<std::size_t> shape;
  std::size_t piece = 0;  // rows along the first dimension put at a time
  const char* data = nullptr;
  std::vector<std::string> texts;      // a string variable's values
  std::vector<const char*> pointers;   // and what the library takes of them
};

// The floor of reading a compressed source: its bytes decompressed and
// scanned (lines counted), nothing parsed.
bool Inflate(const char* source) {
  gzFile in = gzopen(source, "rb");
  if (in == nullptr) return false;
  std::vector<char> buffer(1 << 16);
  std::size_t lines = 0;
  int got = 0;
  while ((got = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
    for (int i = 0; i < got; ++i) lines += buffer[static_cast<std::size_t>(i)] == '\n';
  gzclose(in);
  return lines > 0;
}

int Write(const char* arrays, const char* output, const char* source) {
  if (source != nullptr && !Inflate(source)) {
    std::fprintf(stderr, "xbt_netcdf_floor: %s: cannot be decompressed\n", source);
    return 2;
  }
  std::vector<char> bytes;
  if (!xbt::bench::ReadWhole(arrays, bytes)) return 2;
  In in(bytes);
  int nc = -1;
  if (!Ok(nc_create(output, NC_NETCDF4 | NC_CLOBBER, &nc), output)) return 2;
  const auto ndims = in.Get<std::uint32_t>();
  std::vector<std::size_t> lengths;
  for (std::uint32_t d = 0; d < ndims && in.ok(); ++d) {
    const std::string name = in.Name();
    lengths.push_back(static_cast<std::size_t>(in.Get<std::uint64_t>()));
    const bool grows = in.Get<std::uint8_t>() != 0;
    int id = -1;
    if (!Ok(nc_def_dim(nc, name.c_str(), grows ? NC_UNLIMITED : lengths.back(), &id), name.c_str()))
      return 2;
  }
  if (!PutAttributes(nc, NC_GLOBAL, in)) return 2;
  const auto nvars = in.Get<std::uint32_t>();
  std::vector<Variable> vars;
  for (std::uint32_t v = 0; v < nvars && in.ok(); ++v) {
    Variable var;
    const std::string name = in.Name();
    const auto type = static_cast<nc_type>(in.Get<std::int32_t>());
    var.rank = in.Get<std::int32_t>();
    std::vector<int> dims;
    for (int r = 0; r < var.rank; ++r) dims.push_back(in.Get<std::int32_t>());
    const int storage = in.Get<std::int32_t>();
    std::vector<std::size_t> chunks;
    for (int r = 0; r < var.rank; ++r) chunks.push_back(static_cast<std::size_t>(in.Get<std::uint64_t>()));
    const int shuffle = in.Get<std::int32_t>();
    const int deflate = in.Get<std::int32_t>();
    const int level = in.Get<std::int32_t>();
    if (!in.ok() || !Ok(nc_def_var(nc, name.c_str(), type, var.rank, dims.data(), &var.id), name.c_str()))
      return 2;
    nc_inq_type(nc, type, nullptr, &var.valueSize);
    for (int d : dims) var.shape.push_back(lengths[static_cast<std::size_t>(d)]);
    var.piece = var.rank > 0 ? var.shape[0] : 1;
    if (storage == NC_CHUNKED && var.rank > 0) {
      nc_def_var_chunking(nc, var.id, NC_CHUNKED, chunks.data());
      std::size_t chunkBytes = var.valueSize;
      for (std::size_t c : chunks) chunkBytes *= c;
      nc_set_var_chunk_cache(nc, var.id, 2 * chunkBytes, 2, 1.0f);
      var.piece = chunks[0];
    }
    if (deflate != 0) nc_def_var_deflate(nc, var.id, shuffle, 1, level);
    if (!PutAttributes(nc, var.id, in)) return 2;
    const auto size = static_cast<std::size_t>(in.Get<std::uint64_t>());
    var.data = in.Take(size);
    if (type == NC_STRING && var.data != nullptr) {
      std::size_t count = 1;
      for (std::size_t length : var.shape) count *= length;
      const std::vector<char> encoded(var.data, var.data + size);
      In strings(encoded);
      for (std::size_t k = 0; k < count && strings.ok(); ++k) var.texts.push_back(strings.Name());
      if (!strings.ok()) return 2;
      for (const std::string& text : var.texts) var.pointers.push_back(text.c_str());
      var.data = reinterpret_cast<const char*>(var.pointers.data());
      var.valueSize = sizeof(const char*);
    }
    vars.push_back(std::move(var));
  }
  if (!in.ok() || !Ok(nc_enddef(nc), output)) return 2;
  for (const Variable& var : vars) {
    if (var.rank == 0) {
      if (!Ok(nc_put_var(nc, var.id, var.data), output)) return 2;
      continue;
    }
    std::size_t row = var.valueSize;
    for (std::size_t r = 1; r < var.shape.size(); ++r) row *= var.shape[r];
    std::vector<std::size_t> start(var.shape.size(), 0), count(var.shape);
    for (std::size_t first = 0; first < var.shape[0]; first += var.piece) {
      start[0] = first;
      count[0] = std::min(var.piece, var.shape[0] - first);
      if (!Ok(nc_put_vara(nc, var.id, start.data(), count.data(), var.data + first * row), output))
        return 2;
    }
  }
  return Ok(nc_close(nc), output) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2], argv[3]);
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "write") == 0)
    return Write(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  std::fprintf(stderr,
               "usage: xbt_netcdf_floor dump CRUISE.nc ARRAYS | write ARRAYS OUT.nc [SOURCE.gz]\n");
  return 2;
}
