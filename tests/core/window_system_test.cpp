#include "core/window_system.h"

#include <gtest/gtest.h>

namespace zolvue::core {
namespace {

TEST(ChooseQtPlatform, GoesThroughAnXServerBesideWaylandAndLeavesEverythingElseToQt) {
  const std::optional<std::string> qt;  // leave it to Qt
  const std::optional<std::string> x = "xcb;wayland";
  const struct {
    std::optional<std::string> qtPlatform;
    std::string waylandDisplay, display, sessionType;
    std::optional<std::string> expected;
  } cases[] = {
      // A Wayland session with XWayland, as GNOME and KDE give one.
      {std::nullopt, "wayland-0", ":0", "wayland", x},
      {std::nullopt, "wayland-0", ":1", "", x},
      {std::nullopt, "", ":0", "wayland", x},
      // An empty QT_QPA_PLATFORM is no choice.
      {"", "wayland-0", ":0", "wayland", x},
      // The user's choice stands, whatever it is.
      {"wayland", "wayland-0", ":0", "wayland", qt},
      {"xcb", "wayland-0", ":0", "wayland", qt},
      {"offscreen", "", "", "", qt},
      // No X server: Wayland natively.
      {std::nullopt, "wayland-0", "", "wayland", qt},
      {std::nullopt, "wayland-1", "", "", qt},
      // Plain X11, or a Wayland session type left behind in an X11 one: Qt picks X anyway.
      {std::nullopt, "", ":0", "x11", qt},
      {std::nullopt, "", ":0", "", qt},
      {std::nullopt, "", ":0", "tty", qt},
      // Nothing at all: Qt says what is missing.
      {std::nullopt, "", "", "", qt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qtPlatform.value_or("(unset)") + " | " + c.waylandDisplay + " | " + c.display + " | " + c.sessionType);
    EXPECT_EQ(ChooseQtPlatform({c.qtPlatform, c.waylandDisplay, c.display, c.sessionType}), c.expected);
  }
}

}  // namespace
}  // namespace zolvue::core
