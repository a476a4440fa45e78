/*
 * Filters the whole application's events and turns media key presses into session commands while a
 * film is active.
 */
#include "platform/media/media_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/media/media_session.h"

namespace zolvue::platform {

// The application object must exist before this one and outlive it, since constructor and
// destructor both dereference it.
MediaKeys::MediaKeys(MediaSession& session) : session_(session) { QCoreApplication::instance()->installEventFilter(this); }

MediaKeys::~MediaKeys() { QCoreApplication::instance()->removeEventFilter(this); }

bool MediaKeys::eventFilter(QObject* watched, QEvent* event) {
  // Key releases pass through, even when their press was consumed below.
  if (event->type() != QEvent::KeyPress || !session_.Active()) return QObject::eventFilter(watched, event);
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
      session_.PlayPause();
      return true;
    case Qt::Key_MediaPause:
      session_.Pause();
      return true;
    case Qt::Key_MediaStop:
      session_.Stop();
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace zolvue::platform
