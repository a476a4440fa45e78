#include "platform/web_page.h"

#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/full_screen_window.h"
#include "platform/web_engine.h"

namespace zolvue::platform {

WebPage::WebPage(WebEngine& engine, QObject* parent) : QWebEnginePage(engine.Profile(), parent) {
  settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);

  connect(this, &QWebEnginePage::newWindowRequested, this, [&engine](QWebEngineNewWindowRequest& request) { engine.OpenPopup(request); });
  connect(this, &QWebEnginePage::fullScreenRequested, this, &WebPage::HandleFullScreen);
  connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
    setFeaturePermission(origin, feature, PermissionDeniedByUser);
  });
}

WebPage::~WebPage() { delete fullScreen_; }

void WebPage::HandleFullScreen(QWebEngineFullScreenRequest request) {
  if (request.toggleOn()) {
    if (fullScreen_ || !homeView_) return request.reject();
    request.accept();
    fullScreen_ = new FullScreenWindow(homeView_);
  } else {
    request.accept();
    delete std::exchange(fullScreen_, nullptr);
    if (homeView_) homeView_->window()->activateWindow();
  }
}

}  // namespace zolvue::platform
