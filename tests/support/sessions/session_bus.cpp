#include "tests/support/sessions/session_bus.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace zolvue::testing_support {
namespace {

// A fresh empty file of the test's own.
std::string TemporaryFile(const char* stem) {
  // mkstemp writes the unique name over the X's in place. The descriptor is closed because the
  // child opens the file by its path; an empty result means no file was made.
  std::string path = std::string("/tmp/") + stem + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  return path;
}

// A file that cannot be opened reads as empty, so WaitForFile simply keeps polling.
std::string Contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitForFile(const std::string& path, const std::string& wanted, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Contents(path).find(wanted) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

std::optional<SessionBus> SessionBus::Start() {
  if (!ToolsInstalled({"dbus-daemon"})) {
    std::fprintf(stderr, "session bus: needs dbus-daemon\n");
    return std::nullopt;
  }
  const std::string out = TemporaryFile("zolvue-bus");
  SessionBus bus;
  // With --nofork the daemon stays the direct child, so destroying `daemon_` stops the bus itself.
  if (auto daemon = ChildProcess::Start({.argv = {"dbus-daemon", "--session", "--nofork", "--print-address"}, .outputFile = out}))
    bus.daemon_.emplace(std::move(*daemon));
  // The newline shows that the whole address has been written, not just its beginning.
  const bool up = bus.daemon_ && WaitForFile(out, "\n", std::chrono::seconds(20));
  std::string address = Contents(out);
  std::remove(out.c_str());
  if (!up) {
    std::fprintf(stderr, "session bus: dbus-daemon did not start\n");
    return std::nullopt;
  }
  bus.address_ = address.substr(0, address.find('\n'));
  return bus;
}

std::string DesktopStandInsScript() { return ZOLVUE_DESKTOP_STANDINS; }

std::optional<DesktopStandIn> DesktopStandIn::Start(const std::string& kind) {
  DesktopStandIn standIn;
  standIn.log_ = TemporaryFile("zolvue-standin");
  if (auto process = ChildProcess::Start({.argv = {"/usr/bin/python3", DesktopStandInsScript(), kind, standIn.log_}}))
    standIn.process_.emplace(std::move(*process));
  // On failure the destructor of `standIn` stops the process and deletes the log.
  if (!standIn.process_ || !WaitForFile(standIn.log_, "\"ready\"", std::chrono::seconds(20))) {
    std::fprintf(stderr, "stand-in %s did not take its name (python3-dbus and python3-gi installed?)\n", kind.c_str());
    return std::nullopt;
  }
  return standIn;
}

// The source gives up its log path, or its destructor would delete the file the new object still
// reads.
DesktopStandIn::DesktopStandIn(DesktopStandIn&& other) noexcept : process_(std::move(other.process_)), log_(std::exchange(other.log_, {})) {
  other.process_.reset();
}

// The process stops first, so that nothing is writing to the log when it is removed.
DesktopStandIn::~DesktopStandIn() {
  process_.reset();
  if (!log_.empty()) std::remove(log_.c_str());
}

std::vector<std::string> DesktopStandIn::Records() const {
  std::vector<std::string> records;
  std::istringstream lines(Contents(log_));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line != "\"ready\"") records.push_back(line);
  return records;
}

}  // namespace zolvue::testing_support
