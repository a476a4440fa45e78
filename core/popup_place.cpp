/*
 * Works out window rectangles by integer arithmetic alone: PlacePopup picks a size and a shifted
 * centre over the opener, then passes both to FitOnScreen, which has the last word on them.
 */
#include "core/popup_place.h"

#include <algorithm>

namespace zolvue::core {

PixelRect FitOnScreen(PixelRect place, PixelRect screen, FrameMargins frame) {
  // The floor of 1 keeps the size positive even when the frame is larger than the screen.
  place.width = std::min(place.width, std::max(1, screen.width - frame.left - frame.right));
  place.height = std::min(place.height, std::max(1, screen.height - frame.top - frame.bottom));
  // Clamped from the far edges first, so that a window as large as the room keeps its near edge in.
  place.x = std::max(screen.x + frame.left, std::min(place.x, screen.x + screen.width - frame.right - place.width));
  place.y = std::max(screen.y + frame.top, std::min(place.y, screen.y + screen.height - frame.bottom - place.height));
  return place;
}

PixelRect PlacePopup(PixelRect opener, PixelRect screen, PixelRect wanted, PixelRect fallback, FrameMargins frame, int cascade) {
  const bool asked = wanted.width > 0 && wanted.height > 0;
  const int roomWidth = std::max(1, screen.width - frame.left - frame.right);
  const int roomHeight = std::max(1, screen.height - frame.top - frame.bottom);
  PixelRect place;
  // The size is settled before centring, because the offsets below are half of what the opener has
  // left over.
  place.width = std::min(asked ? wanted.width : fallback.width, roomWidth);
  place.height = std::min(asked ? wanted.height : fallback.height, roomHeight);
  // A negative cascade counts as zero; a cascade of 2 shifts by 64 pixels.
  const int step = kCascadeStep * std::max(0, cascade);
  place.x = opener.x + (opener.width - place.width) / 2 + step;
  place.y = opener.y + (opener.height - place.height) / 2 + step;
  return FitOnScreen(place, screen, frame);
}

}  // namespace zolvue::core
