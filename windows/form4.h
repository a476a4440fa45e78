#pragma once

#include <QWidget>

#include "core/window_flow.h"
#include "windows/skin.h"

namespace zolvue::platform {
class Desktop;
}

namespace zolvue::windows {

// The tray tip: shows where the window went when it is minimized to the tray, until dismissed.
class Form4 : public QWidget, public core::FlowWindow {
  Q_OBJECT

 public:
  Form4(core::WindowFlow& flow, platform::Desktop& desktop);

  void Load() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return isVisible(); }

  Skin& Controls() { return skin_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  core::WindowFlow& flow_;
  platform::Desktop& desktop_;
  Skin skin_;
};

}  // namespace zolvue::windows
