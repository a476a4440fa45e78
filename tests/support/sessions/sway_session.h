#pragma once

#include <QJsonObject>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sessions/x_session.h"

namespace zolvue::testing_support {

// A headless sway for one test, with what a Wayland session gives its programs: a Wayland socket
// and, where asked, XWayland's X display beside it. sway refuses root, so run as root it runs as
// nobody, and the session's folder and everything started through As() belong to nobody too.
// Plain POSIX to start, so it can come up before a QApplication that will connect to it.
class SwaySession {
 public:
  struct Options {
    int width = 1280;
    int height = 1024;
    bool xwayland = true;
  };

  // nullopt (and a reason on stderr) when sway is not installed or did not come up.
  static std::optional<SwaySession> Start(const Options& options);

  SwaySession(SwaySession&& other) noexcept;
  SwaySession& operator=(SwaySession&&) = delete;
  SwaySession(const SwaySession&) = delete;
  ~SwaySession();

  // XWayland's ":N", or empty without it.
  const std::string& Display() const { return display_; }
  // The Wayland socket's name in RuntimeDirectory(), as WAYLAND_DISPLAY names it.
  const std::string& WaylandDisplay() const { return waylandDisplay_; }
  // The socket's whole path, which a client of another user can connect to by itself.
  std::string WaylandSocket() const { return RuntimeDirectory() + "/" + waylandDisplay_; }
  std::string RuntimeDirectory() const { return (folder_ / "runtime").string(); }
  // A folder of the session's own, removed with it; its files belong to the session's user once
  // handed over with GiveToUser.
  const std::filesystem::path& Folder() const { return folder_; }
  void GiveToUser(const std::filesystem::path& path) const;
  // A command line run as the session's user.
  std::vector<std::string> As(std::vector<std::string> argv) const;

  // The windows sway manages, each as its node of `swaymsg -t get_tree`.
  std::vector<QJsonObject> Windows() const;
  std::string Log() const;

 private:
  SwaySession() = default;

  std::filesystem::path folder_;
  std::vector<std::string> asUser_;
  std::optional<ChildProcess> sway_;
  std::string display_;
  std::string waylandDisplay_;
  std::string ipcSocket_;
};

}  // namespace zolvue::testing_support
