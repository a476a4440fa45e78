/*
 * Offers Qt X11 first and Wayland second when a Wayland session also has an X display; a non-empty
 * platform already set stands.
 */
#include "core/window_system.h"

namespace zolvue::core {

std::optional<std::string> ChooseQtPlatform(const SessionFacts& facts) {
  if (facts.qtPlatform && !facts.qtPlatform->empty()) return std::nullopt;
  const bool wayland = !facts.waylandDisplay.empty() || facts.sessionType == "wayland";
  if (!wayland || facts.display.empty()) return std::nullopt;
  return "xcb;wayland";
}

}  // namespace zolvue::core
