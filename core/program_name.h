#pragma once

namespace zolvue::core {

// The program's name as the user sees it: window captions, message boxes, the tray, notifications.
inline constexpr char kProgramName[] = "Zolvue";
// The name of its menu entry (zolvue.desktop) and its icon in the icon theme.
inline constexpr char kDesktopEntry[] = "zolvue";

}  // namespace zolvue::core
