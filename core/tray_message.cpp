#include "core/tray_message.h"

#include <cmath>

namespace zolvue::core {

int TrayCodeFromTwips(float x) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  return static_cast<int>(std::nearbyint(x / kTwipsPerPixel));
}

std::optional<TrayAction> DecodeTrayCode(float x) {
  switch (TrayCodeFromTwips(x)) {
    case kTrayLeftButtonUp:
      return TrayAction::Restore;
    case kTrayRightButtonUp:
      return TrayAction::Menu;
    default:
      return std::nullopt;
  }
}

}  // namespace zolvue::core
