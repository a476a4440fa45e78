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
// world (a probe), which a page whose scripts run on without end never answers. Probes go out
// only when a hung page would matter: when the user acts (a click or key in the page, a choice of
// page), for a moment after, and while a page loads under the loading overlay; once the page
// answers, the watch sleeps until the next. A page left alone costs nothing. Only a page shown
// in its view, and not waiting on one of its dialogs, is judged.
class HangWatch : public QObject {
  Q_OBJECT

 public:
  static constexpr int kAnswerWithinMs = 3000;
  // While there is reason to look, the next probe follows the page's answer after this.
  static constexpr int kPaceMs = 500;
  // How long after the user's act the watch goes on looking: what the act set off in the page
  // (a click's handler) may start only after the first probe was answered.
  static constexpr int kAfterActMs = 1000;

  // `inDialog`: whether the page waits on one of its dialogs.
  HangWatch(QWebEnginePage& page, std::function<bool()> inDialog);

  // Watches the page while it is shown in `view`.
  void Watch(QWebEngineView* view);

  // The user acted: a probe goes out now, unless one is out already.
  void UserActed();
  // The user's choice has just been handed to the engine: a probe goes out right behind it,
  // which the renderer answers only once it has got past the page the user left.
  void ProbeBehindCommand();
  // The page's dialog has gone: its time to answer starts again.
  void DialogEnded();
  // The page's renderer has gone, and with it whatever it held.
  void RendererEnded();

  // A script has kept the page from answering for a while.
  bool NotAnswering() const { return notAnswering_; }
  // When the oldest probe the page has not answered went out.
  core::GuardClock::time_point UnansweredSince() const;

  // For tests: how many probes have gone out, and whether more will without the user.
  int ProbesSent() const { return probesSent_; }
  bool Probing() const;

 signals:
  // The page has stopped answering; it may come back by itself.
  void StoppedAnswering();
  // A page that had stopped answering answers again, or its renderer has gone.
  void AnsweringAgain();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Pulse;
  bool Shown() const;
  bool Wanted() const;
  void Send();
  void Answered();
  void Judge();
  void Rejudge();
  void Forget();

  QWebEnginePage& page_;
  std::function<bool()> inDialog_;
  QPointer<QWebEngineView> view_;
  std::shared_ptr<Pulse> pulse_;
  bool notAnswering_ = false;
  QTimer pace_;   // the next probe, while there is reason to look
  QTimer judge_;  // when the oldest probe's time to answer is up
  core::GuardClock::time_point lastAct_;
  // When the oldest probe's time to answer started: when it went out, or later, when the page
  // came back to be judged (its dialog gone, its view shown again).
  core::GuardClock::time_point judgedFrom_;
  quint64 nextProbe_ = 0;
  int probesSent_ = 0;
};

}  // namespace zolvue::platform
