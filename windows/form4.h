#pragma once

#include "core/window_flow.h"
#include "windows/skinned_window.h"

namespace zolvue::platform {
class Desktop;
}

namespace zolvue::windows {

// The tray tip: shows where the window went when it is minimized to the tray, until dismissed.
class Form4 : public SkinnedWindow {
  Q_OBJECT

 public:
  Form4(core::WindowFlow& flow, platform::Desktop& desktop);

  void Load() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  core::WindowFlow& flow_;
};

}  // namespace zolvue::windows
