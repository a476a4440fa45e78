#pragma once

namespace zolvue::core {

// A window's place in pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// What the window manager adds around a window's contents.
struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// How far each further window opened from the same one moves down and right, so that none hides
// the one before.
inline constexpr int kCascadeStep = 32;

// `place` (a window's contents) made no larger than `screen` less `frame`, then moved as little as
// may be so that it lies there wholly, frame and all.
PixelRect FitOnScreen(PixelRect place, PixelRect screen, FrameMargins frame);

// Where a page's new window opens: at the size it asked for (`wanted`; a size of zero or less
// takes the fallback) but never larger than `screen`, centred on `opener`, `cascade` steps down and
// right of that, then moved so that it lies wholly, frame and all, on `screen`, the screen that
// holds the opener.
PixelRect PlacePopup(PixelRect opener, PixelRect screen, PixelRect wanted, PixelRect fallback, FrameMargins frame, int cascade);

}  // namespace zolvue::core
