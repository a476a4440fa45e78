#include "platform/engine/popup_place.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "core/popup_place.h"

namespace zolvue::platform {
namespace {

core::PixelRect Pixels(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// What the window manager puts around a pop-up, as it framed one already open; nothing is known
// before the first has been shown.
core::FrameMargins FrameOfOthers(const QWidget& popup) {
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &popup || !other->isVisible() || other->metaObject() != popup.metaObject()) continue;
    const QRect outer = other->frameGeometry();
    const QRect inner = other->geometry();
    if (outer == inner) continue;
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(), outer.bottom() - inner.bottom()};
  }
  return {};
}

}  // namespace

void PlacePopup(QWidget& popup, const QWidget* opener, QRect requested, int cascade) {
  QScreen* screen = opener ? opener->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect over = opener ? opener->frameGeometry() : room;
  const QRect fallback(QPoint(), popup.size());
  // A page's tiny window (a tracking pixel's, a 1x1 trick) takes the ordinary size instead.
  if (requested.width() <= 100 || requested.height() <= 100) requested = QRect();
  const core::PixelRect place = core::PlacePopup(Pixels(over), Pixels(room), Pixels(requested), Pixels(fallback), FrameOfOthers(popup), cascade);
  popup.setGeometry(place.x, place.y, place.width, place.height);
}

}  // namespace zolvue::platform
