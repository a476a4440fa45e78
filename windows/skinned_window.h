#pragma once

#include <QWidget>

#include "core/window_flow.h"
#include "windows/control_table.h"
#include "windows/skin.h"

namespace zolvue::platform {
class BrowserFactory;
}

namespace zolvue::windows {

// A window of the flow drawn by its skin: a frameless top-level widget holding the controls of
// its layout table. Only the main window has a taskbar entry; the others are tool windows that
// ask to be left off it.
class SkinnedWindow : public QWidget, public core::FlowWindow {
  Q_OBJECT

 public:
  enum class Taskbar { Listed, Unlisted };

  void Show() override;  // visible, in front and active
  void Hide() override { hide(); }
  bool IsVisible() const override { return isVisible(); }

  Skin& Controls() { return skin_; }

 protected:
  SkinnedWindow(Taskbar taskbar, ControlTable table, platform::BrowserFactory* browsers = nullptr);

  Skin skin_;

 private:
  Taskbar taskbar_;
};

}  // namespace zolvue::windows
