// External addresses: what the user's browser is handed, and what is refused.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>

#include <string>

#include "platform/desktop/qt_desktop.h"

namespace zolvue::platform {
namespace {

std::string Str(const QString& s) { return s.toStdString(); }

// External addresses

// Stands in for every program QDesktopServices could start.
class OpenedAddresses : public QObject {
  Q_OBJECT

 public:
  static inline const QStringList kSchemes = {
      QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("file"),  QStringLiteral("ftp"), QStringLiteral("javascript"),
      QStringLiteral("mailto"), QStringLiteral("data"),  QStringLiteral("about"), QStringLiteral(""),
  };

  OpenedAddresses() {
    for (const QString& scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~OpenedAddresses() override {
    for (const QString& scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }

  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

TEST(LaunchExternal, PassesTheSitesOwnAddressesUnchanged) {
  const struct {
    const char* root;
    const char* address;
  } cases[] = {
      {"http://www.zolvue.com", "http://www.zolvue.com"},
      {"http://www.zolvue.com", "http://www.zolvue.com/zvdl.html"},
      {"http://www.zolvue.com", "http://www.zolvue.com/play.asp?id=12&part=3#top"},
      {"http://www.zolvue.com", "HTTP://WWW.Zolvue.com/Film"},
      {"http://www.zolvue.com", "http://www.zolvue.com:80/zvdl.html"},
      {"https://video.example.com", "https://video.example.com:443/"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/search.asp?word=大片"},
      {"http://[::1]:8080", "http://[::1]:8080/zvdl.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " " + c.address);
    OpenedAddresses handlers;
    QtDesktop desktop(QString::fromUtf8(c.root));
    desktop.LaunchExternal(QString::fromUtf8(c.address));
    ASSERT_EQ(handlers.opened.size(), 1);
    EXPECT_EQ(handlers.opened.first(), QUrl(QString::fromUtf8(c.address)));
  }
  OpenedAddresses handlers;
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  desktop.LaunchExternal(QStringLiteral("http://www.zolvue.com/play.asp?id=12&part=3#top"));
  ASSERT_EQ(handlers.opened.size(), 1);
  EXPECT_EQ(handlers.opened.first().toString(), QStringLiteral("http://www.zolvue.com/play.asp?id=12&part=3#top"));
}

TEST(LaunchExternal, RefusesEverythingOffTheSiteAndSaysWhereWithoutItsSecrets) {
  const QStringList addresses = {
      QStringLiteral("file:///etc/passwd"),
      QStringLiteral("javascript:alert(1)"),
      QStringLiteral("ftp://www.zolvue.com/"),
      QStringLiteral(""),
      QStringLiteral("http://"),
      QStringLiteral("https://"),
      QStringLiteral("http:///etc/passwd"),
      QStringLiteral("mailto:someone@zolvue.com"),
      QStringLiteral("data:text/html,<script>alert(1)</script>"),
      QStringLiteral("about:blank"),
      QStringLiteral("/etc/passwd"),
      QStringLiteral("www.zolvue.com"),
      QStringLiteral("xdg-open http://www.zolvue.com"),
      QStringLiteral("https://www.zolvue.com/zvdl.html"),
      QStringLiteral("http://www.zolvue.com:8080/zvdl.html"),
      QStringLiteral("http://zolvue.com/"),
      QStringLiteral("http://www.zolvue.com.evil.example/zvdl.html"),
      QStringLiteral("http://www.zolvue.com@evil.example/zvdl.html"),
      QStringLiteral("http://evil.example/?next=http://www.zolvue.com"),
      QStringLiteral("http://user:secret@www.zolvue.com/"),
      QStringLiteral("http://evil.example/steal?token=secret#secret"),
      QStringLiteral("http://evil.example/secret/"),
  };
  QStringList said;
  static QStringList* sink = nullptr;
  sink = &said;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
  {
    OpenedAddresses handlers;
    QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
    for (const QString& address : addresses) desktop.LaunchExternal(address);
    for (const QUrl& url : std::as_const(handlers.opened)) ADD_FAILURE() << Str(url.toString());
  }
  qInstallMessageHandler(previous);

  EXPECT_EQ(said.size(), addresses.size()) << Str(said.join('\n'));
  for (const QString& message : std::as_const(said)) EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << Str(message);
  EXPECT_TRUE(said.contains(QStringLiteral("zolvue: not opening an address off the site in the browser (http://evil.example)"))) << Str(said.join('\n'));
}

// A page of another site whose link the user clicked goes to the user's browser as it is; an
// address that is not a web page, or that carries a user part (which may show a host to the eye
// that is not the one it goes to), goes nowhere.
TEST(OpenOtherSite, HandsTheUsersBrowserWebAddressesOnly) {
  const struct {
    const char* address;
    bool opened;
  } cases[] = {
      {"http://evil.example/login.html", true},
      {"https://news.example.org/a?b=c#d", true},
      {"http://www.zolvue.com/zvdl.html", true},
      {"http://127.0.0.1:8080/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@zolvue.com", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"ftp://evil.example/", false},
      {"http://", false},
      {"evil.example", false},
      {"http://www.zolvue.com@evil.example/", false},
      {"http://user:secret@evil.example/", false},
  };
  QStringList said;
  static QStringList* sink = nullptr;
  sink = &said;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    OpenedAddresses handlers;
    QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
    desktop.OpenOtherSite(QString::fromUtf8(c.address));
    EXPECT_EQ(handlers.opened, c.opened ? QList<QUrl>{QUrl(QString::fromUtf8(c.address))} : QList<QUrl>{});
  }
  qInstallMessageHandler(previous);
  for (const QString& message : std::as_const(said)) EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << Str(message);
}

}  // namespace
}  // namespace zolvue::platform

#include "addresses_test.moc"
