#pragma once

class QWidget;

namespace zolvue::platform {

// Asks the window manager to leave a top-level window off the taskbar and the pager. Call it
// before each show: a window manager drops the request when the window is hidden. Without X11
// it does nothing.
void KeepOffTaskbar(QWidget& window);

}  // namespace zolvue::platform
