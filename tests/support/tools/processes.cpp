/*
 * Reads processes out of /proc as text and links them into a tree by their parent ids. The result
 * is a snapshot: a process can end or start while the folder is being read.
 */
#include "tests/support/tools/processes.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "tests/support/tools/unprivileged.h"

namespace zolvue::testing_support {

namespace fs = std::filesystem;

std::optional<Process> ReadProcess(pid_t pid) {
  const fs::path dir = "/proc/" + std::to_string(pid);
  Process process;
  process.pid = pid;
  std::istringstream status(ReadFile(dir / "status"));
  for (std::string line; std::getline(status, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto value = line.find_first_not_of(" \t", colon + 1);
    // "PPid:\t12" is stored as "PPid" with the value "12".
    process.status[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  // Nothing could be read, as when the process ended after it was listed.
  if (process.status.empty()) return std::nullopt;
  process.parent = std::atoi(process.status["PPid"].c_str());
  const std::string command = ReadFile(dir / "cmdline");
  for (std::size_t start = 0; start < command.size();) {
    const auto end = command.find('\0', start);
    // Null bytes separate the arguments: "a\0b\0" gives "a" and "b". Without a last null byte,
    // substr takes all that remains.
    process.arguments.push_back(command.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const char* kind : {"user", "pid", "net"}) {
    std::error_code error;
    // A link that cannot be read leaves an empty string instead of throwing.
    process.namespaces[kind] = fs::read_symlink(dir / "ns" / kind, error).string();
  }
  return process;
}

std::vector<Process> Descendants(pid_t root) {
  std::vector<Process> all;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (!std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    if (auto process = ReadProcess(std::atoi(name.c_str()))) all.push_back(std::move(*process));
  }
  std::vector<Process> found;
  std::vector<pid_t> parents{root};
  // Walks down from the root; each process found is queued as a parent in turn, so grandchildren
  // are found too.
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const Process& process : all) {
      if (process.parent != parent) continue;
      found.push_back(process);
      parents.push_back(process.pid);
    }
  }
  return found;
}

}  // namespace zolvue::testing_support
