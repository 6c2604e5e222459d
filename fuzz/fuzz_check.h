// Shared by the fuzz targets: a property that fails stops the run with a
// message, so libFuzzer and the replay runner both report the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#define XBT_FUZZ_CHECK(condition, what)                                            \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, \
                   what);                                                          \
      std::abort();                                                                \
    }                                                                              \
  } while (false)
