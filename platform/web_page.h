#pragma once

#include <QPointer>
#include <QWebEnginePage>

class QWebEngineView;

namespace zolvue::platform {

class FullScreenWindow;
class WebEngine;

// A page with the policies every Zolvue browser shares: new windows open as our own pop-ups,
// HTML5 full screen fills the screen, the page goes only to web addresses, and whatever a page
// may ask of the user's machine (camera, microphone, location, notifications, files, storage,
// protocol handlers, credentials) is denied.
class WebPage : public QWebEnginePage {
  Q_OBJECT

 public:
  WebPage(WebEngine& engine, QObject* parent);
  ~WebPage() override;

  // The view the page returns to when full screen ends.
  void SetHomeView(QWebEngineView* view) { homeView_ = view; }
  bool IsFullScreen() const { return fullScreen_ != nullptr; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  void HandleFullScreen(QWebEngineFullScreenRequest request);

  QPointer<QWebEngineView> homeView_;
  FullScreenWindow* fullScreen_ = nullptr;
};

}  // namespace zolvue::platform
