#pragma once

// Small helpers for the few things the desktop services ask of an X server directly. Only for
// files of this folder built with xcb.
#if ZOLVUE_HAVE_XCB
#include <xcb/xcb.h>

namespace zolvue::platform::x11 {

// The application's connection, or null where Qt runs on another window system (the offscreen
// platform answers as X11 too, but without a connection).
xcb_connection_t* Connection();

xcb_atom_t Atom(xcb_connection_t* connection, const char* name);

// The root window of the connection's first screen.
xcb_window_t Root(xcb_connection_t* connection);

// Whether the window manager running now says it carries out the given request (_NET_SUPPORTED).
bool WindowManagerSupports(xcb_connection_t* connection, xcb_atom_t atom);

}  // namespace zolvue::platform::x11
#endif
