#pragma once

#include <QString>

class QAuthenticator;
class QUrl;
class QWidget;

namespace zolvue::platform {

// Asks the user, in Chinese, for the user name and password of the proxy at `proxyHost` (as the
// engine names it) that a load of `url` went to, and fills `authenticator`; left empty, the engine gives up on the proxy and the
// load fails as the proxy's. Only the proxy the user set is ever asked for: another host that asks
// gets nothing, so no page can fish for passwords in the proxy's name.
void AskProxyLogin(QWidget* parent, const QString& proxyHost, const QUrl& url, QAuthenticator* authenticator);

}  // namespace zolvue::platform
