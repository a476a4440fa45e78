#pragma once

#include <QWidget>

#include "core/window_flow.h"
#include "windows/skin.h"

namespace zolvue::core {
class PageTable;
}
namespace zolvue::platform {
class Desktop;
}

namespace zolvue::windows {

// The tray menu: home page, restore, close and cancel. It stays open until one is chosen.
class Form5 : public QWidget, public core::FlowWindow {
  Q_OBJECT

 public:
  Form5(core::WindowFlow& flow, platform::Desktop& desktop, const core::PageTable& pages);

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
  const core::PageTable& pages_;
  Skin skin_;
};

}  // namespace zolvue::windows
