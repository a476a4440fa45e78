#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

class QNetworkCookie;
class QWebEngineCookieStore;

namespace zolvue::platform {

// Has the engine write the profile's cookies to disk as soon as a site sets a cookie or changes
// one, a login above all, rather than up to thirty seconds later: a disk that fills, or a program
// killed, in between would lose it. The engine offers no call for the write, but writes at once
// when 512 changes wait; so the keeper makes that many, to a cookie of its own on a host no page
// reaches, set and taken away again.
class CookieKeeper : public QObject {
 public:
  explicit CookieKeeper(QWebEngineCookieStore& store);

  // The host of the keeper's own cookie, never a page's.
  static const QString& OwnHost();

 private:
  void Added(const QNetworkCookie& cookie);
  void Write();

  QWebEngineCookieStore& store_;
  // The last value written of each cookie (domain, path and name).
  QHash<QByteArray, QByteArray> written_;
  bool writing_ = false;
};

}  // namespace zolvue::platform
