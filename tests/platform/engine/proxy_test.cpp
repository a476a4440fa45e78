// The desktop's proxy through the real engine, wherever the user set it (GNOME's settings, KDE's,
// the environment), with HTTP, SOCKS5 and a configuration script: the version page, the lobby, its
// film and a download go through the proxy and only through it (the service's name is known to
// the stand-in proxies alone), a change made while the program runs is followed, and each way the
// proxy fails has its own line naming it, with the page back by itself once the proxy is.
//
// The engine reads its proxy settings as it starts, so each case runs in a process of its own
// (ctest runs every test so); run together in one process, all but the first are skipped.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine/desktop_proxy.h"
#include "platform/engine/popup_window.h"
#include "platform/engine/unreachable_page.h"
#include "platform/engine/web_engine.h"
#include "platform/engine/web_engine_browser.h"
#include "platform/engine/web_page.h"
#include "tests/support/fakes/browser_window.h"
#include "tests/support/sessions/session_bus.h"
#include "tests/support/tools/child_process.h"
#include "tests/support/tools/flaky_service.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"

namespace zolvue::platform {
namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::FlakyService;
using testing_support::WaitUntil;

constexpr auto kLoadLimit = 5000ms;
constexpr core::ReloadBackoff::Policy kRetries{.first = 500ms, .longest = 2000ms, .stable = 60000ms};
// How many loads may go by before a change of the settings is taken: the engine takes a change of
// KDE's file a moment after it is written, and loads on loopback are quick.
constexpr int kProbes = 60;
// The service's name, which only the stand-in proxies know.
const QString kServiceName = QStringLiteral("zolvue.test");

const QByteArray kVersion = "<HTML><HEAD><TITLE>qorvav11</TITLE></HEAD><BODY></BODY></HTML>";
const QByteArray kLobby =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>lobby</title></head><body>"
    "<video id='film' src='/film.webm' muted width='320' height='180'></video></body></html>";

// GLib ends a process whose session bus goes away, taking it for the session's end; the test's own
// bus goes before the test does.
void OutliveTheSessionBus() {
  void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!gio) return;
  using BusGet = void* (*)(int, void*, void**);
  using SetExitOnClose = void (*)(void*, int);
  const auto get = reinterpret_cast<BusGet>(dlsym(gio, "g_bus_get_sync"));
  const auto setExitOnClose = reinterpret_cast<SetExitOnClose>(dlsym(gio, "g_dbus_connection_set_exit_on_close"));
  constexpr int kSessionBus = 2;
  if (void* bus = get && setExitOnClose ? get(kSessionBus, nullptr, nullptr) : nullptr) setExitOnClose(bus, 0);
}

quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

// proxy_standin.py on loopback, logging what it carries.
class StandInProxy {
 public:
  static std::unique_ptr<StandInProxy> Start(const QString& kind, const QString& mode, quint16 servicePort, quint16 port = 0) {
    auto proxy = std::unique_ptr<StandInProxy>(new StandInProxy);
    const QString out = proxy->folder_.filePath(QStringLiteral("out"));
    proxy->log_ = proxy->folder_.filePath(QStringLiteral("log"));
    auto process = ChildProcess::Start(
        {.argv = {"/usr/bin/python3", ZOLVUE_PROXY_STANDIN, "--kind", kind.toStdString(), "--mode", mode.toStdString(), "--port", std::to_string(port), "--map",
                  QStringLiteral("%1=127.0.0.1:%2").arg(kServiceName).arg(servicePort).toStdString(), "--log", proxy->log_.toStdString()},
         .outputFile = out.toStdString()});
    if (!process) return nullptr;
    proxy->process_.emplace(std::move(*process));
    const auto portWritten = [&out] {
      QFile file(out);
      return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toUShort() : quint16{0};
    };
    if (!WaitUntil([&] { return portWritten() != 0; }, 10000)) return nullptr;
    proxy->port_ = portWritten();
    return proxy;
  }

  quint16 Port() const { return port_; }
  QString Name() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  // How many requests for `path` on the service it carried.
  int Carried(const QString& path) const {
    QFile file(log_);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (line.contains(kServiceName.toLatin1()) && (path.isEmpty() || line.endsWith(path.toLatin1()))) ++count;
    return count;
  }
  // A SOCKS5 proxy is handed the name, never an address looked up around it.
  bool HandedTheName() const {
    QFile file(log_);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("SOCKS " + kServiceName.toLatin1() + ":");
  }

