#include "windows/window_placement.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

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

// Qt draws a widget window as it handles the window's exposure, and sends what it drew on in the
// same breath; the next turn of the event loop comes after both.
class FirstExposure final : public QObject {
 public:
  FirstExposure(QWidget& window, std::chrono::milliseconds longest, std::function<void()> then)
      : QObject(&window), handle_(window.windowHandle()), then_(std::move(then)) {
    if (handle_) handle_->installEventFilter(this);
    QTimer::singleShot(handle_ ? longest : std::chrono::milliseconds(0), this, &FirstExposure::Done);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == handle_ && event->type() == QEvent::Expose && handle_->isExposed())
      QMetaObject::invokeMethod(this, &FirstExposure::Done, Qt::QueuedConnection);
    return false;
  }

 private:
  void Done() {
    if (!then_) return;
    if (handle_) handle_->removeEventFilter(this);
    const auto then = std::exchange(then_, nullptr);
    deleteLater();
    then();
  }

  QPointer<QWindow> handle_;
  std::function<void()> then_;
};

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

void WhenOnScreen(QWidget& window, std::chrono::milliseconds longest, std::function<void()> then) { new FirstExposure(window, longest, std::move(then)); }

}  // namespace zolvue::windows
