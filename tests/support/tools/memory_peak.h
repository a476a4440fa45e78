#pragma once

#include <cstdint>

namespace zolvue::testing_support {

// How far this process's resident memory rose above where it stood when the watch began: the
// kernel's peak mark is reset at the start and read back later.
class MemoryPeak {
 public:
  MemoryPeak();
  // Kibibytes the peak rose above the start; negative when the system cannot tell.
  std::int64_t RiseKiB() const;

 private:
  std::int64_t startKiB_;
};

}  // namespace zolvue::testing_support
