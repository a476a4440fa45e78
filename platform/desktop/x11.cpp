/*
 * Wraps the X server queries the desktop services need: the connection, atoms, the root window and
 * what the window manager supports. Atom and WindowManagerSupports wait for the server's replies,
 * and a missing reply becomes "none" or false rather than an error.
 */
#include "platform/desktop/x11.h"

#if ZOLVUE_HAVE_XCB
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace zolvue::platform::x11 {
namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The 0 makes the server create the atom if it does not exist yet. Nothing is cached, so each call
// costs a round trip.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t Root(xcb_connection_t* connection) {
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

bool WindowManagerSupports(xcb_connection_t* connection, xcb_atom_t wanted) {
  const xcb_window_t root = Root(connection);
  // A window manager that has gone leaves its list behind; its check window goes with it.
  const auto checkCookie = xcb_get_property(connection, 0, root, Atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
  const Owned<xcb_get_property_reply_t> check(xcb_get_property_reply(connection, checkCookie, nullptr), &std::free);
  // A window id takes four bytes; an absent property has length 0.
  if (!check || xcb_get_property_value_length(check.get()) < 4) return false;
  const xcb_window_t checkWindow = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
  const Owned<xcb_get_window_attributes_reply_t> alive(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, checkWindow), nullptr),
                                                       &std::free);
  // Asking for the attributes of a destroyed window gives an error and so a null reply, which
  // marks the list as stale.
  if (!alive) return false;

  // The limit counts 32-bit units, so at most 4096 atoms are read.
  const auto cookie = xcb_get_property(connection, 0, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096);
  const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 40 bytes hold 10 atoms.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (atoms[i] == wanted) return true;
  return false;
}

}  // namespace zolvue::platform::x11
#endif
