#pragma once

#include <QPointer>
#include <QWebEnginePage>

class QWebEngineView;

namespace zolvue::platform {

class FullScreenWindow;
class WebEngine;

// A page with the policies every Zolvue browser shares: new windows open as our own pop-ups,
// HTML5 full screen fills the screen, and camera, microphone, location and notification
// requests are denied.
class WebPage : public QWebEnginePage {
  Q_OBJECT

 public:
  WebPage(WebEngine& engine, QObject* parent);
  ~WebPage() override;

  // The view the page returns to when full screen ends.
  void SetHomeView(QWebEngineView* view) { homeView_ = view; }
  bool IsFullScreen() const { return fullScreen_ != nullptr; }

 private:
  void HandleFullScreen(QWebEngineFullScreenRequest request);

  QPointer<QWebEngineView> homeView_;
  FullScreenWindow* fullScreen_ = nullptr;
};

}  // namespace zolvue::platform
