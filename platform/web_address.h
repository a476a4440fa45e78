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

}  // namespace zolvue::platform
