#include "platform/desktop/window_move.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/desktop/x11.h"

namespace zolvue::platform {
namespace {

#if ZOLVUE_HAVE_XCB
// X numbers buttons from 1: left, middle, right.
uint32_t XButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::MiddleButton:
      return 2;
    case Qt::RightButton:
      return 3;
    default:
      return 1;
  }
}

// Screen coordinates as the X server counts them: each screen's origin is the same in both, the
// rest is scaled by the window's factor.
QPoint ToDevicePixels(const QWidget& window, QPoint logical) {
  const QScreen* screen = window.screen();
  const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
  return origin + (QPointF(logical - origin) * window.devicePixelRatioF()).toPoint();
}
#endif

Qt::MouseButton HeldButton() {
  const Qt::MouseButtons held = QGuiApplication::mouseButtons();
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
    if (held.testFlag(button)) return button;
  return Qt::LeftButton;
}

}  // namespace

bool StartSystemMove(QWidget& window, QPoint grabbedAt, Qt::MouseButton button) {
  QWindow* handle = window.windowHandle();
  if (!handle) return false;
#if ZOLVUE_HAVE_XCB
  if (xcb_connection_t* connection = x11::Connection()) {
    // Qt's own request measures from the last pointer event mapped through the window's new place,
    // one step ahead of where the window was put, and always names the left button, so a
    // right-button move would outlive its release.
    const xcb_atom_t moveResize = x11::Atom(connection, "_NET_WM_MOVERESIZE");
    if (!x11::WindowManagerSupports(connection, moveResize)) return false;
    constexpr uint32_t kMove = 8;
    const QPoint at = ToDevicePixels(window, grabbedAt);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = moveResize;
    message.data.data32[0] = static_cast<uint32_t>(at.x());
    message.data.data32[1] = static_cast<uint32_t>(at.y());
    message.data.data32[2] = kMove;
    message.data.data32[3] = XButton(button);
    message.data.data32[4] = 1;  // a normal application asks
    // The window manager can take the pointer only once our press's grab is let go.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_send_event(connection, 0, x11::Root(connection), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
  }
#endif
  (void)grabbedAt;
  (void)button;
  return handle->startSystemMove();
}

void SkinDrag::Start(QWidget* window) {
  Stop();
  window_ = window;
  pressedAt_ = QCursor::pos();
  offset_ = window->pos() - pressedAt_;
  byHand_ = false;
  filtering_ = true;
  QCoreApplication::instance()->installEventFilter(this);
}

void SkinDrag::Stop() {
  window_ = nullptr;
  if (!filtering_) return;
  filtering_ = false;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool SkinDrag::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      if (!window_ || QGuiApplication::mouseButtons() == Qt::NoButton) {
        // The button came up where we could not see it.
        Stop();
        return false;
      }
      const QPoint cursor = QCursor::pos();
      if (cursor == pressedAt_) return true;
      // The window is first put where the pointer has taken it so far, and the window manager
      // is told that place of the pointer with it; one that measures from wherever the pointer
      // is when it takes over (a Wayland compositor's) then loses only the moment between.
      window_->move(cursor + offset_);
      if (!byHand_) {
        if (StartSystemMove(*window_, cursor, HeldButton())) {
          Stop();
          return true;
        }
        byHand_ = true;
      }
      // As in the window manager's own move loop, the window gets no moves while dragged.
      return true;
    }
    case QEvent::MouseButtonRelease:
      Stop();
      return false;
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace zolvue::platform
