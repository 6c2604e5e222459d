// Writing files that other runs may write at the same time: the output
// records and the log. A writer holds an exclusive lock on the open file while
// it writes, so bytes of two runs never interleave; it waits for the lock
// rather than give up.
#pragma once

#include <cstddef>

namespace xbt {

// Waits for an exclusive lock on the open file `fd`; closing the file
// releases it. False, with errno set, when the system refuses the lock.
bool LockExclusive(int fd);

// Writes all `length` bytes; false, with errno set, when the file takes no more.
bool WriteAll(int fd, const void* bytes, std::size_t length);

}  // namespace xbt
