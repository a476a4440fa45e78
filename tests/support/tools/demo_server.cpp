/*
 * Runs a demo site on a port picked at start, remembers that port, and can rebuild the site on it,
 * so addresses given out earlier keep working.
 */
#include "tests/support/tools/demo_server.h"

#include <stdexcept>

namespace zolvue::testing_support {

DemoServer::DemoServer(demo::VersionState state) : site_(std::make_unique<demo::DemoSite>()), state_(state) {
  site_->SetVersionState(state);
  if (!site_->Start(0)) throw std::runtime_error("the demo service did not start");
  port_ = site_->Port();
}

DemoServer::~DemoServer() { site_->Stop(); }

QString DemoServer::Root() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void DemoServer::Stop() { site_->Stop(); }

void DemoServer::Restart() {
  site_->Stop();
  // Read before the old site is replaced, so a version state changed during the test carries over.
  state_ = site_->CurrentVersionState();
  site_ = std::make_unique<demo::DemoSite>();
  site_->SetVersionState(state_);
  if (!site_->Start(port_)) throw std::runtime_error("the demo service did not come back on its port");
}

}  // namespace zolvue::testing_support