 private:
  StandInProxy() = default;
  QTemporaryDir folder_;
  QString log_;
  std::optional<ChildProcess> process_;
  quint16 port_ = 0;
};

class ProxyTest : public testing::Test {
 protected:
  ProxyTest() {
    service.Serve(QStringLiteral("/version.html"), "text/html", kVersion);
    service.Serve(QStringLiteral("/lobby.html"), "text/html; charset=utf-8", kLobby);
    service.Serve(QStringLiteral("/film.webm"), "video/webm", QByteArray(4096, 'x'));
    service.Serve(QStringLiteral("/film.zip"), "application/octet-stream", QByteArray(4096, 'z'));
  }
  ~ProxyTest() override {
    window.reset();
    // The engine goes with the process: it cannot be started again with other settings.
  }

  // Starts the engine once per process, after `prepare` has set the desktop's settings.
  bool StartEngine() {
    static bool started = false;
    if (std::exchange(started, true)) return false;
    UnreachablePage::SetTiming({kLoadLimit, kRetries});
    engine = new WebEngine(QStringLiteral("proxy-test"));
    window = std::make_unique<testing_support::BrowserWindow>(*engine);
    return true;
  }

  QString Url(const QString& path) const { return QStringLiteral("http://%1:%2%3").arg(kServiceName).arg(service.Port()).arg(path); }
  WebEngineBrowser& Browser() { return *window->browser; }
  QWebEnginePage& Page() { return *Browser().Page(); }
  UnreachablePage& Unreachable() { return *static_cast<QWebEngineView*>(Browser().View())->findChild<UnreachablePage*>(); }
  bool Showing(const QString& url) { return !Unreachable().isVisible() && Page().url() == QUrl(url) && !Page().title().isEmpty(); }

  // The version page (in a browser no one sees, as the splash's), the lobby, its film and a
  // download all go through `proxy`; the service is reached by no other way.
  void EverythingGoesThrough(const StandInProxy& proxy) {
    WebEngineBrowser unseen(engine->Pages(), nullptr);
    QSignalSpy complete(&unseen, &Browser::DocumentComplete);
    unseen.Navigate(Url(QStringLiteral("/version.html")));
    ASSERT_TRUE(WaitUntil([&] { return !complete.isEmpty(); }, 20000)) << "the version page never completed";
    EXPECT_TRUE(unseen.RootMarkup().value_or("").starts_with("<HTML><HEAD><TITLE>qorvav11")) << "the version page did not come";
    EXPECT_EQ(proxy.Carried(QStringLiteral("/version.html")), 1);

    const int lobbies = proxy.Carried(QStringLiteral("/lobby.html"));
    Browser().Navigate(Url(QStringLiteral("/lobby.html")));
    ASSERT_TRUE(WaitUntil([&] { return Showing(Url(QStringLiteral("/lobby.html"))); }, 20000)) << "the lobby never came";
    EXPECT_EQ(proxy.Carried(QStringLiteral("/lobby.html")), lobbies + 1);
    EXPECT_TRUE(WaitUntil([&] { return proxy.Carried(QStringLiteral("/film.webm")) > 0; })) << "the film did not go through the proxy";
    Browser().Navigate(Url(QStringLiteral("/film.zip")));
    EXPECT_TRUE(WaitUntil([&] { return proxy.Carried(QStringLiteral("/film.zip")) > 0; })) << "the download did not go through the proxy";
    // Whatever reached the service went through the proxy.
    EXPECT_EQ(service.Requests(QStringLiteral("/lobby.html")), lobbies + 1);
  }

  // Loads `url` and waits for the load to end, whichever way.
  void LoadToItsEnd(const QString& url) {
    bool ended = false;
    const auto watch = QObject::connect(&Page(), &QWebEnginePage::loadingChanged, [&](const QWebEngineLoadingInfo& info) {
      if (info.url() == QUrl(url) && info.status() != QWebEngineLoadingInfo::LoadStartedStatus) ended = true;
    });
    Browser().Navigate(url);
    WaitUntil([&] { return ended; }, 20000);
    QObject::disconnect(watch);
  }

  // Loads the lobby again until `proxy` carries it: the new setting is followed while running.
  // The number of loads it took.
  int LoadsUntilCarriedBy(const StandInProxy& proxy) {
    for (int load = 1; load <= kProbes; ++load) {
      const QString path = QStringLiteral("/lobby.html?probe%1").arg(++attempts);
      LoadToItsEnd(Url(path));
      if (proxy.Carried(path) > 0 && Showing(Url(path))) return load;
    }
    ADD_FAILURE() << "the change was never followed";
    return -1;
  }

