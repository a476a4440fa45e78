/*
 * Drives and observes one X display by running command-line tools and parsing what they print.
 * Small parsers turn xdotool, xprop and xwininfo output into ids, numbers and atom names, and Desk
 * builds Window, Rect and Pixels values from them. Each look is a fresh snapshot taken by separate
 * processes, so a window can change or vanish between two calls. Failed tools mostly surface as
 * empty results, which is why callers poll with WaitUntil instead of looking once.
 */
#include "tests/journeys/desk.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/sessions/x_session.h"

namespace zolvue::journeys {
namespace {

using testing_support::RunTool;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A missing text gives no ids, so a failed tool reads the same as a search without matches. Blank
// lines are dropped by Lines; otherwise strtoul would turn them into a bogus id 0.
std::vector<unsigned long> DecimalIds(const std::optional<std::string>& text) {
  std::vector<unsigned long> ids;
  if (!text) return ids;
  for (const auto& line : Lines(*text)) ids.push_back(std::strtoul(line.c_str(), nullptr, 10));
  return ids;
}

// Picks hexadecimal numbers out of free text in the order they stand, duplicates included.
// Stacking relies on that order, and TrayIconsOf has to weed out the repeats.
std::vector<unsigned long> HexIds(const std::string& text) {
  std::vector<unsigned long> ids;
  static const std::regex hex("0x[0-9a-fA-F]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), hex); it != std::sregex_iterator(); ++it)
    ids.push_back(std::strtoul(it->str().c_str(), nullptr, 16));
  return ids;
}

// The value of NAME in xdotool's --shell output ("NAME=value" lines).
std::optional<int> ShellValue(const std::string& text, const std::string& name) {
  for (const auto& line : Lines(text))
    if (line.starts_with(name + "=")) return std::atoi(line.c_str() + name.size() + 1);
  return std::nullopt;
}

// The part of xprop's line for `property` after " = " (or after ": " for WM_TRANSIENT_FOR),
// nothing when the property is not set.
std::optional<std::string> PropertyText(const std::string& xprop, const std::string& property) {
  for (const auto& line : Lines(xprop)) {
    // The "(" before the type ends the name, so asking for _NET_WM_STATE cannot match a longer
    // property name. An unset property is printed without a type and is skipped here too.
    if (!line.starts_with(property + "(")) continue;
    // " = " is tried first, so a window title that itself contains ": " is still cut in the right
    // place.
    const auto equals = line.find(" = ");
    if (equals != std::string::npos) return line.substr(equals + 3);
    const auto colon = line.find(": ");
    if (colon != std::string::npos) return line.substr(colon + 2);
  }
  return std::nullopt;
}

// The atoms in an xprop value that start with `prefix`, without it; others (_KDE_NET_WM_...) are
// left out.
std::vector<std::string> AtomNames(const std::optional<std::string>& value, const std::string& prefix) {
  std::vector<std::string> names;
  if (!value) return names;
  std::istringstream in(*value);
  for (std::string atom; std::getline(in, atom, ',');) {
    // Atoms are separated by ", ", so all but the first begin with a space that would defeat the
    // prefix test. If the piece is only spaces, npos as the count erases it whole.
    atom.erase(0, atom.find_first_not_of(' '));
    if (atom.starts_with(prefix)) names.push_back(atom.substr(prefix.size()));
  }
  return names;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // The condition gets one last try after the deadline, since it may have come true during the
    // sleep. The timeout does not interrupt a condition that is itself slow.
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

bool Window::Is(const std::string& type) const { return std::find(types.begin(), types.end(), type) != types.end(); }

bool Window::Has(const std::string& state) const { return std::find(states.begin(), states.end(), state) != states.end(); }

// Requires all four sides to be present, so a window whose extents are not set does not count as
// frameless.
bool Window::Frameless() const {
  return frame.size() == 4 && std::all_of(frame.begin(), frame.end(), [](int side) { return side == 0; });
}

bool Pixels::Any(const std::function<bool(int r, int g, int b)>& test) const {
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (test(rgb[i], rgb[i + 1], rgb[i + 2])) return true;
  return false;
}

// Holds when no pixel fails the test, so an empty picture passes, while Any is false for it.
bool Pixels::All(const std::function<bool(int r, int g, int b)>& test) const {
  return !Any([&](int r, int g, int b) { return !test(r, g, b); });
}

std::optional<std::string> Desk::Tool(const std::vector<std::string>& argv) const { return RunTool(argv, {"DISPLAY=" + display_}); }

// If the tool fails, the result is a rectangle of zeros, not an error.
Rect Desk::Screen() const {
  const auto text = Tool({"xdotool", "getdisplaygeometry"});
  Rect screen;
  if (text) std::istringstream(*text) >> screen.width >> screen.height;
  return screen;
}

// Asks two tools about the window and gives up if either fails. Properties that are not set leave
// their fields empty, and transientFor at 0.
std::optional<Window> Desk::Describe(unsigned long id) const {
  const auto geometry = Tool({"xdotool", "getwindowgeometry", "--shell", std::to_string(id)});
  const auto properties =
      Tool({"xprop", "-id", std::to_string(id), "_NET_WM_NAME", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_FRAME_EXTENTS", "WM_TRANSIENT_FOR"});
  if (!geometry || !properties) return std::nullopt;  // gone in the meantime
  Window window;
  window.id = id;
  window.place = {ShellValue(*geometry, "X").value_or(0), ShellValue(*geometry, "Y").value_or(0), ShellValue(*geometry, "WIDTH").value_or(0),
                  ShellValue(*geometry, "HEIGHT").value_or(0)};
  // Takes off the quotes xprop puts around a string: "Zolvue" with quotes is 8 characters, and 6
  // are kept from position 1. The size check keeps size() - 2 from wrapping around.
  if (const auto name = PropertyText(*properties, "_NET_WM_NAME"); name && name->size() >= 2) window.name = name->substr(1, name->size() - 2);
  window.types = AtomNames(PropertyText(*properties, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_");
  window.states = AtomNames(PropertyText(*properties, "_NET_WM_STATE"), "_NET_WM_STATE_");
  if (const auto frame = PropertyText(*properties, "_NET_FRAME_EXTENTS")) {
    std::istringstream in(*frame);
    for (std::string side; std::getline(in, side, ',');) window.frame.push_back(std::atoi(side.c_str()));
  }
  if (const auto owner = PropertyText(*properties, "WM_TRANSIENT_FOR")) {
    const auto ids = HexIds(*owner);
    if (!ids.empty()) window.transientFor = ids.front();
  }
  return window;
}

std::vector<unsigned long> Desk::TrayHostWindows() const { return DecimalIds(Tool({"xdotool", "search", "--class", "trayer"})); }

std::string Desk::TrayerTree() const {
  std::string trees;
  for (const auto trayer : TrayHostWindows()) trees += Tool({"xwininfo", "-tree", "-id", std::to_string(trayer)}).value_or("");
  return trees;
}

std::vector<Window> Desk::WindowsOf(pid_t pid) const {
  const auto visible = DecimalIds(Tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
  std::set<unsigned long> inTray;
  // Tray icons belong to the same process and can be visible too, so they are told apart by being
  // listed in the trayer's window tree.
  for (const auto id : HexIds(TrayerTree())) inTray.insert(id);
  std::vector<Window> windows;
  for (const auto id : visible) {
    if (inTray.contains(id)) continue;
    if (auto window = Describe(id)) windows.push_back(*window);
  }
  return windows;
}

std::vector<Rect> Desk::TrayIconsOf(pid_t pid) const {
  const auto ours = DecimalIds(Tool({"xdotool", "search", "--pid", std::to_string(pid)}));
  std::vector<Rect> icons;
  std::set<unsigned long> seen;
  for (const auto id : HexIds(TrayerTree())) {
    // Only the program's own ids reach seen; insert reports false for an id met before, so an icon
    // listed twice in the trees is counted once.
    if (std::find(ours.begin(), ours.end(), id) == ours.end() || !seen.insert(id).second) continue;
    // An icon not yet shown has no place on screen.
    const auto state = Tool({"xwininfo", "-id", std::to_string(id)});
    if (!state || state->find("IsViewable") == std::string::npos) continue;
    if (const auto window = Describe(id)) icons.push_back(window->place);
  }
  return icons;
}

// 0 stands for no active window or a failed tool; it is not a valid X window id.
unsigned long Desk::ActiveWindow() const {
  const auto ids = DecimalIds(Tool({"xdotool", "getactivewindow"}));
  return ids.empty() ? 0 : ids.front();
}

std::vector<unsigned long> Desk::Stacking() const {
  const auto text = Tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  return text ? HexIds(*text) : std::vector<unsigned long>{};
}

// For an 8x8 area at 8,112 on display ":5", size is "8x8" and source is ":5+8,112". The pointer is
// left out so that it does not alter the colours tests look for.
std::optional<Pixels> Desk::Grab(const Rect& area) const {
  const auto size = std::to_string(area.width) + "x" + std::to_string(area.height);
  const auto source = display_ + "+" + std::to_string(area.x) + "," + std::to_string(area.y);
  const auto raw = Tool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-video_size", size, "-i", source, "-frames:v", "1",
                         "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  // Three bytes per pixel: an 8x8 area must give exactly 192 bytes. A short or failed capture is
  // refused, so callers can rely on rgb matching width and height.
  if (!raw || raw->size() != static_cast<std::size_t>(area.width * area.height * 3)) return std::nullopt;
  return Pixels{area.width, area.height, std::vector<std::uint8_t>(raw->begin(), raw->end())};
}

void Desk::MoveTo(int x, int y) const { Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}); }

// The whole gesture is one xdotool command chain, so the 60 ms hold does not depend on how fast
// processes start.
void Desk::Click(int x, int y, int button) const {
  const auto b = std::to_string(button);
  Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown", b, "sleep", "0.06", "mouseup", b});
}

// The two presses come about 120 ms apart, within one process, to stay inside a usual double-click
// interval.
void Desk::DoubleClick(int x, int y) const {
  Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "sleep", "0.06", "mouseup", "1", "sleep", "0.06", "mousedown", "1",
        "sleep", "0.06", "mouseup", "1"});
}

// The key goes to whichever window has the keyboard focus, so callers should wait for ActiveWindow
// to be the intended one first.
void Desk::Key(const std::string& key) const { Tool({"xdotool", "key", key}); }

}  // namespace zolvue::journeys
