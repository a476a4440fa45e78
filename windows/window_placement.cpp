#include "windows/window_placement.h"

#include <QWidget>

namespace zolvue::windows {

QRect ToPixels(const core::Rect& twips) {
  return QRect(core::TwipsToPixels(twips.left), core::TwipsToPixels(twips.top), core::TwipsToPixels(twips.width), core::TwipsToPixels(twips.height));
}

namespace {

// The skin's windows have one size each: fixed, a tiling compositor floats them at that size
// instead of stretching them over the screen with their picture in a corner.
void Place(QWidget& window, const QRect& place) {
  window.setFixedSize(place.size());
  window.move(place.topLeft());
}

}  // namespace

void SizeAndCentre(QWidget& window, float widthTwips, float heightTwips, const core::Rect& usable) {
  core::Rect rect{0, 0, widthTwips, heightTwips};
  core::PlaceOnScreen(rect, usable);
  Place(window, ToPixels(rect));
}

void SizeAndCentreOn(QWidget& window, float widthTwips, float heightTwips, const QWidget& owner) {
  const QRect outer = owner.frameGeometry();
  core::Rect rect{0, 0, widthTwips, heightTwips};
  core::CenterOnScreen(rect, {outer.width() * core::kTwipsPerPixel, outer.height() * core::kTwipsPerPixel});
  rect.left += outer.left() * core::kTwipsPerPixel;
  rect.top += outer.top() * core::kTwipsPerPixel;
  Place(window, ToPixels(rect));
}

void ShowAndActivate(QWidget& window) {
  // A window minimised for want of a tray comes back the same way as one hidden in it.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

// Qt can miss the window manager restoring a window from the taskbar and go on taking it for
// minimised, and then asks nothing of the window manager; it is told the window is back first.
void Minimize(QWidget& window) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.showMinimized();
}

}  // namespace zolvue::windows
