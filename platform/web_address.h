#pragma once

#include <QUrl>

namespace zolvue::platform {

// Only addresses a browser should open: http or https with a host. Everything else (local
// files, script addresses, other programs' schemes) would start something we never meant to.
inline bool IsWebAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme();
  return scheme.compare(u"http", Qt::CaseInsensitive) == 0 || scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

// An address of the site itself: the site root's scheme, host and port (the default port
// written or not), any path, and no user name or password.
inline bool IsSiteAddress(const QUrl& url, const QUrl& siteRoot) {
  if (!IsWebAddress(url) || !IsWebAddress(siteRoot) || !url.userInfo().isEmpty()) return false;
  const auto defaultPort = [](const QUrl& address) { return address.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80; };
  return url.scheme().compare(siteRoot.scheme(), Qt::CaseInsensitive) == 0 && url.host(QUrl::FullyEncoded) == siteRoot.host(QUrl::FullyEncoded) &&
         url.port(defaultPort(url)) == siteRoot.port(defaultPort(siteRoot));
}

// Where a page may take itself or one of its frames. The page itself only to web addresses, so
// that nothing but the site's pages ever fills the window and no other program is asked to open
// anything. A frame inside a page may also hold the documents pages make for themselves (an
// empty frame, inline markup, data: and blob: contents, as players and embeds use): these run
// with no origin of their own, or the page's, and reach nothing outside it.
inline bool MayNavigate(const QUrl& url, bool mainFrame) {
  if (IsWebAddress(url)) return true;
  if (mainFrame || !url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"about") return url.path() == u"blank" || url.path() == u"srcdoc";
  return scheme == u"data" || scheme == u"blob";
}

}  // namespace zolvue::platform
