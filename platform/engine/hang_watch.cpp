#include "platform/engine/hang_watch.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <utility>

namespace zolvue::platform {

// A cheap script in the program's own world, sent while none is outstanding: a page whose
// scripts run on without end never answers it.
struct HangWatch::Pulse {
  bool outstanding = false;
  core::GuardClock::time_point sent;
};

HangWatch::HangWatch(QWebEnginePage& page, std::function<bool()> inDialog)
    : page_(page), inDialog_(std::move(inDialog)), pulse_(std::make_shared<Pulse>()) {
  connect(&heartbeat_, &QTimer::timeout, this, &HangWatch::Heartbeat);
}

void HangWatch::Watch(QWebEngineView* view) {
  view_ = view;
  heartbeat_.start(500);
}

core::GuardClock::time_point HangWatch::UnansweredSince() const { return pulse_->sent; }

void HangWatch::RendererEnded() {
  pulse_ = std::make_shared<Pulse>();
  notAnswering_ = false;
}

void HangWatch::Heartbeat() {
  const auto now = core::GuardClock::now();
  if (inDialog_() || !view_ || !view_->isVisible()) {
    // A page waiting on its dialog, or not shown, is not one to judge.
    if (pulse_->outstanding) pulse_->sent = now;
    return;
  }
  if (pulse_->outstanding) {
    if (!notAnswering_ && now - pulse_->sent >= std::chrono::milliseconds(kAnswerWithinMs)) {
      notAnswering_ = true;
      emit StoppedAnswering();
    }
    return;
  }
  pulse_->outstanding = true;
  pulse_->sent = now;
  QPointer<HangWatch> self(this);
  // Answered also as the page is destroyed: only the shared pulse is touched then.
  page_.runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [pulse = pulse_, self](const QVariant&) {
    pulse->outstanding = false;
    if (!self) return;
    QMetaObject::invokeMethod(
        self,
        [self] {
          if (self && std::exchange(self->notAnswering_, false)) emit self->AnsweringAgain();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace zolvue::platform
