#include "platform/engine/full_screen_gate.h"

#include <QTimer>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

#include "platform/engine/full_screen_window.h"

namespace zolvue::platform {

FullScreenGate::FullScreenGate(QWebEnginePage& page, core::UserActivation& activation) : page_(page), activation_(activation) {
  page.settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  connect(&page, &QWebEnginePage::fullScreenRequested, this, &FullScreenGate::Handle);
}

FullScreenGate::~FullScreenGate() { delete fullScreen_; }

void FullScreenGate::Handle(QWebEngineFullScreenRequest request) {
  if (request.toggleOn()) {
    // Only the user's own click or key press in the page lets it fill the screen; a page that
    // keeps asking is refused without a word.
    if (fullScreen_ || !homeView_ || !activation_.TakeForFullScreen(core::GuardClock::now())) {
      if (fullScreen_) return request.reject();
      // Refused, the engine would hold the page's request open for good and take no other, the
      // user's included: it is let through inside the page's own view and ended straight away.
      request.accept();
      EndRefused(kRefusedChecks);
      return;
    }
    request.accept();
    fullScreen_ = new FullScreenWindow(homeView_);
  } else {
    request.accept();
    if (!fullScreen_) return;
    activation_.LeftFullScreen();
    delete std::exchange(fullScreen_, nullptr);
    if (homeView_) homeView_->window()->activateWindow();
  }
}

// Ends full screen let through inside the view, once the page is in it: an end that reaches the
// page while it is still going in leaves its request, and every later one, waiting for good.
void FullScreenGate::EndRefused(int checksLeft) {
  QPointer<FullScreenGate> self(this);
  page_.runJavaScript(QStringLiteral("document.fullscreenElement !== null"), QWebEngineScript::ApplicationWorld, [self, checksLeft](const QVariant& in) {
    if (!self) return;
    if (in.toBool() || checksLeft <= 0) return self->page_.triggerAction(QWebEnginePage::ExitFullScreen);
    QTimer::singleShot(kRefusedCheckMs, self, [self, checksLeft] {
      if (self) self->EndRefused(checksLeft - 1);
    });
  });
}

}  // namespace zolvue::platform
