#pragma once

#include <QTimer>

#include <chrono>

#include "core/update_verdict.h"
#include "core/window_flow.h"
#include "windows/skinned_window.h"

namespace zolvue::core {
class PageTable;
}
namespace zolvue::platform {
class BrowserFactory;
class Desktop;
}  // namespace zolvue::platform

namespace zolvue::windows {

// The start-up window: checks the service's version page, then opens the main window, offers
// the update, or reports that the server cannot be reached and offers retry and close.
class Form2 : public SkinnedWindow {
  Q_OBJECT

 public:
  struct Options {
    // A version page that has not completed by then counts as an unreachable server.
    std::chrono::milliseconds versionTimeout{15000};
  };

  Form2(core::WindowFlow& flow, platform::Desktop& desktop, platform::BrowserFactory& browsers, const core::PageTable& pages, Options options);

  void Load() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CheckVersion();
  void OpenMain();
  void OnVersionPageComplete();
  void Act(core::UpdateVerdict verdict);

  core::WindowFlow& flow_;
  const core::PageTable& pages_;
  QTimer versionTimeout_;
};

}  // namespace zolvue::windows
