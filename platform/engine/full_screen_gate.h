#pragma once

#include <QObject>
#include <QPointer>

#include "core/page_guard.h"

class QWebEngineFullScreenRequest;
class QWebEnginePage;
class QWebEngineView;

namespace zolvue::platform {

class FullScreenWindow;

// HTML5 full screen for a page, only at the user's word: a page fills the screen only after a
// click or key press of the user's own in it (`activation`), and leaves it back to its view.
class FullScreenGate : public QObject {
 public:
  FullScreenGate(QWebEnginePage& page, core::UserActivation& activation);
  ~FullScreenGate() override;

  // The view the page returns to when full screen ends; none, no full screen.
  void SetHomeView(QWebEngineView* view) { homeView_ = view; }
  bool IsFullScreen() const { return fullScreen_ != nullptr; }

 private:
  void Handle(QWebEngineFullScreenRequest request);
  void EndRefused(int checksLeft);
  static constexpr int kRefusedChecks = 40;
  static constexpr int kRefusedCheckMs = 50;

  QWebEnginePage& page_;
  core::UserActivation& activation_;
  QPointer<QWebEngineView> homeView_;
  FullScreenWindow* fullScreen_ = nullptr;
};

}  // namespace zolvue::platform
