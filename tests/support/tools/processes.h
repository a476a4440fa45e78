#pragma once

#include <sys/types.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zolvue::testing_support {

// One process as /proc shows it.
struct Process {
  pid_t pid = 0;
  pid_t parent = 0;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> status;      // the fields of /proc/PID/status
  std::map<std::string, std::string> namespaces;  // "user" -> "user:[4026531837]"

  bool Has(const std::string& argument) const { return std::find(arguments.begin(), arguments.end(), argument) != arguments.end(); }
  std::string Describe() const {
    std::string text = std::to_string(pid) + " (" + (arguments.empty() ? std::string("?") : arguments.front()) + ")";
    for (const char* field : {"Threads", "Seccomp", "Uid"}) text += std::string(" ") + field + " " + (status.count(field) ? status.at(field) : "?");
    for (const char* kind : {"user", "pid", "net"}) text += std::string(" ") + (namespaces.count(kind) ? namespaces.at(kind) : "?");
    return text;
  }
};

std::optional<Process> ReadProcess(pid_t pid);

// Every process descended from `root`, found through the parents /proc gives.
std::vector<Process> Descendants(pid_t root);

}  // namespace zolvue::testing_support
