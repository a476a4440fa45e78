// The real desktop services on desktops other than an X11 one with an XEmbed tray: without any
// tray, with one that appears later, and with a StatusNotifierItem host. Each test process has
// its own X server with openbox and its own session bus, with stand-ins for the desktop's
// notification service and tray host; the window manager's own view is the witness of where
// the main window went.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/page_table.h"
#include "platform/desktop/qt_desktop.h"
#include "tests/support/fakes/fake_browser.h"
#include "tests/support/sessions/session_bus.h"
#include "tests/support/sessions/x_session.h"
#include "tests/support/tools/private_folders.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"
#include "windows/form1_skin.h"
#include "windows/program.h"

namespace zolvue::windows {
namespace {

using testing_support::DesktopStandIn;
using testing_support::RunTool;
using testing_support::WaitUntil;

const QString kRoot = QStringLiteral("http://service.test");

// The real desktop with a private application directory; what would leave the test (the user's
// browser, the end of the process) is only recorded.
class BusDesktop : public platform::Desktop {
 public:
  explicit BusDesktop(std::filesystem::path appDir) : appDir_(std::move(appDir)) {}

  void AddTrayIcon(QWidget* main, FormMouseMove onEvent, TrayMenu menu) override { real_.AddTrayIcon(main, std::move(onEvent), std::move(menu)); }
  bool HasTray() const override { return real_.HasTray(); }
  void ShowTrayStatus(const QString& status) override { real_.ShowTrayStatus(status); }
  void ShowTrayMessage(const QString& title, const QString& text) override { real_.ShowTrayMessage(title, text); }
  void SetTaskbarCaption(QWidget* window, const QString& caption) override { real_.SetTaskbarCaption(window, caption); }
  void KeepOffTaskbar(QWidget& window, const QWidget* owner) override { real_.KeepOffTaskbar(window, owner); }
  void DragMove(QWidget* window) override { real_.DragMove(window); }
  void LaunchExternal(const QString& address) override { calls.append(QStringLiteral("Launch ") + address); }
  void OpenOtherSite(const QString& address) override { calls.append(QStringLiteral("Open ") + address); }
  void ShowNote(QWidget*, const QString&, const QString& text) override { calls.append(QStringLiteral("Note ") + text); }
  bool AskYesNo(QWidget*, const QString&) override { return false; }
  core::ScreenSize ScreenSizeTwips() const override { return real_.ScreenSizeTwips(); }
  core::Rect UsableAreaTwips(const QWidget* window) const override { return real_.UsableAreaTwips(window); }
  std::filesystem::path ApplicationDirectory() const override { return appDir_; }
  std::filesystem::path UserDataDirectory() const override { return appDir_ / "user"; }
  void QuitNow() override { calls.append(QStringLiteral("QuitNow")); }

  QStringList calls;

