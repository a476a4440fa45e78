#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zolvue::testing_support {

// A program a test starts and owns, in a process group of its own so that whatever it starts in
// turn (the browser engine's helpers, a stand-in browser) goes with it. Whatever is still
// running when the object goes is asked to end, then made to.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;
    std::vector<std::string> environment = {};  // "NAME=value", over the test's own
    std::string outputFile = {};                // standard output and error; empty: /dev/null
  };

  // nullopt (and a reason on stderr) when it could not start.
  static std::optional<ChildProcess> Start(const Options& options);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t Pid() const { return pid_; }
  bool Running();
  // Sends a signal to the program itself (SIGTERM: what a session does when it ends).
  void Signal(int signal);
  // Waits up to timeoutMs for the program to end. Its exit code; nullopt while it still runs
  // or when a signal ended it.
  std::optional<int> WaitForExit(int timeoutMs);

 private:
  ChildProcess() = default;
  bool Reap(bool block);
  void StopAll();

  pid_t pid_ = 0;
  bool ended_ = false;
  int status_ = 0;
};

// Runs a short command line tool to its end; its standard output, or nullopt when it failed or
// took longer than the timeout.
std::optional<std::string> RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}, int timeoutMs = 10000);

// True when every tool named is on PATH.
bool ToolsInstalled(const std::vector<std::string>& tools);

// For sessions that keep their parts as bare process ids: starts a program with standard input and
// error on /dev/null and standard output on `outFd` (or /dev/null), `closeFd` closed in the child
// and `envOverrides` ("NAME=value") over the test's environment. 0 when it could not start.
pid_t SpawnProcess(std::vector<std::string> argv, const std::vector<std::string>& envOverrides, int outFd = -1, int closeFd = -1);
// Ends a process SpawnProcess started: politely first, then for good.
void StopProcess(pid_t pid);

}  // namespace zolvue::testing_support
