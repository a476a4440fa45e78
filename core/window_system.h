#pragma once

#include <optional>
#include <string>

namespace zolvue::core {

// What the session says about the window systems around the program, as read before any window
// is made.
struct SessionFacts {
  std::optional<std::string> qtPlatform;  // QT_QPA_PLATFORM, or -platform on the command line
  std::string waylandDisplay;             // WAYLAND_DISPLAY
  std::string display;                    // DISPLAY
  std::string sessionType;                // XDG_SESSION_TYPE
};

// The Qt platform to ask for, or nullopt to leave Qt's own choice. The skin places its windows
// itself (centred, centred on the main window, re-centred in compact mode), which a Wayland
// client cannot do; so where an X server runs beside the compositor (XWayland) the program goes
// through it, with Wayland itself as the fallback. The user's own choice always stands.
std::optional<std::string> ChooseQtPlatform(const SessionFacts& facts);

}  // namespace zolvue::core