 private:
  platform::QtDesktop real_{kRoot};
  std::filesystem::path appDir_;
};

QString Tool(const std::vector<std::string>& argv) { return QString::fromStdString(RunTool(argv).value_or("")); }

std::string Hex(WId id) { return QStringLiteral("0x%1").arg(id, 0, 16).toStdString(); }

// What openbox says of a window: listed among its clients (a taskbar shows those), iconic.
bool Listed(WId id) {
  const QString list = Tool({"xprop", "-root", "_NET_CLIENT_LIST"}).section(u'#', 1);
  for (const QString& entry : list.split(u','))
    if (entry.trimmed() == QString::fromStdString(Hex(id))) return true;
  return false;
}
QString WmState(WId id) { return Tool({"xprop", "-id", Hex(id), "WM_STATE"}); }
bool Hidden(WId id) { return Tool({"xprop", "-id", Hex(id), "_NET_WM_STATE"}).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")); }

// Runs desktop_standins.py as a client while the event loop goes on, since the program itself
// answers its calls. Its output, or nullopt when it failed.
std::optional<QByteArray> StandInClient(const QStringList& arguments) {
  QProcess client;
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  client.start(QStringLiteral("/usr/bin/python3"), QStringList{QString::fromStdString(testing_support::DesktopStandInsScript())} + arguments);
  if (!client.waitForStarted(10000)) return std::nullopt;
  if (!WaitUntil([&] { return client.state() == QProcess::NotRunning; }, 20000)) return std::nullopt;
  if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) return std::nullopt;
  return client.readAllStandardOutput();
}

// The one Notify the stand-in service was sent, once it has come and no second has followed.
std::optional<QJsonObject> TheOneNotify(const DesktopStandIn& notifications) {
  if (!WaitUntil([&] { return !notifications.Records().empty(); }, 10000)) {
    ADD_FAILURE() << "no Notify reached the service";
    return std::nullopt;
  }
  testing_support::Settle(200);
  const auto records = notifications.Records();
  if (records.size() != 1u) {
    ADD_FAILURE() << records.size() << " Notify calls, not one";
    return std::nullopt;
  }
  return QJsonDocument::fromJson(QByteArray::fromStdString(records.front())).object();
}

class OnADesktop : public testing::Test {
 protected:
  void OpenMainWindow() {
    QFile tip(appDir.filePath(QStringLiteral("data.dat")));
    ASSERT_TRUE(tip.open(QIODevice::WriteOnly));
    tip.write("off\r\n");
    tip.close();
    program = std::make_unique<Program>(desktop, browsers, core::PageTable(kRoot.toStdString()), Program::Options{});
    program->Start();
    program->Flow().OpenMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    ASSERT_TRUE(WaitUntil([&] { return Listed(Main().winId()); }, 10000));
  }

  Form1& Main() { return program->Main(); }
  QByteArray TipFile() {
    QFile tip(appDir.filePath(QStringLiteral("data.dat")));
    return tip.open(QIODevice::ReadOnly) ? tip.readAll() : QByteArray("(missing)");
  }

  // Points at the title bar's minimise-to-tray button with the real pointer and clicks it once
  // it lights up.
  void ClickMinimiseToTray() {
    // Past the double-click time, so a click soon after the last is not taken as its second.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    const QPoint local = Main().Controls().PixelRect(form1::Image14).center();
    const QPoint at = Main().mapToGlobal(local);
    // From elsewhere on the title bar first, which puts out a highlight left from an earlier click.
    const QPoint away = Main().mapToGlobal(QPoint(600, 10));
    const bool out = WaitUntil(
        [&] {
          RunTool({"xdotool", "mousemove", std::to_string(away.x()), std::to_string(away.y() + 1)});
          RunTool({"xdotool", "mousemove", std::to_string(away.x()), std::to_string(away.y())});
          return WaitUntil([&] { return Main().Controls().ControlAt(local) == form1::Image14; }, 500);
        },
        10000);
    ASSERT_TRUE(out) << "the button stayed lit";
    const bool lit = WaitUntil(
        [&] {
          RunTool({"xdotool", "mousemove", std::to_string(at.x() + 1), std::to_string(at.y())});
          RunTool({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y())});
          return WaitUntil([&] { return Main().Controls().ControlAt(local) == form1::Image4; }, 500);
        },
        10000);
    ASSERT_TRUE(lit) << "the button never lit up";
    ASSERT_TRUE(RunTool({"xdotool", "click", "1"}));
  }

  // Whether one of the program's windows (the XEmbed icon) is embedded in trayer.
  bool InTrayer() {
    const QString trayers = Tool({"xdotool", "search", "--class", "trayer"});
    for (const QString& tray : trayers.split(u'\n', Qt::SkipEmptyParts)) {
      const QString tree = Tool({"xwininfo", "-tree", "-id", tray.trimmed().toStdString()});
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &Main() && widget->testAttribute(Qt::WA_WState_Created) && tree.contains(QString::fromStdString(Hex(widget->winId())) + u' '))
          return true;
    }
    return false;
  }

  static std::optional<testing_support::ChildProcess> StartTrayer() {
    return testing_support::ChildProcess::Start(
        {.argv = {"trayer", "--edge", "top", "--align", "right", "--SetDockType", "false", "--height", "32", "--widthtype", "pixel", "--width", "96"}});
  }

  QTemporaryDir appDir;
  BusDesktop desktop{appDir.path().toStdString()};
  testing_support::FakeBrowserFactory browsers;
  std::unique_ptr<Program> program;
};

