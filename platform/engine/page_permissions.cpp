#include "platform/engine/page_permissions.h"

#include <QApplication>
#include <QAuthenticator>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>

#include "platform/engine/proxy_login.h"

namespace zolvue::platform {

PagePermissions::PagePermissions(QWebEnginePage& page) {
  // A video site needs none of what a page may ask of the user's machine, so every such request
  // is refused without asking the user.
  connect(&page, &QWebEnginePage::featurePermissionRequested, this,
          [&page](const QUrl& origin, QWebEnginePage::Feature feature) { page.setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser); });
  connect(&page, &QWebEnginePage::fileSystemAccessRequested, this, [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  connect(&page, &QWebEnginePage::registerProtocolHandlerRequested, this, [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
  connect(&page, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
  // No password box: a page could raise one for any server to fish for the user's passwords.
  connect(&page, &QWebEnginePage::authenticationRequired, this, [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
  // The proxy the user set may ask for its login, over the page's window or whatever window is up
  // (the splash's pages have none).
  connect(&page, &QWebEnginePage::proxyAuthenticationRequired, this, [&page](const QUrl& url, QAuthenticator* authenticator, const QString& proxy) {
    QWidget* view = QWebEngineView::forPage(&page);
    AskProxyLogin(view ? view->window() : QApplication::activeWindow(), proxy, url, authenticator);
  });
}

}  // namespace zolvue::platform
