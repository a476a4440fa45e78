#include "windows/window_placement.h"

#include <QWidget>

namespace zolvue::windows {

void SizeAndCentre(QWidget& window, float widthTwips, float heightTwips, core::ScreenSize screen) {
  core::Rect rect{0, 0, widthTwips, heightTwips};
  core::CenterOnScreen(rect, screen);
  window.setGeometry(core::TwipsToPixels(rect.left), core::TwipsToPixels(rect.top), core::TwipsToPixels(rect.width),
                     core::TwipsToPixels(rect.height));
}

void ShowAndActivate(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace zolvue::windows
