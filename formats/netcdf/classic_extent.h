// How long a classic netCDF file must be to hold all its data, from its own
// header. The library reads the missing end of a file cut short as zeros
// without complaint, so the header is walked here to find where each
// variable's data really begin (the `begin` offset the header gives each
// one, wherever the writer put it: a header may be followed by free space)
// and where the last of them ends.
//
// The classic header (CDF-1 "CDF\1", CDF-2 "CDF\2", CDF-5 "CDF\5"),
// big-endian, every list and name padded to four bytes; N is a 4-byte count
// in CDF-1 and CDF-2 and an 8-byte one in CDF-5, an offset is 4 bytes in
// CDF-1 and 8 in the others:
//   magic(4) numrecs(N, all ones: streaming)
//   dim_list  = tag(4: 0x0A or 0) count(N) { name length(N: 0 the record dimension) }
//   gatt_list = tag(4: 0x0C or 0) count(N) { name type(4) count(N) values }
//   var_list  = tag(4: 0x0B or 0) count(N)
//               { name rank(N) dimids(N each) vatt_list type(4) vsize(N) begin(offset) }
//   name      = length(N) bytes
// A fixed variable's data are begin .. begin + its size; the records follow
// one another from each record variable's begin, one record size apart
// (the sum of the record variables' padded sizes, or the one record
// variable's own size when there is only one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace xbt::netcdf {

// Reads `size` bytes at `offset` into `into`; false when they are not all there.
using ByteReader = std::function<bool(std::uint64_t offset, std::size_t size, unsigned char* into)>;

struct ClassicExtent {
  bool classic = false;         // the bytes start as a classic file does
  bool readable = false;        // the header could be walked to its end
  std::uint64_t leastSize = 0;  // the end of the furthest variable's data
  std::string reason;           // why not readable
};

// The extent of the classic file whose bytes `read` gives and which is
// `fileSize` bytes long. Never reads past `fileSize`; a count the header
// gives is followed only as far as the file's bytes go.
ClassicExtent ClassicExtentOf(const ByteReader& read, std::uint64_t fileSize);

}  // namespace xbt::netcdf
