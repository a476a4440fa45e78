#include "platform/engine/page_permissions.h"

#include <QAuthenticator>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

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
}

}  // namespace zolvue::platform
