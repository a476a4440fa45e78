#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zolvue {

// The user root hands programs to that refuse to run as root (the engine's sandbox, sway).
constexpr uid_t kNobody = 65534;

// The command prefix that runs a program as nobody, with no groups and no capabilities left.
inline std::vector<std::string> AsNobody() {
  return {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups", "--"};
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zolvue