TEST_F(OnADesktop, WithoutATrayMinimiseToTrayMinimisesAndTheTaskbarBringsTheWindowBack) {
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
  ASSERT_FALSE(desktop.HasTray());
  const WId id = Main().winId();
  ClickMinimiseToTray();
  EXPECT_TRUE(WaitUntil([&] { return WmState(id).contains(QStringLiteral("Iconic")) && Hidden(id); }, 10000)) << WmState(id).toStdString();
  EXPECT_TRUE(Listed(id)) << "the window left the window manager's list: no taskbar can bring it back";
  EXPECT_FALSE(program->Flow().IsVisible(core::Form::TrayTip)) << "the tip points at a tray that is not there";
  EXPECT_EQ(TipFile(), "off\r\n");

  // A taskbar asks for the window as wmctrl does, with _NET_ACTIVE_WINDOW.
  ASSERT_TRUE(RunTool({"wmctrl", "-i", "-a", Hex(id)}));
  EXPECT_TRUE(WaitUntil([&] { return WmState(id).contains(QStringLiteral("Normal")) && !Hidden(id); }, 10000)) << WmState(id).toStdString();
  EXPECT_TRUE(Main().isVisible());

  // Minimised again, it also comes back when the program is started a second time.
  ClickMinimiseToTray();
  ASSERT_TRUE(WaitUntil([&] { return WmState(id).contains(QStringLiteral("Iconic")); }, 10000));
  program->BringForward();
  EXPECT_TRUE(WaitUntil([&] { return WmState(id).contains(QStringLiteral("Normal")) && !Hidden(id); }, 10000)) << WmState(id).toStdString();
}

TEST_F(OnADesktop, WithoutATrayMessagesGoToTheDesktopsNotifications) {
  auto notifications = DesktopStandIn::Start("notifications");
  ASSERT_TRUE(notifications);
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
  desktop.ShowTrayMessage(QStringLiteral(u"下载完成"), QStringLiteral(u"已保存到 /home/用户/下载/影片.mp4"));
  const auto notify = TheOneNotify(*notifications);
  ASSERT_TRUE(notify);
  EXPECT_EQ(notify->value(QStringLiteral("app")).toString(), QStringLiteral("Zolvue"));
  EXPECT_EQ(notify->value(QStringLiteral("icon")).toString(), QStringLiteral("zolvue"));
  EXPECT_EQ(notify->value(QStringLiteral("summary")).toString(), QStringLiteral(u"下载完成"));
  EXPECT_EQ(notify->value(QStringLiteral("body")).toString(), QStringLiteral(u"已保存到 /home/用户/下载/影片.mp4"));
  EXPECT_EQ(notify->value(QStringLiteral("replaces")).toInt(), 0);
}

TEST_F(OnADesktop, ATrayThatAppearsLaterTakesTheIconAndMinimiseGoesThereAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
  ASSERT_FALSE(desktop.HasTray());
  auto trayer = StartTrayer();
  ASSERT_TRUE(trayer);
  ASSERT_TRUE(WaitUntil([&] { return desktop.HasTray(); }, 20000)) << "trayer never took the notification area";

  // The icon goes into the tray by itself, without a context menu of its own over the form's.
  QSystemTrayIcon* icon = Main().findChild<QSystemTrayIcon*>();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->contextMenu(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return InTrayer(); }, 20000)) << "the icon never appeared in the tray";

  const WId id = Main().winId();
  ClickMinimiseToTray();
  EXPECT_TRUE(WaitUntil([&] { return !Listed(id); }, 10000)) << "the window stayed in the taskbar";
  EXPECT_TRUE(WaitUntil([&] { return program->Flow().IsVisible(core::Form::TrayTip); }, 5000));
}

