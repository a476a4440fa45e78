/*
 * Matches request paths to handlers, trying the exact table before the prefix list.
 */
#include "router.h"

#include <algorithm>

namespace zolvue::demo {

// emplace keeps the first handler if a path is added twice.
void RouteTable::AddExact(std::string_view path, Handler handler) { exact_.emplace(path, std::move(handler)); }

void RouteTable::AddPrefix(std::string_view prefix, Handler handler) {
  // Kept longest first, so that "/zvrom/play/" wins over "/zvrom/".
  const auto at = std::find_if(prefixes_.begin(), prefixes_.end(), [&](const auto& entry) { return entry.first.size() < prefix.size(); });
  prefixes_.emplace(at, std::string(prefix), std::move(handler));
}

// The pointer refers into the tables; a later AddPrefix() can move the entries and leave it
// dangling.
const RouteTable::Handler* RouteTable::Find(std::string_view path) const {
  if (const auto it = exact_.find(path); it != exact_.end()) {
    return &it->second;
  }
  for (const auto& [prefix, handler] : prefixes_) {
    if (path.starts_with(prefix)) {
      return &handler;
    }
  }
  return nullptr;
}

}  // namespace zolvue::demo
