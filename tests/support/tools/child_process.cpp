/*
 * Launches programs with posix_spawnp and reaps them, at two levels. SpawnProcess hands out a bare
 * pid that its caller must pass to StopProcess or wait for, and RunTool builds on it to capture
 * one command's output. ChildProcess instead owns a longer-running program that leads its own
 * process group. Its status is collected once by Reap, which Running, Signal, WaitForExit and
 * StopAll all rely on. Standard input is /dev/null at both levels.
 */
#include "tests/support/tools/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

extern char** environ;

namespace zolvue::testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// The current environment with some variables replaced ("NAME=value").
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    // The "=" stays part of the name: "DISPLAY=:0" is matched as "DISPLAY=", so overriding DISPLAY
    // leaves a variable such as DISPLAY_NUM alone.
    const auto name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || o.compare(0, name.size(), name) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// Builds the null-terminated array posix_spawnp takes. It points into `strings`, which must stay
// alive and unchanged until the spawn.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

// Returns 0 when the spawn fails. `argv` must not be empty, since its first entry names the
// program. A negative `outFd` sends output to /dev/null.
pid_t SpawnProcess(std::vector<std::string> argv, const std::vector<std::string>& envOverrides, int outFd, int closeFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Keeps the child from inheriting the parent's end of a pipe, such as the read end RunTool
  // passes.
  if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
  auto env = Environment(envOverrides);
  auto args = Pointers(argv);
  auto envp = Pointers(env);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : pid;
}

void StopProcess(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // waitpid returns 0 only while the child still runs, so both an exit and an error end the loop.
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// nullopt stands alike for a failed spawn, a timeout, death by signal and a nonzero exit code;
// text comes back only after exit code 0.
std::optional<std::string> RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int timeoutMs) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t pid = SpawnProcess(argv, extraEnv, out[1], out[0]);
  // While the parent held this end open, read would never report end of file.
  close(out[1]);
  if (!pid) {
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd fd{out[0], POLLIN, 0};
    // A poll that timed out or was interrupted goes back to the top, where the time left decides.
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  if (timedOut) {
    StopProcess(pid);
    return std::nullopt;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The name travels as $0 instead of being pasted into the script, so the shell does not parse it
// as code. An unknown name makes `command -v` fail, and with it RunTool.
bool ToolsInstalled(const std::vector<std::string>& tools) {
  for (const auto& tool : tools)
    if (!RunTool({"sh", "-c", "command -v \"$0\"", tool})) return false;
  return true;
}

std::optional<ChildProcess> ChildProcess::Start(const Options& options) {
  if (options.argv.empty()) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string output = options.outputFile.empty() ? std::string("/dev/null") : options.outputFile;
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Must follow the open above: stderr then shares stdout's open file, and both streams end up in
  // the same output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's pid its group id too, which StopAll depends on when it signals
  // `-pid_`.
  posix_spawnattr_setpgroup(&attributes, 0);
  auto env = Environment(options.environment);
  auto argv = options.argv;
  auto args = Pointers(argv);
  auto envp = Pointers(env);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    // posix_spawnp returns the error number itself, so errno is not consulted.
    std::fprintf(stderr, "child process: %s did not start: %s\n", args[0], std::strerror(failed));
    return std::nullopt;
  }
  ChildProcess child;
  child.pid_ = pid;
  return child;
}

// A zero pid makes the source's destructor do nothing, leaving one owner to stop the program.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, 0)), ended_(other.ended_), status_(other.status_) {}

ChildProcess::~ChildProcess() { StopAll(); }

bool ChildProcess::Reap(bool block) {
  // A pid can be waited for only once, so the stored result answers later calls.
  if (ended_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (got != pid_) return false;
  ended_ = true;
  status_ = status;
  return true;
}

bool ChildProcess::Running() { return pid_ > 0 && !Reap(false); }

void ChildProcess::Signal(int signal) {
  // The child has not been reaped at this point, so its pid cannot belong to another process yet.
  if (Running()) kill(pid_, signal);
}

// nullopt means a timeout or death by signal. A timeout leaves the program running, and it can be
// waited for again.
std::optional<int> ChildProcess::WaitForExit(int timeoutMs) {
  WaitFor([this] { return Reap(false); }, std::chrono::milliseconds(timeoutMs));
  if (!ended_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

void ChildProcess::StopAll() {
  if (pid_ <= 0) return;
  if (!Reap(false)) {
    // SIGTERM goes to the program alone, which has ten seconds to shut down its helpers. After
    // that the whole group is killed and the blocking Reap collects the program.
    kill(pid_, SIGTERM);
    if (!WaitFor([this] { return Reap(false); }, std::chrono::seconds(10))) {
      kill(-pid_, SIGKILL);
      Reap(true);
    }
  }
  // Helpers the program left behind are part of its group.
  kill(-pid_, SIGKILL);
  // Turns a repeated call, such as the destructor's, into a no-op.
  pid_ = 0;
}

}  // namespace zolvue::testing_support