// A panel with a StatusNotifierItem host that starts after the program (a login's autostart
// racing the panel, or a panel restarted) still gets the item, its menu, and the window.
TEST_F(OnADesktop, AStatusNotifierHostThatComesLaterTakesTheItem) {
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
  ASSERT_FALSE(desktop.HasTray());
  auto watcher = DesktopStandIn::Start("watcher");
  ASSERT_TRUE(watcher);
  ASSERT_TRUE(WaitUntil([&] { return !watcher->Records().empty(); }, 20000)) << "no item registered";
  const QString item = QJsonDocument::fromJson(QByteArray::fromStdString(watcher->Records().front())).object().value(QStringLiteral("item")).toString();
  ASSERT_TRUE(WaitUntil([&] { return desktop.HasTray(); }, 10000));

  const auto menu = StandInClient({QStringLiteral("menu"), item});
  ASSERT_TRUE(menu);
  QStringList labels;
  for (const QJsonValue entry : QJsonDocument::fromJson(*menu).object().value(QStringLiteral("entries")).toArray())
    labels << entry[QStringLiteral("label")].toString();
  EXPECT_EQ(labels, (QStringList{QStringLiteral(u"主页"), QStringLiteral(u"还原"), QStringLiteral(u"关闭")}));

  // Minimise goes to the tray again, and Activate brings the window back from there.
  const WId id = Main().winId();
  ClickMinimiseToTray();
  EXPECT_TRUE(WaitUntil([&] { return !Listed(id); }, 10000)) << "the window stayed in the taskbar";
  EXPECT_TRUE(WaitUntil([&] { return program->Flow().IsVisible(core::Form::TrayTip); }, 5000));
  program->Flow().DismissTip();
  ASSERT_TRUE(StandInClient({QStringLiteral("call"), item, QStringLiteral("Activate")}));
  EXPECT_TRUE(WaitUntil([&] { return Main().isVisible() && Listed(id); }, 10000));
  ASSERT_TRUE(StandInClient({QStringLiteral("call"), item, QStringLiteral("ContextMenu")}));
  EXPECT_TRUE(WaitUntil([&] { return program->Flow().IsVisible(core::Form::TrayMenu); }, 10000));
}

// A panel that comes later with both kinds of tray (KDE's shows XEmbed icons through a proxy)
// shows the program once: its host takes the item, and the XEmbed icon stays out.
TEST_F(OnADesktop, APanelThatComesLaterWithBothKindsOfTrayShowsOneIcon) {
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
  ASSERT_FALSE(desktop.HasTray());
  auto trayer = StartTrayer();
  ASSERT_TRUE(trayer);
  auto watcher = DesktopStandIn::Start("watcher");
  ASSERT_TRUE(watcher);
  ASSERT_TRUE(WaitUntil([&] { return !watcher->Records().empty() && QSystemTrayIcon::isSystemTrayAvailable(); }, 20000));
  QSystemTrayIcon* icon = Main().findChild<QSystemTrayIcon*>();
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !icon->isVisible(); }, 10000)) << "the XEmbed icon shows beside the item";
  EXPECT_TRUE(WaitUntil([&] { return !InTrayer(); }, 10000)) << "the XEmbed icon is in the tray beside the item";

  // The host going away gives the icon back to the XEmbed tray.
  watcher.reset();
  EXPECT_TRUE(WaitUntil([&] { return icon->isVisible() && InTrayer(); }, 20000)) << "no icon once the host had gone";
}

