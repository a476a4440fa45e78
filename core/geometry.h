#pragma once

#include <optional>

namespace zolvue::core {

// Positions and sizes in twips (1/1440 inch, 15 per pixel), single precision as the skin uses.
struct Rect {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  bool operator==(const Rect&) const = default;
};

struct ScreenSize {
  float width = 0;
  float height = 0;
};

// The values of the main window's controls that its two layouts move.
struct MainGeometry {
  Rect form;         // Form1, outer size
  Rect overlay;      // Frame1, the loading overlay
  Rect browserArea;  // Frame2
  Rect titleBar;     // Frame3
  Rect toolbar;      // Frame4, the compact-mode toolbar
  bool toolbarVisible = false;
  float browserWidth = 0;            // WebBrowser1
  float titleBackgroundWidth = 0;    // Image2
  float bottomBarWidth = 0;          // Image13
  float categoryBarWidth = 0;        // Image18
  float toolbarBackgroundWidth = 0;  // Image38
  bool operator==(const MainGeometry&) const = default;
};

// What compact mode overwrites, captured on entering it and restored on leaving.
struct SavedLayout {
  float browserAreaLeft = 0;
  float browserAreaTop = 0;
  float formWidth = 0;
  float formHeight = 0;
  float overlayLeft = 0;
  float overlayTop = 0;
  bool operator==(const SavedLayout&) const = default;
};

inline constexpr float kTwipsPerPixel = 15;
inline constexpr float kCompactToolbarHeight = 400;
inline constexpr float kCompactWidthRemoved = 3900;
inline constexpr float kCompactOverlayShift = -1950;

// The main window as designed, before the load-time stretch.
MainGeometry DesignGeometry();

// Widens the bars and the browser to the window's width.
void StretchToFormWidth(MainGeometry& g);

// Shrinks the window to the left part of the browser under the thin toolbar and places it on
// `usable`, the usable area of the screen it is on. Returns the layout to restore.
SavedLayout EnterCompactMode(MainGeometry& g, const Rect& usable);

void LeaveCompactMode(MainGeometry& g, const SavedLayout& saved, const Rect& usable);

// Centres the window: the free space is rounded to whole twips (halves to even), then halved
// truncating toward zero.
void CenterOnScreen(Rect& form, ScreenSize screen);

// Centres the window on `usable` (a screen's area without its panels, where it lies among the
// screens) as CenterOnScreen does. Where the window is larger than the area it starts at the
// area's start instead, so that its title bar, with the buttons that move, hide and close it, is
// never above or left of the screen.
void PlaceOnScreen(Rect& form, const Rect& usable);

// Twips to pixels at the fixed 15 twips per pixel, rounded to the nearest pixel.
int TwipsToPixels(float twips);

}  // namespace zolvue::core
