#include "tests/support/tools/demo_server.h"

#include <stdexcept>

namespace zolvue::testing_support {

DemoServer::DemoServer(demo::VersionState state) : site_(std::make_unique<demo::DemoSite>()), state_(state) {
  site_->set_version_state(state);
  if (!site_->start(0)) throw std::runtime_error("the demo service did not start");
  port_ = site_->port();
}

DemoServer::~DemoServer() { site_->stop(); }

QString DemoServer::Root() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void DemoServer::Stop() { site_->stop(); }

void DemoServer::Restart() {
  site_->stop();
  state_ = site_->version_state();
  site_ = std::make_unique<demo::DemoSite>();
  site_->set_version_state(state_);
  if (!site_->start(port_)) throw std::runtime_error("the demo service did not come back on its port");
}

}  // namespace zolvue::testing_support
