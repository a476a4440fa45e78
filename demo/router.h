// The demo site's routes: a handler per exact path or per path prefix, looked up by the
// request's path.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolvue::demo {

class RouteTable {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  void AddExact(std::string_view path, Handler handler);
  void AddPrefix(std::string_view prefix, Handler handler);
  // The handler of the exact path if there is one, else of the longest prefix the path starts
  // with; nullptr when none fits.
  const Handler* Find(std::string_view path) const;

 private:
  std::map<std::string, Handler, std::less<>> exact_;
  std::vector<std::pair<std::string, Handler>> prefixes_;  // longest first
};

}  // namespace zolvue::demo
