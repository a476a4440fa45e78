// Watches the X server for top-level windows coming and going, and prints one line for each:
//   map MICROS WINDOW PID WIDTHxHEIGHT OVERRIDE CLIENT
//   unmap MICROS WINDOW PID
// MICROS is the machine's monotonic clock when the server's notice arrived, so the times compare
// with other programs' readings of that clock. WINDOW is the root's child: the window itself, or
// the frame a window manager has put around it. CLIENT is the program's own window inside, and PID
// and the size are its (PID is its _NET_WM_PID; 0 when it has none). "ready" comes first, once the watch is in
// place. Ends when the server goes away.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

namespace {

long long Now() { return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
  auto* reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

std::optional<uint32_t> PidOf(xcb_connection_t* x, xcb_atom_t pidAtom, xcb_window_t window) {
  auto* reply = xcb_get_property_reply(x, xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
  std::optional<uint32_t> pid;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return pid;
}

struct Client {
  xcb_window_t window = XCB_WINDOW_NONE;
  uint32_t pid = 0;
};

// A window manager's frame carries no pid of its own; its client, a level or two down, does.
Client ClientWithin(xcb_connection_t* x, xcb_atom_t pidAtom, xcb_window_t window, int depth = 3) {
  if (const auto pid = PidOf(x, pidAtom, window)) return {window, *pid};
  if (depth == 0) return {};
  auto* tree = xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr);
  Client client;
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && client.pid == 0; ++i) client = ClientWithin(x, pidAtom, children[i], depth - 1);
  }
  std::free(tree);
  return client;
}

}  // namespace

int main() {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "zolvue-window-watch: cannot reach the X server\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const xcb_atom_t pidAtom = Atom(x, "_NET_WM_PID");
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask));
  std::printf("ready\n");
  std::fflush(stdout);

  std::map<xcb_window_t, uint32_t> pids;
  while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
    const long long at = Now();
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (map->event != root) break;
        const Client client = ClientWithin(x, pidAtom, map->window);
        pids[map->window] = client.pid;
        const xcb_window_t sized = client.pid ? client.window : map->window;
        auto* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, sized), nullptr);
        std::printf("map %lld %u %u %ux%u %d %u\n", at, map->window, client.pid, geometry ? geometry->width : 0u, geometry ? geometry->height : 0u,
                    map->override_redirect ? 1 : 0, sized);
        std::free(geometry);
        break;
      }
      case XCB_UNMAP_NOTIFY: {
        const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
        if (unmap->event != root) break;
        std::printf("unmap %lld %u %u\n", at, unmap->window, pids.count(unmap->window) ? pids[unmap->window] : 0u);
        break;
      }
      default:
        break;
    }
    std::fflush(stdout);
    std::free(event);
  }
  return 0;
}
