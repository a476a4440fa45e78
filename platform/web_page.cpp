#include "platform/web_page.h"

#include <QAuthenticator>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/full_screen_window.h"
#include "platform/web_address.h"
#include "platform/web_engine.h"

namespace zolvue::platform {

WebPage::WebPage(WebEngine& engine, QObject* parent) : QWebEnginePage(engine.Profile(), parent) {
  settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);

  connect(this, &QWebEnginePage::newWindowRequested, this,
          [this, &engine](QWebEngineNewWindowRequest& request) { engine.OpenPopup(request, homeView_.data()); });
  connect(this, &QWebEnginePage::fullScreenRequested, this, &WebPage::HandleFullScreen);
  engine.Media().Watch(*this);

  // A video site needs none of what a page may ask of the user's machine, so every such request
  // is refused without asking the user.
  connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
    setFeaturePermission(origin, feature, PermissionDeniedByUser);
  });
  connect(this, &QWebEnginePage::fileSystemAccessRequested, this, [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
          [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
  connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
  // No password box: a page could raise one for any server to fish for the user's passwords.
  connect(this, &QWebEnginePage::authenticationRequired, this, [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
}

WebPage::~WebPage() { delete fullScreen_; }

// Asked before anything is loaded into the page or one of its frames, and before an address
// would go to the desktop. An empty page (about:blank) is made without asking; it starts nothing.
bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) { return MayNavigate(url, isMainFrame); }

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