TEST_F(OnADesktop, OnAStatusNotifierHostTheItemsOwnMenuOffersTheTrayMenusEntries) {
  auto watcher = DesktopStandIn::Start("watcher");
  ASSERT_TRUE(watcher);
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
  ASSERT_TRUE(WaitUntil([&] { return !watcher->Records().empty(); }, 20000)) << "no item registered";
  const QString item = QJsonDocument::fromJson(QByteArray::fromStdString(watcher->Records().front())).object().value(QStringLiteral("item")).toString();
  ASSERT_FALSE(item.isEmpty());
  EXPECT_TRUE(desktop.HasTray());

  const auto menu = StandInClient({QStringLiteral("menu"), item});
  ASSERT_TRUE(menu);
  const QJsonObject layout = QJsonDocument::fromJson(*menu).object();
  EXPECT_NE(layout.value(QStringLiteral("path")).toString(), QStringLiteral("/NO_DBUSMENU"));
  QStringList labels;
  QMap<QString, int> ids;
  for (const QJsonValue entry : layout.value(QStringLiteral("entries")).toArray()) {
    labels << entry[QStringLiteral("label")].toString();
    ids[labels.back()] = entry[QStringLiteral("id")].toInt();
  }
  ASSERT_EQ(labels, (QStringList{QStringLiteral(u"主页"), QStringLiteral(u"还原"), QStringLiteral(u"关闭")}));

  // Activate restores, as before.
  const WId id = Main().winId();
  ClickMinimiseToTray();
  ASSERT_TRUE(WaitUntil([&] { return !Main().isVisible(); }, 10000));
  program->Flow().DismissTip();
  ASSERT_TRUE(StandInClient({QStringLiteral("call"), item, QStringLiteral("Activate")}));
  EXPECT_TRUE(WaitUntil([&] { return Main().isVisible() && Listed(id); }, 10000));

  // ContextMenu opens the skinned menu, as before.
  ASSERT_TRUE(StandInClient({QStringLiteral("call"), item, QStringLiteral("ContextMenu")}));
  EXPECT_TRUE(WaitUntil([&] { return program->Flow().IsVisible(core::Form::TrayMenu); }, 10000));
  program->Flow().MenuCancel();

  // Each entry of the exported menu does what its skinned twin does.
  ClickMinimiseToTray();
  ASSERT_TRUE(WaitUntil([&] { return !Main().isVisible(); }, 10000));
  ASSERT_TRUE(StandInClient({QStringLiteral("click"), item, QString::number(ids[QStringLiteral(u"还原")])}));
  EXPECT_TRUE(WaitUntil([&] { return Main().isVisible(); }, 10000));
  ASSERT_TRUE(StandInClient({QStringLiteral("click"), item, QString::number(ids[QStringLiteral(u"主页")])}));
  EXPECT_TRUE(WaitUntil([&] { return !desktop.calls.filter(QStringLiteral("Launch ")).isEmpty(); }, 10000));
  EXPECT_EQ(desktop.calls.filter(QStringLiteral("Launch ")), QStringList{QStringLiteral("Launch ") + QString::fromStdString(program->Pages().HomePage())});
  ASSERT_TRUE(StandInClient({QStringLiteral("click"), item, QString::number(ids[QStringLiteral(u"关闭")])}));
  EXPECT_TRUE(WaitUntil([&] { return desktop.calls.contains(QStringLiteral("QuitNow")); }, 10000));
}

// A tray host (the stand-in `kind` of watcher) there before the main window opens, or coming
// after it: the two ways Qt's own item and the program's own come to be registered.
class WithAHost : public OnADesktop, public testing::WithParamInterface<bool> {
 protected:
  // Opens the main window beside the host and gives the host's record of the item it took.
  void OpenWithAHost(const char* kind, QJsonObject& registered) {
    const bool hostFirst = GetParam();
    if (hostFirst) StartHost(kind);
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
    if (!hostFirst) StartHost(kind);
    ASSERT_TRUE(watcher);
    ASSERT_TRUE(WaitUntil([&] { return !watcher->Records().empty(); }, 20000)) << "no item registered";
    registered = QJsonDocument::fromJson(QByteArray::fromStdString(watcher->Records().front())).object();
  }

  std::optional<DesktopStandIn> watcher;

 private:
  void StartHost(const char* kind) {
    if (auto started = DesktopStandIn::Start(kind)) watcher.emplace(std::move(*started));
  }
};

// GNOME's AppIndicator extension lists an item as its connection's unique name, '@' and its path:
// the icon is shown there, so minimise goes to the tray and the item brings the window back, for
// Qt's item (a host there before the program) and the program's own (a host that comes later).
class AnAppIndicatorHost : public WithAHost {};

TEST_P(AnAppIndicatorHost, TakesTheWindowIntoTheTrayAndGivesItBack) {
  QJsonObject registered;
  ASSERT_NO_FATAL_FAILURE(OpenWithAHost("appindicator-watcher", registered));
  ASSERT_TRUE(registered.value(QStringLiteral("listed")).toString().contains(QStringLiteral("@/"))) << watcher->Records().front();
  const QString item = registered.value(QStringLiteral("item")).toString();
  ASSERT_TRUE(WaitUntil([&] { return desktop.HasTray(); }, 10000)) << "the program does not see the item the host lists";

  const WId id = Main().winId();
  ClickMinimiseToTray();
  EXPECT_TRUE(WaitUntil([&] { return !Listed(id) && !Main().isVisible(); }, 10000)) << "the window stayed in the taskbar";
  program->Flow().DismissTip();
  ASSERT_TRUE(StandInClient({QStringLiteral("call"), item, QStringLiteral("Activate")}));
  EXPECT_TRUE(WaitUntil([&] { return Main().isVisible() && Listed(id); }, 10000));

  // Dropped in the same words: the icon is gone for the program too.
  ASSERT_TRUE(StandInClient({QStringLiteral("drop"), item}));
  EXPECT_TRUE(WaitUntil([&] { return !desktop.HasTray(); }, 10000)) << "the program still believes in an icon the host dropped";
}

