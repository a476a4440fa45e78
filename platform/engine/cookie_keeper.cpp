#include "platform/engine/cookie_keeper.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>

namespace zolvue::platform {
namespace {

// The engine's cookie database writes what waits once this many changes have come (each set or
// removal is one), and otherwise thirty seconds after the first.
constexpr int kChangesThatWrite = 512;

}  // namespace

const QString& CookieKeeper::OwnHost() {
  static const QString host = QStringLiteral("cookie-writer.invalid");
  return host;
}

CookieKeeper::CookieKeeper(QWebEngineCookieStore& store) : store_(store) { connect(&store_, &QWebEngineCookieStore::cookieAdded, this, &CookieKeeper::Added); }

void CookieKeeper::Added(const QNetworkCookie& cookie) {
  // A cookie that ends with the session never goes to disk: nothing to hurry.
  if (cookie.domain() == OwnHost() || cookie.isSessionCookie()) return;
  // The engine tells of a cookie again each time a page sets it; only what is new needs a write.
  const QByteArray key = cookie.domain().toUtf8() + '\n' + cookie.path().toUtf8() + '\n' + cookie.name();
  const auto known = written_.constFind(key);
  if (known != written_.constEnd() && *known == cookie.value()) return;
  written_.insert(key, cookie.value());
  // All a page's cookies of one answer come together; one write takes them all.
  if (writing_) return;
  writing_ = true;
  QTimer::singleShot(0, this, &CookieKeeper::Write);
}

void CookieKeeper::Write() {
  writing_ = false;
  const QUrl origin(QStringLiteral("http://") + OwnHost() + QLatin1Char('/'));
  QNetworkCookie own(QByteArrayLiteral("zolvue_write"), QByteArrayLiteral("1"));
  own.setPath(QStringLiteral("/"));
  own.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
  for (int change = 0; change < kChangesThatWrite; change += 2) {
    store_.setCookie(own, origin);
    store_.deleteCookie(own, origin);
  }
}

}  // namespace zolvue::platform
