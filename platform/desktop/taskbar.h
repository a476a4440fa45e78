#pragma once

class QWidget;

namespace zolvue::platform {

// Keeps a small window of the program off the taskbar and the pager, with its owner (the main
// window, or none). On X11 the window manager is asked to leave it off; a Wayland client has no
// such say, so there the window is made transient for its owner, which keeps it out of task lists
// and opens it over the owner. Call it before each show: a window manager drops the request while
// the window is hidden, and a Wayland window gets its parent only as it is shown.
void KeepOffTaskbar(QWidget& window, const QWidget* owner);

}  // namespace zolvue::platform
