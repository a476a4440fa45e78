#pragma once

#include "core/window_flow.h"
#include "windows/skinned_window.h"

namespace zolvue::core {
class PageTable;
}
namespace zolvue::platform {
class Desktop;
}

namespace zolvue::windows {

// The tray menu: home page, restore, close and cancel. It stays open until one is chosen.
class Form5 : public SkinnedWindow {
  Q_OBJECT

 public:
  Form5(core::WindowFlow& flow, platform::Desktop& desktop, const core::PageTable& pages);

  void Load() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  core::WindowFlow& flow_;
  const core::PageTable& pages_;
};

}  // namespace zolvue::windows
