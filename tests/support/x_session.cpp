/*
 * Starts outside programs and sees to it that they end: tools whose output is collected, child
 * processes in groups of their own, and a virtual X session. The session comes up in order, the X
 * server first, then the window manager and the tray host, and each must show that it is ready
 * before the next step. A moved-from owner gives up its pids, so one object alone stops and reaps
 * each process.
 */
#include "tests/support/x_session.h"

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
    // The name keeps its "=", so an override "HOME=/tmp" replaces "HOME=/root" but leaves
    // "HOMEPAGE=x" alone.
    const auto name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || o.compare(0, name.size(), name) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// The pointers lead into `strings`, which must stay alive and unchanged until the spawn call
// returns. The null at the end marks where the list stops.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts a program with standard input and error on /dev/null and standard output on `outFd`
// (or /dev/null); `closeFd` is closed in the child. Returns 0 when it could not start.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& envOverrides, int outFd = -1, int closeFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
  auto env = Environment(envOverrides);
  auto args = Pointers(argv);
  auto envp = Pointers(env);
  pid_t pid = 0;
  // The error comes back as the return value, not through errno.
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : pid;
}

// Ends a child: politely first, then for good.
void Stop(pid_t pid) {
  // To kill, 0 means the caller's own group and -1 nearly every process, so neither may get
  // through.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // Zero means still running. The pid itself means it was reaped just now, and an error also ends
  // the loop.
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Checks at least once, even with no time given, and once more after the deadline, because the
// condition may have come true during the last sleep.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

std::optional<std::string> RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int timeoutMs) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t pid = Spawn(argv, extraEnv, out[1], out[0]);
  // While this copy of the write end is open, the read below would never see the end of the
  // output.
  close(out[1]);
  if (!pid) {
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  for (;;) {
    // The limit covers the whole run, not each read: with 10000 ms given and 3000 spent, the next
    // poll waits at most 7000.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd fd{out[0], POLLIN, 0};
    // A timeout or an interrupted call goes round again, and the time left decides there.
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    // Zero is the end of the output, reached when no process holds the write end any more.
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  if (timedOut) {
    Stop(pid);
    return std::nullopt;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Only exit code 0 counts; what a failing tool printed is dropped.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

bool ToolsInstalled(const std::vector<std::string>& tools) {
  // The name reaches the shell as $0 rather than as part of the script, so it is not parsed as
  // shell code.
  for (const auto& tool : tools)
    if (!RunTool({"sh", "-c", "command -v \"$0\"", tool})) return false;
  return true;
}

std::optional<XSession> XSession::Start(const Options& options) {
  std::vector<std::string> needed{"Xvfb", "xprop", "xdotool"};
  if (options.windowManager) needed.emplace_back("openbox");
  if (options.trayHost) needed.emplace_back("trayer");
  if (!ToolsInstalled(needed)) {
    std::fprintf(stderr, "x session: needs Xvfb, xprop, xdotool%s%s\n", options.windowManager ? ", openbox" : "",
                 options.trayHost ? ", trayer" : "");
    return std::nullopt;
  }

  XSession session;
  // Xvfb picks a free display itself and writes its number once it accepts clients.
  int ready[2];
  // A plain pipe is inherited across exec, which Xvfb needs: it is told the write end by its
  // number.
  if (pipe(ready) != 0) return std::nullopt;
  const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  const pid_t server =
      Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {}, -1, ready[0]);
  close(ready[1]);
  if (!server) {
    close(ready[0]);
    return std::nullopt;
  }
  // From here on an early return stops whatever has started, through the session's destructor.
  session.processes_.push_back(server);
  std::string number;
  pollfd fd{ready[0], POLLIN, 0};
  // The number may come in pieces, so reading goes on up to the newline. "99\n" becomes display
  // ":99".
  while (number.find('\n') == std::string::npos && poll(&fd, 1, 20000) > 0) {
    char buffer[32];
    const ssize_t got = read(ready[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<size_t>(got));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    std::fprintf(stderr, "x session: Xvfb did not start\n");
    return std::nullopt;
  }
  session.display_ = ":" + number.substr(0, number.find('\n'));
  const std::vector<std::string> env{"DISPLAY=" + session.display_};

  if (options.windowManager) {
    const pid_t wm = Spawn({"openbox", "--sm-disable"}, env);
    if (!wm) return std::nullopt;
    session.processes_.push_back(wm);
    // A started process is not enough: windows are managed only once the root window names the
    // manager's check window.
    const bool managing = WaitFor(
        [&] {
          const auto check = RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env);
          return check && check->find("window id") != std::string::npos;
        },
        std::chrono::seconds(20));
    if (!managing) {
      std::fprintf(stderr, "x session: openbox did not take the screen\n");
      return std::nullopt;
    }
  }
  if (options.trayHost) {
    const pid_t tray = Spawn({"trayer", "--edge", "top", "--align", "right", "--SetDockType", "false", "--height", "32", "--widthtype",
                              "pixel", "--width", "96"},
                             env);
    if (!tray) return std::nullopt;
    session.processes_.push_back(tray);
    // The tray host counts as up when its window can be found on the display.
    const bool up = WaitFor(
        [&] {
          const auto found = RunTool({"xdotool", "search", "--class", "trayer"}, env);
          return found && !found->empty();
        },
        std::chrono::seconds(20));
    if (!up) {
      std::fprintf(stderr, "x session: trayer did not start\n");
      return std::nullopt;
    }
  }
  // Moved into the result, which leaves the local session with no processes to stop.
  return session;
}

std::optional<ChildProcess> ChildProcess::Start(const Options& options) {
  if (options.argv.empty()) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string output = options.outputFile.empty() ? std::string("/dev/null") : options.outputFile;
  // Appending keeps what an earlier program wrote to the same file.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Has to follow the line that opens descriptor 1, since it copies it. Both streams then share
  // one open file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Zero makes the child's own pid the group id, so StopAll can reach the whole group through the
  // negative pid.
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
    std::fprintf(stderr, "child process: %s did not start: %s\n", args[0], std::strerror(failed));
    return std::nullopt;
  }
  ChildProcess child;
  child.pid_ = pid;
  return child;
}

// The other object is left with pid 0, for which StopAll does nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), ended_(other.ended_), status_(other.status_) {}

ChildProcess::~ChildProcess() { StopAll(); }

// A process can be reaped only once, so its status is kept and later calls answer from `ended_`.
// False means that it still runs or that waitpid failed.
bool ChildProcess::Reap(bool block) {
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
  // Running reaps a program that has ended, so no signal goes to a pid the system may have given
  // to another process.
  if (Running()) kill(pid_, signal);
}

std::optional<int> ChildProcess::WaitForExit(int timeoutMs) {
  // Running out of time does not stop the program, so the wait can be repeated.
  WaitFor([this] { return Reap(false); }, std::chrono::milliseconds(timeoutMs));
  if (!ended_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

void ChildProcess::StopAll() {
  if (pid_ <= 0) return;
  if (!Reap(false)) {
    // Only the program itself is asked, which gives it ten seconds to close its helpers in its own
    // way.
    kill(pid_, SIGTERM);
    if (!WaitFor([this] { return Reap(false); }, std::chrono::seconds(10))) {
      kill(-pid_, SIGKILL);
      // Can block, because SIGKILL cannot be caught or ignored.
      Reap(true);
    }
  }
  // Helpers the program left behind are part of its group.
  kill(-pid_, SIGKILL);
  pid_ = 0;
}

XSession::XSession(XSession&& other) noexcept
    : display_(std::move(other.display_)), processes_(std::exchange(other.processes_, {})) {}

XSession::~XSession() { StopAll(); }

void XSession::StopAll() {
  // Goes from newest to oldest, so the programs drawing on the display end before the X server.
  for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) Stop(*it);
  processes_.clear();
}

}  // namespace zolvue::testing_support
