#pragma once

#include <QWidget>

#include "core/window_flow.h"
#include "windows/skin.h"

namespace zolvue::core {
class PageTable;
}
namespace zolvue::platform {
class BrowserFactory;
class Desktop;
}  // namespace zolvue::platform

namespace zolvue::windows {

// The main window: the service's site in the browser.
class Form1 : public QWidget, public core::FlowWindow {
  Q_OBJECT

 public:
  Form1(core::WindowFlow& flow, platform::Desktop& desktop, platform::BrowserFactory& browsers, const core::PageTable& pages);

  void Load() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return isVisible(); }

  Skin& Controls() { return skin_; }

 private:
  core::WindowFlow& flow_;
  platform::Desktop& desktop_;
  const core::PageTable& pages_;
  Skin skin_;
};

}  // namespace zolvue::windows