INSTANTIATE_TEST_SUITE_P(QtsItemAndTheProgramsOwn, AnAppIndicatorHost, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "HostFirst" : "HostLater"; });

// A host that takes the item and drops it again a second later (GNOME's AppIndicator extension
// was seen doing so): the icon is shown only while the watcher lists it, minimise never hides the
// window where nothing could bring it back, and the watcher taking the item again brings the tray
// back. Both for Qt's own item (a host there before the program) and the program's own (a host
// that comes later).
class AFickleHost : public WithAHost {};

TEST_P(AFickleHost, LeavesTheWindowReachableAndTakingTheItemBackBringsTheTrayBack) {
  QJsonObject registered;
  ASSERT_NO_FATAL_FAILURE(OpenWithAHost("watcher", registered));
  const QString item = registered.value(QStringLiteral("item")).toString();
  ASSERT_TRUE(WaitUntil([&] { return desktop.HasTray(); }, 10000));

  // Dropped: no tray, and minimise leaves the window in the taskbar.
  ASSERT_TRUE(StandInClient({QStringLiteral("drop"), item}));
  EXPECT_TRUE(WaitUntil([&] { return !desktop.HasTray(); }, 10000)) << "the program still believes in an icon the host dropped";
  const WId id = Main().winId();
  ClickMinimiseToTray();
  EXPECT_TRUE(WaitUntil([&] { return WmState(id).contains(QStringLiteral("Iconic")); }, 10000)) << WmState(id).toStdString();
  EXPECT_TRUE(Listed(id)) << "the window left the taskbar with no icon to bring it back";
  EXPECT_FALSE(program->Flow().IsVisible(core::Form::TrayTip));
  ASSERT_TRUE(RunTool({"wmctrl", "-i", "-a", Hex(id)}));
  ASSERT_TRUE(WaitUntil([&] { return WmState(id).contains(QStringLiteral("Normal")) && Main().isVisible(); }, 10000));

  // Taken again: the tray is back and minimise goes there.
  ASSERT_TRUE(StandInClient({QStringLiteral("take"), item}));
  ASSERT_TRUE(WaitUntil([&] { return desktop.HasTray(); }, 10000)) << "the icon did not come back with the host";
  ClickMinimiseToTray();
  ASSERT_TRUE(WaitUntil([&] { return !Listed(id) && !Main().isVisible(); }, 10000)) << "the window stayed in the taskbar";
  program->Flow().DismissTip();

  // Dropped while the window is in the tray: it comes back to the taskbar, minimised.
  ASSERT_TRUE(StandInClient({QStringLiteral("drop"), item}));
  EXPECT_TRUE(WaitUntil([&] { return Listed(id); }, 10000)) << "the window stayed hidden with no icon to bring it back";
  EXPECT_TRUE(WaitUntil([&] { return WmState(id).contains(QStringLiteral("Iconic")); }, 10000)) << WmState(id).toStdString();
  ASSERT_TRUE(RunTool({"wmctrl", "-i", "-a", Hex(id)}));
  EXPECT_TRUE(WaitUntil([&] { return WmState(id).contains(QStringLiteral("Normal")) && Main().isVisible(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(QtsItemAndTheProgramsOwn, AFickleHost, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "HostFirst" : "HostLater"; });

// Every tray message is the same notification on every tray: Zolvue's name, icon, picture and
// desktop entry, through the notification service; Qt's own item would send it with a generic
// icon and set its icon to "needs attention".
enum class TrayKind { None, XEmbed, QtsItem, OwnItem };

class TrayMessages : public OnADesktop, public testing::WithParamInterface<TrayKind> {};

TEST_P(TrayMessages, GoToTheNotificationServiceAsZolvueAndLeaveTheIconAlone) {
  auto notifications = DesktopStandIn::Start("notifications");
  ASSERT_TRUE(notifications);
  std::optional<DesktopStandIn> watcher;
  std::optional<testing_support::ChildProcess> trayer;
  if (auto started = GetParam() == TrayKind::QtsItem ? DesktopStandIn::Start("watcher") : std::nullopt) watcher.emplace(std::move(*started));
  if (GetParam() == TrayKind::XEmbed) {
    auto started = StartTrayer();
    ASSERT_TRUE(started);
    trayer.emplace(std::move(*started));
    ASSERT_TRUE(WaitUntil([&] { return !Tool({"xdotool", "search", "--class", "trayer"}).isEmpty(); }, 20000));
  }
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
  if (auto started = GetParam() == TrayKind::OwnItem ? DesktopStandIn::Start("watcher") : std::nullopt) watcher.emplace(std::move(*started));
  QString item;
  if (watcher) {
    ASSERT_TRUE(WaitUntil([&] { return !watcher->Records().empty(); }, 20000)) << "no item registered";
    item = QJsonDocument::fromJson(QByteArray::fromStdString(watcher->Records().front())).object().value(QStringLiteral("item")).toString();
  }
  if (GetParam() != TrayKind::None) {
    ASSERT_TRUE(WaitUntil([&] { return desktop.HasTray(); }, 20000));
  }

  desktop.ShowTrayMessage(QStringLiteral(u"下载完成"), QStringLiteral(u"已保存到 /home/用户/下载/影片.mp4"));
  const auto notify = TheOneNotify(*notifications);
  ASSERT_TRUE(notify);
  EXPECT_EQ(notify->value(QStringLiteral("app")).toString(), QStringLiteral("Zolvue"));
  EXPECT_EQ(notify->value(QStringLiteral("icon")).toString(), QStringLiteral("zolvue"));
  EXPECT_EQ(notify->value(QStringLiteral("summary")).toString(), QStringLiteral(u"下载完成"));
  const QJsonObject hints = notify->value(QStringLiteral("hints")).toObject();
  EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("zolvue"));
  const QJsonObject picture = hints.value(QStringLiteral("image-data")).toObject();
  EXPECT_EQ(picture.value(QStringLiteral("width")).toInt(), 48);
  EXPECT_EQ(picture.value(QStringLiteral("height")).toInt(), 48);
  EXPECT_TRUE(picture.value(QStringLiteral("alpha")).toBool());
  EXPECT_EQ(picture.value(QStringLiteral("channels")).toInt(), 4);
  EXPECT_EQ(picture.value(QStringLiteral("bytes")).toInt(), picture.value(QStringLiteral("stride")).toInt() * 48);

  if (!item.isEmpty()) {
    const auto state = StandInClient({QStringLiteral("item"), item});
    ASSERT_TRUE(state);
    EXPECT_EQ(QJsonDocument::fromJson(*state).object().value(QStringLiteral("Status")).toString(), QStringLiteral("Active"))
        << "the tray icon changed for the message: " << state->toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(OnEveryTray, TrayMessages, testing::Values(TrayKind::None, TrayKind::XEmbed, TrayKind::QtsItem, TrayKind::OwnItem),
                         [](const testing::TestParamInfo<TrayKind>& param) {
                           switch (param.param) {
                             case TrayKind::None:
                               return "NoTray";
                             case TrayKind::XEmbed:
                               return "XEmbed";
                             case TrayKind::QtsItem:
                               return "QtsItem";
                             case TrayKind::OwnItem:
                               return "OwnItem";
                           }
                           return "";
                         });

}  // namespace
}  // namespace zolvue::windows

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (ctest's discovery) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  auto session = zolvue::testing_support::XSession::Start({.windowManager = true});
  if (!session) return 1;
  auto bus = zolvue::testing_support::SessionBus::Start();
  if (!bus) return 1;
  setenv("DISPLAY", session->Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
  QTemporaryDir home;
  zolvue::testing_support::UsePrivateFolders(home);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
