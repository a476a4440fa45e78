#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/sessions/x_session.h"

namespace zolvue::testing_support {

// A private D-Bus session bus (dbus-daemon --session) for one test process, so that stand-ins for
// the desktop's services and the program meet nobody else's. Start it before anything connects
// to the session bus: Qt connects once, to the address it finds then.
class SessionBus {
 public:
  // nullopt (and a reason on stderr) when dbus-daemon is missing or did not come up.
  static std::optional<SessionBus> Start();

  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& Address() const { return address_; }

 private:
  SessionBus() = default;

  std::optional<ChildProcess> daemon_;
  std::string address_;
};

// A stand-in service of desktop_standins.py on the session bus of the environment, running until
// the object goes. Each call it answers is a JSON line in its log.
class DesktopStandIn {
 public:
  // "notifications", "watcher" or "appindicator-watcher". nullopt when it did not take its name.
  static std::optional<DesktopStandIn> Start(const std::string& kind);

  DesktopStandIn(DesktopStandIn&& other) noexcept;
  DesktopStandIn& operator=(DesktopStandIn&&) = delete;
  ~DesktopStandIn();

  // The JSON lines recorded so far, "ready" left out.
  std::vector<std::string> Records() const;

 private:
  DesktopStandIn() = default;

  std::optional<ChildProcess> process_;
  std::string log_;
};

// The path of desktop_standins.py, for its client commands.
std::string DesktopStandInsScript();

}  // namespace zolvue::testing_support
