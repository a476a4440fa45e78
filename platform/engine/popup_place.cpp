#include "platform/engine/popup_place.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "core/popup_place.h"

namespace zolvue::platform {
namespace {

core::PixelRect Pixels(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

core::FrameMargins FrameOf(const QWidget& window) {
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

// What the window manager puts around a pop-up, as it framed one already open; nothing is known
// before the first has been shown.
core::FrameMargins FrameOfOthers(const QWidget& popup) {
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &popup || !other->isVisible() || other->metaObject() != popup.metaObject()) continue;
    if (other->frameGeometry() == other->geometry()) continue;
    return FrameOf(*other);
  }
  return {};
}

// The frame the window manager adds (_NET_FRAME_EXTENTS) is known only once it has framed the
// window, after it is shown: then the window is fitted, frame and all, into the work area it was
// placed in. Once only, so that the user may move it where they like afterwards. The frame may
// come after the window's last move or resize, and Qt tells of it by no event, so it is also
// looked for a while after the window shows; a desktop that frames nothing is given up on.
class FitOnceFramed : public QObject {
 public:
  FitOnceFramed(QWidget& popup, QRect room) : QObject(&popup), popup_(&popup), room_(room) {
    popup.installEventFilter(this);
    look_.setInterval(kLookMs);
    connect(&look_, &QTimer::timeout, this, [this] {
      if (++looks_ > kLooks) return deleteLater();
      Fit();
    });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Move && event->type() != QEvent::Resize && event->type() != QEvent::Show) return false;
    if (event->type() == QEvent::Show) look_.start();
    QMetaObject::invokeMethod(this, &FitOnceFramed::Fit, Qt::QueuedConnection);
    return false;
  }

 private:
  static constexpr int kLookMs = 50;
  static constexpr int kLooks = 100;

  void Fit() {
    if (!popup_ || done_ || !popup_->isVisible() || popup_->frameGeometry() == popup_->geometry()) return;
    done_ = true;
    popup_->removeEventFilter(this);
    look_.stop();
    const core::PixelRect place = core::FitOnScreen(Pixels(popup_->geometry()), Pixels(room_), FrameOf(*popup_));
    if (place != Pixels(popup_->geometry())) popup_->setGeometry(place.x, place.y, place.width, place.height);
    deleteLater();
  }

  QPointer<QWidget> popup_;
  QRect room_;
  QTimer look_;
  int looks_ = 0;
  bool done_ = false;
};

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
  new FitOnceFramed(popup, room);
}

}  // namespace zolvue::platform
