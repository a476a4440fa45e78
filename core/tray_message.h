#pragma once

#include <optional>

#include "core/geometry.h"

namespace zolvue::core {

// The mouse messages a tray icon sends the main form, as the tray reports them; only the two
// releases act, the others are read and let go.
inline constexpr int kTrayLeftButtonUp = 514;
inline constexpr int kTrayLeftDoubleClick = 515;
inline constexpr int kTrayRightButtonUp = 517;
inline constexpr int kTrayMiddleButtonUp = 520;

enum class TrayAction { Restore, Menu };

// The message rides in the x coordinate of a mouse move on the main form, in twips: the message
// times 15 on the way in; divided by 15 in single precision, halves rounded to even, on the way out.
constexpr float TrayMessageTwips(int message) { return static_cast<float>(message) * kTwipsPerPixel; }
int TrayCodeFromTwips(float x);
std::optional<TrayAction> DecodeTrayCode(float x);

}  // namespace zolvue::core
