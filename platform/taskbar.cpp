#include "platform/taskbar.h"

#include <QGuiApplication>
#include <QWidget>

#if ZOLVUE_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace zolvue::platform {

#if ZOLVUE_HAVE_XCB
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                             &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace
#endif

// A frameless tool window is a utility window transient for the application's group, and some
// window managers and taskbars still list such a window; the explicit states leave no doubt.
void KeepOffTaskbar(QWidget& window) {
#if ZOLVUE_HAVE_XCB
  // The offscreen platform answers as X11 too, but without a connection.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  // A mapped window's state belongs to the window manager; Qt keeps these when it maps the window.
  if (!connection || !window.isWindow() || window.isVisible()) return;
  const xcb_atom_t states[] = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      Atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
  xcb_flush(connection);
#else
  (void)window;
#endif
}

}  // namespace zolvue::platform
