#pragma once

#include <QString>

#include <memory>

#include "demo_site.h"

namespace zolvue::testing_support {

// The demo service on a free loopback port, for the length of a test.
class DemoServer {
 public:
  explicit DemoServer(demo::VersionState state = demo::VersionState::Current);
  ~DemoServer();

  QString Root() const;  // http://127.0.0.1:PORT
  QString Url(const QString& path) const { return Root() + path; }
  int Port() const { return port_; }
  demo::DemoSite& Site() { return *site_; }

  // Takes the service away and brings it back on the same port.
  void Stop();
  void Restart();

 private:
  std::unique_ptr<demo::DemoSite> site_;
  demo::VersionState state_;
  int port_ = 0;
};

}  // namespace zolvue::testing_support
