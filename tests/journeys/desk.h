#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zolvue::journeys {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `timeout` passes; returns the condition.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int CentreX() const { return x + width / 2; }
  int CentreY() const { return y + height / 2; }
  bool operator==(const Rect&) const = default;
};

// A top-level window as the X server and the window manager show it.
struct Window {
  unsigned long id = 0;
  Rect place;                       // the client area, in screen pixels
  std::string name;                 // _NET_WM_NAME, what a taskbar shows
  std::vector<std::string> types;   // _NET_WM_WINDOW_TYPE, without the prefix: "NORMAL", "DIALOG"...
  std::vector<std::string> states;  // _NET_WM_STATE, without the prefix: "SKIP_TASKBAR"...
  std::vector<int> frame;           // _NET_FRAME_EXTENTS: left, right, top, bottom
  unsigned long transientFor = 0;

  bool Is(const std::string& type) const;
  bool Has(const std::string& state) const;
  bool Frameless() const;
};

// Rows of 24-bit pixels, red, green, blue, as on screen.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  bool Any(const std::function<bool(int r, int g, int b)>& test) const;
  bool All(const std::function<bool(int r, int g, int b)>& test) const;
};

// What a person at one X display sees and does: windows on screen, pixels, the tray, and the
// pointer and keyboard, all through the X server with xdotool, xwininfo, xprop and ffmpeg.
class Desk {
 public:
  explicit Desk(std::string display) : display_(std::move(display)) {}

  // Looking.
  Rect Screen() const;
  // The program's windows on screen, the tray icons it has in the notification area left out.
  std::vector<Window> WindowsOf(pid_t pid) const;
  // The program's icons inside the notification area (trayer), in screen pixels.
  std::vector<Rect> TrayIconsOf(pid_t pid) const;
  // The notification area's own windows, and everything inside them as xwininfo -tree lists it.
  std::vector<unsigned long> TrayHostWindows() const;
  std::string TrayerTree() const;
  unsigned long ActiveWindow() const;
  // The managed windows from bottom to top.
  std::vector<unsigned long> Stacking() const;
  std::optional<Pixels> Grab(const Rect& area) const;

  // Doing. Clicks press and release the button as a hand does, not in the same instant: a
  // window manager's move loop started by the press must see the button still down.
  void MoveTo(int x, int y) const;
  void Click(int x, int y, int button = 1) const;
  void DoubleClick(int x, int y) const;
  void Key(const std::string& key) const;

 private:
  std::optional<std::string> Tool(const std::vector<std::string>& argv) const;
  std::optional<Window> Describe(unsigned long id) const;

  std::string display_;
};

}  // namespace zolvue::journeys
