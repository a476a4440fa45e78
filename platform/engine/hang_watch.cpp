#include "platform/engine/hang_watch.h"

#include <QEvent>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <deque>
#include <utility>

namespace zolvue::platform {
namespace {

using Clock = core::GuardClock;

int MsUntil(Clock::time_point from, Clock::time_point now, int within) {
  return within - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - from).count());
}

}  // namespace

// The probes out to one renderer, oldest first. A probe sent to a renderer that is no longer the
// page's is never answered (the engine drops it with the process), so they are kept per renderer.
struct HangWatch::Pulse {
  qint64 renderer = 0;
  struct Probe {
    quint64 number;
    Clock::time_point sent;
  };
  std::deque<Probe> out;
};

HangWatch::HangWatch(QWebEnginePage& page, std::function<bool()> inDialog) : page_(page), inDialog_(std::move(inDialog)), pulse_(std::make_shared<Pulse>()) {
  pace_.setSingleShot(true);
  judge_.setSingleShot(true);
  connect(&pace_, &QTimer::timeout, this, [this] {
    if (pulse_->out.empty() && Wanted()) Send();
  });
  connect(&judge_, &QTimer::timeout, this, &HangWatch::Judge);
  // A page that loads is watched while it does: the loading overlay waits on it.
  connect(&page, &QWebEnginePage::loadStarted, this, [this] {
    if (pulse_->out.empty() && !pace_.isActive() && Wanted()) Send();
  });
  connect(&page, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
    if (!pulse_->out.empty() && pulse_->renderer != pid) Forget();
    if (pid > 0 && pulse_->out.empty() && !pace_.isActive() && Wanted()) Send();
  });
}

void HangWatch::Watch(QWebEngineView* view) {
  if (view_) view_->removeEventFilter(this);
  view_ = view;
  if (view) view->installEventFilter(this);
}

// Shown or hidden with its window (the tray takes the window away): hidden, nothing is judged or
// sent; shown again, the page's time to answer starts afresh.
bool HangWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Hide) {
    pace_.stop();
    judge_.stop();
  } else if (watched == view_ && event->type() == QEvent::Show) {
    if (!pulse_->out.empty())
      Rejudge();
    else if (Wanted())
      Send();
  }
  return false;
}

bool HangWatch::Shown() const { return view_ && view_->isVisible(); }

// Whether there is reason to look: the user acted a moment ago, or a page loads; and something
// to look at: a page shown, with a renderer.
bool HangWatch::Wanted() const {
  if (!Shown() || page_.renderProcessPid() <= 0) return false;
  return Clock::now() - lastAct_ < std::chrono::milliseconds(kAfterActMs) || page_.isLoading();
}

bool HangWatch::Probing() const { return !pulse_->out.empty() || pace_.isActive(); }

Clock::time_point HangWatch::UnansweredSince() const { return pulse_->out.empty() ? Clock::time_point() : pulse_->out.front().sent; }

void HangWatch::UserActed() {
  lastAct_ = Clock::now();
  if (!pulse_->out.empty()) return;
  pace_.stop();
  Send();
}

void HangWatch::ProbeBehindCommand() { Send(); }

void HangWatch::Send() {
  const qint64 renderer = page_.renderProcessPid();
  // Nothing to ask while the page has no renderer (it died, and nothing has loaded since).
  if (!Shown() || renderer <= 0) return;
  if (pulse_->renderer != renderer) {
    if (!pulse_->out.empty()) Forget();
    pulse_->renderer = renderer;
  }
  const auto now = Clock::now();
  const quint64 number = ++nextProbe_;
  pulse_->out.push_back({number, now});
  ++probesSent_;
  pace_.stop();
  if (pulse_->out.size() == 1) {
    judgedFrom_ = now;
    judge_.start(kAnswerWithinMs);
  }
  QPointer<HangWatch> self(this);
  // Answered also as the page is destroyed: only the shared pulse is touched then.
  page_.runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [pulse = pulse_, self, number](const QVariant&) {
    while (!pulse->out.empty() && pulse->out.front().number <= number) pulse->out.pop_front();
    if (!self) return;
    // From the event loop: the answer comes inside one of the engine's own tasks.
    QMetaObject::invokeMethod(
        self,
        [self, pulse] {
          if (self && pulse == self->pulse_) self->Answered();
        },
        Qt::QueuedConnection);
  });
}

void HangWatch::Answered() {
  if (std::exchange(notAnswering_, false)) emit AnsweringAgain();
  if (!pulse_->out.empty()) {
    // A later probe is still out: its own time to answer runs from when it went.
    judgedFrom_ = std::max(judgedFrom_, pulse_->out.front().sent);
    judge_.start(std::max(0, MsUntil(judgedFrom_, Clock::now(), kAnswerWithinMs)));
    return;
  }
  judge_.stop();
  if (Wanted() && !pace_.isActive()) pace_.start(kPaceMs);
}

void HangWatch::Judge() {
  // A page waiting on its dialog, or not shown, is not one to judge; its time starts again when
  // it comes back.
  if (pulse_->out.empty() || notAnswering_ || inDialog_() || !Shown()) return;
  const int left = MsUntil(std::max(judgedFrom_, pulse_->out.front().sent), Clock::now(), kAnswerWithinMs);
  if (left > 0) return judge_.start(left);
  notAnswering_ = true;
  emit StoppedAnswering();
}

void HangWatch::Rejudge() {
  if (pulse_->out.empty() || notAnswering_) return;
  judgedFrom_ = Clock::now();
  judge_.start(kAnswerWithinMs);
}

void HangWatch::DialogEnded() { Rejudge(); }

// The probes went to a renderer that is no longer the page's: they are answered by no one, and
// say nothing of the page now. A page that did not answer has gone with its renderer.
void HangWatch::Forget() {
  pulse_ = std::make_shared<Pulse>();
  judge_.stop();
  if (std::exchange(notAnswering_, false)) emit AnsweringAgain();
}

void HangWatch::RendererEnded() {
  pace_.stop();
  Forget();
}

}  // namespace zolvue::platform
