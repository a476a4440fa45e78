/*
 * Filters the whole application's events for mouse and key presses, climbs from the widget that
 * got one to its enclosing web view, and reports it when that view currently shows the watched
 * page. It consumes nothing.
 */
#include "platform/engine/user_input_watch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineView>

#include <utility>

namespace zolvue::platform {
namespace {

bool IsModifier(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
         key == Qt::Key_NumLock || key == Qt::Key_unknown;
}

}  // namespace

UserInputWatch::UserInputWatch(const QWebEnginePage& page, std::function<void(Input)> told) : page_(page), told_(std::move(told)) {
  // Installed on the application because presses land on the engine's child widget inside the
  // view, not on the view itself.
  if (qApp) qApp->installEventFilter(this);
}

bool UserInputWatch::eventFilter(QObject* watched, QEvent* event) {
  Input input;
  if (event->type() == QEvent::MouseButtonPress) {
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) return false;
    input = Input::Click;
  } else if (event->type() == QEvent::KeyPress) {
    if (IsModifier(static_cast<QKeyEvent*>(event)->key())) return false;
    input = Input::Key;
  } else {
    return false;
  }
  // A press reaches the window's QWindow before its widget; only the widget's delivery counts.
  if (!watched->isWidgetType()) return false;
  for (QObject* object = watched; object; object = object->parent()) {
    if (auto* view = qobject_cast<QWebEngineView*>(object)) {
      // Compared at each press, so a page moved to another view is still matched.
      if (view->page() == &page_) told_(input);
      break;
    }
  }
  return false;
}

}  // namespace zolvue::platform
