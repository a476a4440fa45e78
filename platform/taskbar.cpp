#include "platform/taskbar.h"

#include <QGuiApplication>
#include <QWidget>

#include "platform/x11.h"

namespace zolvue::platform {

// A frameless tool window is a utility window transient for the application's group, and some
// window managers and taskbars still list such a window; the explicit states leave no doubt.
void KeepOffTaskbar(QWidget& window) {
#if ZOLVUE_HAVE_XCB
  xcb_connection_t* connection = x11::Connection();
  // A mapped window's state belongs to the window manager; Qt keeps these when it maps the window.
  if (!connection || !window.isWindow() || window.isVisible()) return;
  const xcb_atom_t states[] = {x11::Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), x11::Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      x11::Atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
  xcb_flush(connection);
#else
  (void)window;
#endif
}

}  // namespace zolvue::platform
