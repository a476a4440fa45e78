#include "tests/support/tools/memory_peak.h"

#include <fstream>
#include <string>

namespace zolvue::testing_support {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in kibibytes; -1 when missing.
std::int64_t StatusKiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name + ":")) return std::stoll(line.substr(name.size() + 1));
  }
  return -1;
}

}  // namespace

MemoryPeak::MemoryPeak() {
  // "5" resets the peak resident size to the present one.
  std::ofstream reset("/proc/self/clear_refs");
  reset << "5" << std::flush;
  startKiB_ = reset.good() ? StatusKiB("VmRSS") : -1;
}

std::int64_t MemoryPeak::RiseKiB() const {
  const std::int64_t peak = StatusKiB("VmHWM");
  return peak < 0 || startKiB_ < 0 ? -1 : peak - startKiB_;
}

}  // namespace zolvue::testing_support
