#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/tools/child_process.h"

namespace zolvue::testing_support {

// A private X server (Xvfb) for one test, optionally with a window manager (openbox) and a
// notification area (trayer), so that real pointer input from xdotool reaches only this test's
// windows and tests running side by side never share a pointer. Plain POSIX, so it can start
// before the QApplication that will connect to it.
class XSession {
 public:
  struct Options {
    int width = 1024;
    int height = 768;
    bool windowManager = false;
    bool trayHost = false;
  };

  // Starts everything and waits until each part is ready; nullopt (and a reason on stderr) when
  // something is not installed or did not come up.
  static std::optional<XSession> Start(const Options& options);

  XSession(XSession&& other) noexcept;
  XSession& operator=(XSession&&) = delete;
  XSession(const XSession&) = delete;
  ~XSession();

  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }

 private:
  XSession() = default;
  void StopAll();

  std::string display_;
  std::vector<pid_t> processes_;  // started last first stopped
};

}  // namespace zolvue::testing_support
