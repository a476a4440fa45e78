#include "platform/desktop/taskbar.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/desktop/x11.h"

namespace zolvue::platform {
namespace {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// The compositor learns the parent when the window is mapped, and only from a parent that is
// itself on screen; one in the tray leaves the window a plain top-level one.
void MakeTransientFor(QWidget& window, const QWidget* owner) {
  const QWidget* ownerWindow = owner ? owner->window() : nullptr;
  QWindow* parent = ownerWindow && ownerWindow != &window ? ownerWindow->windowHandle() : nullptr;
  window.createWinId();
  if (QWindow* handle = window.windowHandle()) handle->setTransientParent(parent);
}

}  // namespace

void KeepOffTaskbar(QWidget& window, const QWidget* owner) {
  if (!window.isWindow() || window.isVisible()) return;
  if (OnWayland()) {
    MakeTransientFor(window, owner);
    return;
  }
#if ZOLVUE_HAVE_XCB
  // A frameless tool window is a utility window transient for the application's group, and some
  // window managers and taskbars still list such a window; the explicit states leave no doubt.
  xcb_connection_t* connection = x11::Connection();
  // A mapped window's state belongs to the window manager; Qt keeps these when it maps the window.
  if (!connection) return;
  const xcb_atom_t states[] = {x11::Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), x11::Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), x11::Atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                      2, states);
  xcb_flush(connection);
#endif
}

}  // namespace zolvue::platform
