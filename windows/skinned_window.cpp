#include "windows/skinned_window.h"

#include "core/program_name.h"
#include "platform/desktop.h"
#include "windows/window_placement.h"

namespace zolvue::windows {
namespace {

Qt::WindowFlags FlagsFor(SkinnedWindow::Taskbar taskbar) {
  const Qt::WindowFlags frameless = Qt::Window | Qt::FramelessWindowHint;
  return taskbar == SkinnedWindow::Taskbar::Listed ? frameless : frameless | Qt::Tool;
}

}  // namespace

SkinnedWindow::SkinnedWindow(Taskbar taskbar, ControlTable table, platform::Desktop& desktop, platform::BrowserFactory* browsers)
    : QWidget(nullptr, FlagsFor(taskbar)), skin_(this, table, browsers), desktop_(desktop), taskbar_(taskbar) {
  // Never shown on the windows themselves, but window lists, tools and screen readers find them by it.
  setWindowTitle(QString::fromLatin1(core::kProgramName));
}

void SkinnedWindow::Show() {
  // A window manager drops the request while the window is hidden, so it is made at every show.
  if (taskbar_ == Taskbar::Unlisted) desktop_.KeepOffTaskbar(*this, owner_);
  ShowAndActivate(*this);
}

}  // namespace zolvue::windows
