#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "core/page_guard.h"

class QWebEnginePage;
class QWebEngineView;

namespace zolvue::platform {

// Notices a page whose scripts keep it from answering: a cheap script in the program's own
// world, sent while none is outstanding, that a page whose scripts run on without end never
// answers. Only a page shown in its view, and not waiting on one of its dialogs, is judged.
class HangWatch : public QObject {
  Q_OBJECT

 public:
  static constexpr int kAnswerWithinMs = 3000;

  // `inDialog`: whether the page waits on one of its dialogs.
  HangWatch(QWebEnginePage& page, std::function<bool()> inDialog);

  // Watches the page while it is shown in `view`.
  void Watch(QWebEngineView* view);

  // A script has kept the page from answering for a while.
  bool NotAnswering() const { return notAnswering_; }
  // When the script the page has not answered was sent (or the page last came back to be judged).
  core::GuardClock::time_point UnansweredSince() const;

  // The page's renderer has gone, and with it whatever it held.
  void RendererEnded();

 signals:
  // The page has stopped answering; it may come back by itself.
  void StoppedAnswering();
  // A page that had stopped answering answers again.
  void AnsweringAgain();

 private:
  struct Pulse;
  void Heartbeat();

  QWebEnginePage& page_;
  std::function<bool()> inDialog_;
  QPointer<QWebEngineView> view_;
  std::shared_ptr<Pulse> pulse_;
  bool notAnswering_ = false;
  QTimer heartbeat_;
};

}  // namespace zolvue::platform
