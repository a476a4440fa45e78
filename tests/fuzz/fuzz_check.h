#pragma once

#include <cstdio>
#include <cstdlib>

// Names the property that failed, so the report says more than "deadly signal".
#define CHECK(condition)                                           \
  do {                                                             \
    if (!(condition)) FailedCheck(#condition, __FILE__, __LINE__); \
  } while (false)

[[noreturn]] inline void FailedCheck(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: CHECK failed: %s\n", file, line, condition);
  std::abort();
}
