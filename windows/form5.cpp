/*
 * Wires the tray menu's picture buttons to the window flow, which carries out restore, close and
 * cancel, while the home button goes straight to the desktop and makes no flow call.
 */
#include "windows/form5.h"

#include <QCloseEvent>

#include "core/page_table.h"
#include "platform/desktop.h"
#include "windows/form5_skin.h"
#include "windows/window_placement.h"

namespace zolvue::windows {

Form5::Form5(core::WindowFlow& flow, platform::Desktop& desktop, const core::PageTable& pages)
    : SkinnedWindow(Taskbar::Unlisted, kForm5Skin, desktop), flow_(flow), pages_(pages) {
  resize(ToPixels({0, 0, kForm5Width, kForm5Height}).size());

  skin_.OnClick(form5::Image2, [this] { desktop_.LaunchExternal(QString::fromStdString(pages_.HomePage())); });
  skin_.OnClick(form5::Image3, [this] { flow_.MenuRestore(); });
  skin_.OnClick(form5::Image4, [this] { flow_.QuitNow(); });
  skin_.OnClick(form5::Image5, [this] { flow_.MenuCancel(); });
  skin_.OnKey(Qt::Key_Escape, [this] { flow_.MenuCancel(); });
}

// The background picture fills the whole window, 1125 by 2730, so the skin's constants give the
// size without asking a control for its geometry.
void Form5::Load() { SizeAndCentre(*this, kForm5Width, kForm5Height, desktop_.UsableAreaTwips(this)); }

// A close from the window manager (Alt+F4) cancels the menu.
void Form5::closeEvent(QCloseEvent* event) {
  // An ignored close event keeps Qt from hiding the window itself, leaving that to the flow.
  event->ignore();
  flow_.MenuCancel();
}

}  // namespace zolvue::windows
