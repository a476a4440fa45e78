#pragma once

#include <QPointer>
#include <QWidget>

#include "core/window_flow.h"
#include "windows/control_table.h"
#include "windows/skin.h"

namespace zolvue::platform {
class BrowserFactory;
class Desktop;
}  // namespace zolvue::platform

namespace zolvue::windows {

// A window of the flow drawn by its skin: a frameless top-level widget holding the controls of
// its layout table. Only the main window has a taskbar entry; the others are tool windows that
// ask to be left off it and belong with their owner, the main window, where they have one.
class SkinnedWindow : public QWidget, public core::FlowWindow {
  Q_OBJECT

 public:
  enum class Taskbar { Listed, Unlisted };

  void Show() override;  // visible, in front and active
  void Hide() override { hide(); }
  bool IsVisible() const override { return isVisible(); }

  Skin& Controls() { return skin_; }

  // The window this one opens over (for the main window, the splash); it is not a Qt parent, so
  // each window keeps its own life.
  void SetOwner(QWidget* owner) { owner_ = owner; }

 protected:
  SkinnedWindow(Taskbar taskbar, ControlTable table, platform::Desktop& desktop, platform::BrowserFactory* browsers = nullptr);

  QWidget* Owner() const { return owner_; }

  Skin skin_;
  platform::Desktop& desktop_;

 private:
  Taskbar taskbar_;
  QPointer<QWidget> owner_;
};

}  // namespace zolvue::windows