  // Loads the lobby, under a new address each time, until Zolvue's own page says `line` (a change
  // of KDE's file reaches the engine a moment after it is written); a browser no one sees, as the
  // splash's, then names the proxy too.
  void FailsWith(const QString& line) {
    bool shown = false;
    for (int load = 0; load < kProbes && !shown; ++load) {
      failing = Url(QStringLiteral("/lobby.html?failing%1").arg(++attempts));
      LoadToItsEnd(failing);
      shown = Unreachable().isVisible() && Unreachable().Sentence() == line;
    }
    EXPECT_TRUE(shown) << "shown: " << Unreachable().Sentence().toStdString() << "; wanted: " << line.toStdString();
    WebEngineBrowser unseen(engine->Pages(), nullptr);
    QSignalSpy complete(&unseen, &Browser::DocumentComplete);
    unseen.Navigate(Url(QStringLiteral("/version.html?%1").arg(attempts)));
    ASSERT_TRUE(WaitUntil([&] { return !complete.isEmpty(); }, 20000));
    EXPECT_EQ(unseen.ProxyFailure(), line) << "the splash would not name the proxy";
  }

  static WebEngine* engine;
  FlakyService service;
  std::unique_ptr<testing_support::BrowserWindow> window;
  QTemporaryDir home;
  QString failing;  // the address of the last load that was to fail
  int attempts = 0;
};

WebEngine* ProxyTest::engine = nullptr;

// The environment, as any program reads it: HTTP, SOCKS5 (names resolved by the proxy) and a
// configuration script, each read as the engine starts.
TEST_F(ProxyTest, TheEnvironmentsProxyHttp) {
  auto proxy = StandInProxy::Start(QStringLiteral("http"), QStringLiteral("forward"), service.Port());
  ASSERT_TRUE(proxy);
  qputenv("http_proxy", QStringLiteral("http://%1").arg(proxy->Name()).toUtf8());
  if (!StartEngine()) GTEST_SKIP() << "needs a process of its own";
  EverythingGoesThrough(*proxy);
}

TEST_F(ProxyTest, TheEnvironmentsProxySocks5) {
  auto proxy = StandInProxy::Start(QStringLiteral("socks5"), QStringLiteral("forward"), service.Port());
  ASSERT_TRUE(proxy);
  qputenv("all_proxy", QStringLiteral("socks5://%1").arg(proxy->Name()).toUtf8());
  if (!StartEngine()) GTEST_SKIP() << "needs a process of its own";
  EverythingGoesThrough(*proxy);
  EXPECT_TRUE(proxy->HandedTheName()) << "the service's name was looked up around the proxy";
}

TEST_F(ProxyTest, TheEnvironmentsConfigurationScript) {
  auto proxy = StandInProxy::Start(QStringLiteral("http"), QStringLiteral("forward"), service.Port());
  ASSERT_TRUE(proxy);
  service.Serve(
      QStringLiteral("/proxy.pac"), "application/x-ns-proxy-autoconfig",
      QStringLiteral("function FindProxyForURL(url, host) { return dnsDomainIs(host, '.test') ? 'PROXY %1' : 'DIRECT'; }").arg(proxy->Name()).toUtf8());
  qputenv("auto_proxy", QStringLiteral("http://127.0.0.1:%1/proxy.pac").arg(service.Port()).toUtf8());
  if (!StartEngine()) GTEST_SKIP() << "needs a process of its own";
  EverythingGoesThrough(*proxy);
}

