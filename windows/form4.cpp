#include "windows/form4.h"

#include <QCloseEvent>

#include "platform/desktop.h"
#include "windows/form4_skin.h"
#include "windows/window_placement.h"

namespace zolvue::windows {

Form4::Form4(core::WindowFlow& flow, platform::Desktop& desktop) : SkinnedWindow(Taskbar::Unlisted, kForm4Skin, desktop), flow_(flow) {
  resize(ToPixels({0, 0, kForm4DesignWidth, kForm4DesignHeight}).size());

  skin_.OnClick(form4::Label1, [this] { flow_.DismissTip(); });
  // Esc only puts the tip away for now; staying away for good is the word's to say.
  skin_.OnKey(Qt::Key_Escape, [this] { hide(); });
}

void Form4::Load() {
  const core::Rect picture = skin_.Geometry(form4::Image1);
  SizeAndCentre(*this, picture.width, picture.height, desktop_.UsableAreaTwips(this));
}

// The tip has no other way to close than its words; a close from the window manager (Alt+F4)
// says the same.
void Form4::closeEvent(QCloseEvent* event) {
  event->ignore();
  flow_.DismissTip();
}

}  // namespace zolvue::windows
