/*
 * Starts Xvfb, then openbox and trayer if asked, each only after the one before it is ready. Xvfb
 * reports its display number through a pipe, while the other two are probed with xprop and xdotool
 * until their effect shows on the screen. Each pid goes into `processes_` as soon as it is known,
 * so any later failure return stops what already runs through the session's destructor.
 */
#include "tests/support/sessions/x_session.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>

namespace zolvue::testing_support {
namespace {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // Checks once more, since the condition may have come true during the last sleep.
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

std::optional<XSession> XSession::Start(const Options& options) {
  std::vector<std::string> needed{"Xvfb", "xprop", "xdotool"};
  if (options.windowManager) needed.emplace_back("openbox");
  if (options.trayHost) needed.emplace_back("trayer");
  if (!ToolsInstalled(needed)) {
    std::fprintf(stderr, "x session: needs Xvfb, xprop, xdotool%s%s\n", options.windowManager ? ", openbox" : "", options.trayHost ? ", trayer" : "");
    return std::nullopt;
  }

  XSession session;
  // Xvfb picks a free display itself and writes its number once it accepts clients.
  int ready[2];
  if (pipe(ready) != 0) return std::nullopt;
  const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  // Xvfb inherits the write end and gets its number as -displayfd; the read end is closed in the
  // child. -noreset keeps the server from resetting when its last client leaves, as the
  // short-lived probes below do.
  const pid_t server = SpawnProcess({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {}, -1, ready[0]);
  // With the parent's copy closed, a server that dies early shows up as end of file rather than as
  // a 20-second wait.
  close(ready[1]);
  if (!server) {
    close(ready[0]);
    return std::nullopt;
  }
  session.processes_.push_back(server);
  std::string number;
  pollfd fd{ready[0], POLLIN, 0};
  // The number may arrive in pieces, so reading goes on until the newline. "7\n" becomes display
  // ":7".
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
    const pid_t wm = SpawnProcess({"openbox", "--sm-disable"}, env);
    if (!wm) return std::nullopt;
    session.processes_.push_back(wm);
    const bool managing = WaitFor(
        [&] {
          const auto check = RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env);
          // xprop also succeeds when the property is absent, so its text has to be checked, not
          // just its exit code.
          return check && check->find("window id") != std::string::npos;
        },
        std::chrono::seconds(20));
    if (!managing) {
      std::fprintf(stderr, "x session: openbox did not take the screen\n");
      return std::nullopt;
    }
  }
  if (options.trayHost) {
    const pid_t tray =
        SpawnProcess({"trayer", "--edge", "top", "--align", "right", "--SetDockType", "false", "--height", "32", "--widthtype", "pixel", "--width", "96"}, env);
    if (!tray) return std::nullopt;
    session.processes_.push_back(tray);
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
  return session;
}

// The source is left with no pids, so its destructor stops nothing.
XSession::XSession(XSession&& other) noexcept : display_(std::move(other.display_)), processes_(std::exchange(other.processes_, {})) {}

XSession::~XSession() { StopAll(); }

void XSession::StopAll() {
  // Going backwards stops the tray and window manager before the server they are connected to.
  for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) StopProcess(*it);
  processes_.clear();
}

}  // namespace zolvue::testing_support