// KDE's settings: HTTP, then SOCKS5, then a configuration script, each taken while the program
// runs; then the ways a proxy fails, each with its own line naming it, and the page back by itself
// once the proxy is.
TEST_F(ProxyTest, KdesSettingsAreFollowedAndEachFailureHasItsOwnWords) {
  auto http = StandInProxy::Start(QStringLiteral("http"), QStringLiteral("forward"), service.Port());
  auto socks = StandInProxy::Start(QStringLiteral("socks5"), QStringLiteral("forward"), service.Port());
  auto gate = StandInProxy::Start(QStringLiteral("http"), QStringLiteral("auth"), service.Port());
  auto broken = StandInProxy::Start(QStringLiteral("http"), QStringLiteral("fail"), service.Port());
  ASSERT_TRUE(http && socks && gate && broken);
  ASSERT_TRUE(home.isValid());
  QDir(home.path()).mkpath(QStringLiteral(".config"));
  const QString config = home.filePath(QStringLiteral(".config/kioslaverc"));
  const auto set = [&](const QString& settings) {
    QFile file(config + QStringLiteral(".new"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[Proxy Settings]\n" + settings + "\n").toUtf8());
    file.close();
    ASSERT_TRUE(QFile::remove(config) || !QFile::exists(config));
    ASSERT_TRUE(file.rename(config));
  };
  const auto manual = [](const QString& key, const QString& proxy) { return QStringLiteral("ProxyType=1\n%1=%2").arg(key, proxy); };
  set(manual(QStringLiteral("httpProxy"), QStringLiteral("http://127.0.0.1 %1").arg(http->Port())));
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
  qputenv("XDG_CURRENT_DESKTOP", "KDE");
  qputenv("KDE_SESSION_VERSION", "5");
  if (!StartEngine()) GTEST_SKIP() << "needs a process of its own";
  EverythingGoesThrough(*http);

  set(manual(QStringLiteral("socksProxy"), QStringLiteral("socks://127.0.0.1 %1").arg(socks->Port())));
  EXPECT_GT(LoadsUntilCarriedBy(*socks), 0);
  EXPECT_TRUE(socks->HandedTheName());
  service.Serve(QStringLiteral("/proxy.pac"), "application/x-ns-proxy-autoconfig",
                QStringLiteral("function FindProxyForURL(url, host) { return 'PROXY %1'; }").arg(http->Name()).toUtf8());
  set(QStringLiteral("ProxyType=2\nProxy Config Script=http://127.0.0.1:%1/proxy.pac").arg(service.Port()));
  EXPECT_GT(LoadsUntilCarriedBy(*http), 0);

  // A proxy that refuses, then comes back on its port: the page comes by itself.
  const quint16 away = FreePort();
  set(manual(QStringLiteral("httpProxy"), QStringLiteral("http://127.0.0.1 %1").arg(away)));
  ASSERT_TRUE(WaitUntil([&] { return ProxyNameFor(QUrl(Url({}))) == QStringLiteral("127.0.0.1:%1").arg(away).toStdString(); }));
  FailsWith(QStringLiteral(u"代理服务器连接失败：127.0.0.1:%1").arg(away));
  auto back = StandInProxy::Start(QStringLiteral("http"), QStringLiteral("forward"), service.Port(), away);
  ASSERT_TRUE(back);
  EXPECT_TRUE(WaitUntil([&] { return Showing(failing); }, 20000)) << "not back by itself";
  EXPECT_GT(back->Carried(QUrl(failing).path() + "?" + QUrl(failing).query()), 0);

  // One that cannot reach the service (502).
  set(manual(QStringLiteral("httpProxy"), QStringLiteral("http://127.0.0.1 %1").arg(broken->Port())));
  ASSERT_TRUE(WaitUntil([&] { return ProxyNameFor(QUrl(Url({}))) == broken->Name().toStdString(); }));
  FailsWith(QStringLiteral(u"代理服务器无法连接到服务器：%1").arg(broken->Name()));

  // One that wants a login: the question names it, in Chinese; turned down, the page says so;
  // answered, the lobby comes through it.
  set(manual(QStringLiteral("httpProxy"), QStringLiteral("http://127.0.0.1 %1").arg(gate->Port())));
  ASSERT_TRUE(WaitUntil([&] { return ProxyNameFor(QUrl(Url({}))) == gate->Name().toStdString(); }));
  int asked = 0;
  bool answer = false;
  QString question;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(top);
      if (!dialog || dialog->objectName() != QStringLiteral("ProxyLogin") || !dialog->isVisible()) continue;
      ++asked;
      for (auto* label : dialog->findChildren<QLabel*>()) question += label->text();
      if (!answer) {
        dialog->reject();
        continue;
      }
      dialog->findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("viewer"));
      dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
      dialog->accept();
    }
  });
  answerer.start(50);
  const QString login = QStringLiteral(u"代理服务器需要登录：%1").arg(gate->Name());
  Browser().Navigate(Url(QStringLiteral("/lobby.html?login")));
  EXPECT_TRUE(WaitUntil([&] { return Unreachable().isVisible() && Unreachable().Sentence() == login; }, 20000))
      << "shown: " << Unreachable().Sentence().toStdString();
  EXPECT_GT(asked, 0);
  EXPECT_TRUE(question.contains(gate->Name())) << question.toStdString();
  answer = true;
  EXPECT_TRUE(WaitUntil([&] { return Showing(Url(QStringLiteral("/lobby.html?login"))); }, 20000)) << "the login was not taken";
  EXPECT_GT(gate->Carried(QStringLiteral("/lobby.html?login")), 0);
}

