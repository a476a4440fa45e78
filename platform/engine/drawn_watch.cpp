/*
 * Runs a stored callback once, after the page's console report and then the next rendering of its
 * view's Quick window, with one timer bounding both waits.
 */
#include "platform/engine/drawn_watch.h"

#include <QQuickWidget>
#include <QQuickWindow>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <utility>

namespace zolvue::platform {

DrawnWatch::DrawnWatch(QWebEnginePage& page)
    : QObject(&page), page_(page), report_(QStringLiteral("zolvue-drawn-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
  giveUp_.setSingleShot(true);
  connect(&giveUp_, &QTimer::timeout, this, &DrawnWatch::Done);
}

void DrawnWatch::WhenDrawn(std::function<void()> then) {
  // A replaced call's pending rendering would otherwise end the new wait early.
  disconnect(viewDrew_);
  then_ = std::move(then);
  giveUp_.start(kGiveUpAfterMs);
  // The second frame callback runs only once the frame of the first has been drawn.
  page_.runJavaScript(QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => console.debug(%1)));").arg(u'"' + report_ + u'"'),
                      QWebEngineScript::ApplicationWorld);
}

bool DrawnWatch::TakeReport(const QString& line) {
  if (line != report_) return false;
  // A report arriving after the wait timed out is still swallowed, but starts nothing.
  if (then_) Reported();
  return true;
}

// The view is the engine's Qt Quick widget: its next drawing holds the frame.
void DrawnWatch::Reported() {
  const QWebEngineView* view = QWebEngineView::forPage(&page_);
  auto* quick = view ? qobject_cast<QQuickWidget*>(view->focusProxy()) : nullptr;
  if (!quick || !quick->quickWindow()) {
    QMetaObject::invokeMethod(this, &DrawnWatch::Done, Qt::QueuedConnection);
    return;
  }
  // Queued, so the callback runs from the event loop, not in the middle of rendering.
  viewDrew_ = connect(quick->quickWindow(), &QQuickWindow::afterRendering, this, &DrawnWatch::Done, Qt::QueuedConnection);
  // Restarts the timer: a report at 450 ms moves the limit from 500 to 550.
  giveUp_.start(kViewDrawsWithinMs);
}

void DrawnWatch::Done() {
  disconnect(viewDrew_);
  giveUp_.stop();
  // Emptied before the call, so the callback may itself call WhenDrawn.
  if (auto then = std::exchange(then_, nullptr)) then();
}

}  // namespace zolvue::platform
