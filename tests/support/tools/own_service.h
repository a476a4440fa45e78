#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

namespace zolvue::testing_support {

// A service of the test's own on loopback: its version page names `version` (the program's own
// unless told, so the program is current), and `pages` adds what else it serves. It serves until
// destroyed.
class OwnService {
 public:
  explicit OwnService(const std::function<void(httplib::Server&)>& pages, const std::string& version = "qorvav11") {
    server_.Get("/zvpcs.asp", [version](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>" + version + "</title></head><body></body></html>", "text/html");
    });
    pages(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ > 0) serving_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~OwnService() {
    if (!serving_.joinable()) return;
    server_.stop();
    serving_.join();
  }
  OwnService(const OwnService&) = delete;
  OwnService& operator=(const OwnService&) = delete;

  bool Serving() const { return port_ > 0; }
  std::string Root() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread serving_;
};

}  // namespace zolvue::testing_support