// GNOME's settings, written with gsettings into dconf on a session bus of the test's own: a
// configuration script as the engine starts, then SOCKS5 and HTTP while it runs, then the script
// again; and a proxy that refuses.
TEST_F(ProxyTest, GnomesSettingsAreReadAndFollowed) {
  if (!testing_support::ToolsInstalled({"gsettings", "dbus-daemon"}) ||
      !QFile::exists(QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.system.proxy.gschema.xml")))
    GTEST_SKIP() << "needs gsettings, dbus-daemon and gsettings-desktop-schemas";
  ASSERT_TRUE(home.isValid());
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
  QDir(home.path()).mkpath(QStringLiteral("runtime"));
  QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("runtime")).toUtf8());
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  qunsetenv("GSETTINGS_BACKEND");
  auto bus = testing_support::SessionBus::Start();
  ASSERT_TRUE(bus);
  qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus->Address()));
  const auto gsettings = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"gsettings", "set"});
    ASSERT_TRUE(testing_support::RunTool(arguments)) << arguments[2] << " " << arguments[3];
  };
  auto http = StandInProxy::Start(QStringLiteral("http"), QStringLiteral("forward"), service.Port());
  auto socks = StandInProxy::Start(QStringLiteral("socks5"), QStringLiteral("forward"), service.Port());
  ASSERT_TRUE(http && socks);
  service.Serve(QStringLiteral("/proxy.pac"), "application/x-ns-proxy-autoconfig",
                QStringLiteral("function FindProxyForURL(url, host) { return 'PROXY %1'; }").arg(http->Name()).toUtf8());
  gsettings({"org.gnome.system.proxy", "autoconfig-url", QStringLiteral("http://127.0.0.1:%1/proxy.pac").arg(service.Port()).toStdString()});
  gsettings({"org.gnome.system.proxy", "mode", "auto"});
  // The environment is what the engine would read on GNOME without Zolvue: it must not be used.
  qputenv("http_proxy", "http://127.0.0.1:9");
  if (!StartEngine()) GTEST_SKIP() << "needs a process of its own";
  OutliveTheSessionBus();
  EverythingGoesThrough(*http);

  gsettings({"org.gnome.system.proxy.socks", "host", "127.0.0.1"});
  gsettings({"org.gnome.system.proxy.socks", "port", std::to_string(socks->Port())});
  int handed = ProxyChangesHandedOver();
  gsettings({"org.gnome.system.proxy", "mode", "manual"});
  ASSERT_TRUE(WaitUntil([&] { return ProxyNameFor(QUrl(Url({}))) == socks->Name().toStdString() && ProxyChangesHandedOver() > handed; }))
      << "the change never reached the engine";
  EXPECT_EQ(LoadsUntilCarriedBy(*socks), 1) << "not followed from the next load";
  EXPECT_TRUE(socks->HandedTheName());

  handed = ProxyChangesHandedOver();
  gsettings({"org.gnome.system.proxy.http", "host", "127.0.0.1"});
  gsettings({"org.gnome.system.proxy.http", "port", std::to_string(http->Port())});
  ASSERT_TRUE(WaitUntil([&] { return ProxyNameFor(QUrl(Url({}))) == http->Name().toStdString() && ProxyChangesHandedOver() > handed; }));
  EXPECT_EQ(LoadsUntilCarriedBy(*http), 1) << "not followed from the next load";

  const quint16 away = FreePort();
  handed = ProxyChangesHandedOver();
  gsettings({"org.gnome.system.proxy.http", "port", std::to_string(away)});
  ASSERT_TRUE(
      WaitUntil([&] { return ProxyNameFor(QUrl(Url({}))) == QStringLiteral("127.0.0.1:%1").arg(away).toStdString() && ProxyChangesHandedOver() > handed; }));
  FailsWith(QStringLiteral(u"代理服务器连接失败：127.0.0.1:%1").arg(away));

  gsettings({"org.gnome.system.proxy", "mode", "auto"});
  ASSERT_TRUE(WaitUntil([&] { return DesktopProxy().mode == core::ProxyConfig::Mode::Automatic; }));
  EXPECT_TRUE(WaitUntil([&] { return Showing(failing); }, 20000)) << "not back by itself";
  EXPECT_GT(http->Carried(QUrl(failing).path() + "?" + QUrl(failing).query()), 0);
}

}  // namespace
}  // namespace zolvue::platform
