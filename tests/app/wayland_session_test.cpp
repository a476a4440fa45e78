// The program in a Wayland session, on a headless sway of the test's own: with XWayland beside
// the compositor (as GNOME and KDE give) it goes through X and places its windows itself; with no
// X server it runs as a Wayland client and is usable. sway refuses root, so run as root the test
// runs sway, the program and the tools that look at them as "nobody".
#include <gtest/gtest.h>

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QRegularExpression>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sessions/session_bus.h"
#include "tests/support/sessions/sway_session.h"
#include "tests/support/sessions/x_session.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/own_service.h"
#include "tests/support/tools/unprivileged.h"
#include "tests/support/tools/wait.h"

namespace zolvue {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::DemoServer;
using testing_support::RunTool;
using testing_support::SwaySession;
using testing_support::ToolsInstalled;
using testing_support::WaitUntil;

constexpr int kStartMs = 60000;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

class WaylandSession : public testing::Test {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"sway", "swaymsg", "Xwayland", "xprop", "xdotool"})) GTEST_SKIP() << "needs sway, Xwayland, xprop and xdotool";
    auto session = SwaySession::Start({.width = kScreenWidth, .height = kScreenHeight});
    ASSERT_TRUE(session) << "sway did not start";
    sway_.emplace(std::move(*session));
    const fs::path app = sway_->Folder() / "app";
    fs::create_directories(app);
    fs::copy_file(ZOLVUE_EXECUTABLE, app / "zolvue");
    // Dismissed long ago: no first-run box waits for a person.
    std::ofstream(app / "data.dat") << "on\r\n";
    sway_->GiveToUser(sway_->Folder());
  }

  void TearDown() override {
    program_.reset();
    notifications_.reset();
    bus_.reset();
    sway_.reset();
  }

  // Starts the program as a Wayland session starts it; `withX` leaves DISPLAY to it, and a
  // `platform` is the user's own QT_QPA_PLATFORM.
  void StartProgram(const DemoServer& server, bool withX, const std::string& platform = {}) { StartProgram(server.Root().toStdString(), withX, platform); }
  void StartProgram(const std::string& siteRoot, bool withX, const std::string& platform = {}) {
    const std::string home = (sway_->Folder() / "home").string();
    std::vector<std::string> argv = sway_->As({"env", "-u", "QT_QPA_PLATFORM", "-u", "DISPLAY", "-u", "QT_SCALE_FACTOR"});
    if (withX) argv.push_back("DISPLAY=" + sway_->Display());
    if (!platform.empty()) argv.push_back("QT_QPA_PLATFORM=" + platform);
    if (!busAddress_.empty()) argv.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    argv.insert(argv.end(), {(sway_->Folder() / "app/zolvue").string(), "--site-root", siteRoot});
    auto program = ChildProcess::Start({.argv = argv,
                                        .environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
                                                        "XDG_CACHE_HOME=" + home + "/.cache", "XDG_RUNTIME_DIR=" + sway_->RuntimeDirectory(),
                                                        "WAYLAND_DISPLAY=" + sway_->WaylandDisplay(), "XDG_SESSION_TYPE=wayland"},
                                        .outputFile = (sway_->Folder() / "program.log").string()});
    ASSERT_TRUE(program);
    program_.emplace(std::move(*program));
  }

  std::string ProgramLog() const { return ReadFile(sway_->Folder() / "program.log"); }

  // X tools on sway's X server, as the user who may connect to it.
  std::string X(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"env", "DISPLAY=" + sway_->Display()});
    return RunTool(sway_->As(argv)).value_or("");
  }

  std::vector<QJsonObject> SwayWindows() const { return sway_->Windows(); }

  // What each of the program's X windows asks of the window manager (its WM_NORMAL_HINTS).
  struct Request {
    std::string id;
    QSize size;
    QPoint place;
  };
  std::vector<Request> XRequests() const {
    static const QRegularExpression size(QStringLiteral("user specified size: (\\d+) by (\\d+)"));
    static const QRegularExpression place(QStringLiteral("user specified location: (-?\\d+), (-?\\d+)"));
    std::vector<Request> requests;
    const QStringList ids = QString::fromStdString(X({"xdotool", "search", "--all", "--name", "^Zolvue$"})).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
      const QString hints = QString::fromStdString(X({"xprop", "-id", id.toStdString(), "WM_NORMAL_HINTS"}));
      const auto s = size.match(hints);
      const auto p = place.match(hints);
      if (s.hasMatch() && p.hasMatch())
        requests.push_back({id.toStdString(), QSize(s.captured(1).toInt(), s.captured(2).toInt()), QPoint(p.captured(1).toInt(), p.captured(2).toInt())});
    }
    return requests;
  }
  // The request of the window of the given size, once there is one.
  std::optional<Request> XRequestOfSize(QSize wanted) const {
    std::optional<Request> found;
    WaitUntil(
        [&] {
          for (const Request& request : XRequests())
            if (request.size == wanted) found = request;
          return found.has_value();
        },
        20000);
    return found;
  }
  static QPoint Centred(QSize size, QSize on) { return QPoint((on.width() - size.width()) / 2, (on.height() - size.height()) / 2); }
  std::string Describe() const {
    std::string all;
    for (const Request& r : XRequests())
      all += r.id + ": " + std::to_string(r.size.width()) + " x " + std::to_string(r.size.height()) + " at " + std::to_string(r.place.x()) + ", " +
             std::to_string(r.place.y()) + "\n";
    return all;
  }

  // Left clicks with XTest on sway's X server, after a move there, until `done` holds: the first
  // can come before the window takes input.
  bool ClickUntil(QPoint at, const std::function<bool()>& done) const {
    return WaitUntil(
        [&] {
          RunTool(sway_->As({"env", "DISPLAY=" + sway_->Display(), "xdotool", "mousemove", std::to_string(at.x() + 1), std::to_string(at.y()), "mousemove",
                             std::to_string(at.x()), std::to_string(at.y()), "click", "1"}));
          return WaitUntil(done, 3000);
        },
        20000);
  }
  std::optional<Request> Find(const std::function<bool(const Request&)>& wanted) const {
    for (const Request& request : XRequests())
      if (wanted(request)) return request;
    return std::nullopt;
  }

  // A session bus of the session's user, with the desktop's notification service on it, for the
  // programs started after.
  void StartSessionBus() {
    const fs::path socket = sway_->Folder() / "bus";
    auto bus = ChildProcess::Start({.argv = sway_->As({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket.string()})});
    ASSERT_TRUE(bus);
    bus_.emplace(std::move(*bus));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(socket); }, 20000)) << "the session bus did not start";
    busAddress_ = "unix:path=" + socket.string();
    auto notifications =
        ChildProcess::Start({.argv = sway_->As({"/usr/bin/python3", testing_support::DesktopStandInsScript(), "notifications", NotificationsLog().string()}),
                             .environment = {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_}});
    ASSERT_TRUE(notifications);
    notifications_.emplace(std::move(*notifications));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(NotificationsLog()).starts_with("\"ready\"\n"); }, 20000))
        << "the notification service did not start: " << ReadFile(NotificationsLog());
  }
  fs::path NotificationsLog() const { return sway_->Folder() / "notifications.log"; }

  std::optional<SwaySession> sway_;
  std::optional<ChildProcess> bus_;
  std::optional<ChildProcess> notifications_;
  std::string busAddress_;
  std::optional<ChildProcess> program_;
};

const QSize kMainSize(1011, 665);
const QSize kSplashSize(400, 160);
const QSize kAboutSize(399, 159);

bool LobbyLoaded(DemoServer& server) { return server.Site().Hits("/zvrom/zvplay.html") >= 1; }

TEST_F(WaylandSession, WithXWaylandTheSplashAndTheMainWindowAskForTheirPlacesThroughX) {
  DemoServer server;
  ASSERT_NO_FATAL_FAILURE(StartProgram(server, true));
  ASSERT_TRUE(WaitUntil([&] { return LobbyLoaded(server); }, kStartMs)) << "the lobby never loaded:\n" << ProgramLog();

  // sway centres floating X windows itself, so the program's own request is the witness. The
  // splash, hidden once the main window opened, keeps the request it was shown with.
  const QSize screen(kScreenWidth, kScreenHeight);
  for (const QSize size : {kMainSize, kSplashSize}) {
    const auto request = XRequestOfSize(size);
    ASSERT_TRUE(request) << "no X window asks for " << size.width() << " x " << size.height() << ":\n" << Describe();
    EXPECT_EQ(request->place, Centred(size, screen)) << size.width() << " x " << size.height();
  }
  bool onX = false;
  for (const QJsonObject& window : SwayWindows())
    onX = onX || (window.value(QStringLiteral("shell")).toString() == QStringLiteral("xwayland") &&
                  window.value(QStringLiteral("rect")).toObject().value(QStringLiteral("width")).toInt() == 1011);
  EXPECT_TRUE(onX) << "the main window is not an XWayland window";
}

TEST_F(WaylandSession, WithoutAnXServerItRunsAsAWaylandClientAndShowsTheLobby) {
  DemoServer server;
  ASSERT_NO_FATAL_FAILURE(StartProgram(server, false));
  ASSERT_TRUE(WaitUntil([&] { return LobbyLoaded(server); }, kStartMs)) << "the lobby never loaded:\n" << ProgramLog();
  std::optional<QJsonObject> main;
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const QJsonObject& window : SwayWindows()) {
          const QJsonObject rect = window.value(QStringLiteral("rect")).toObject();
          if (window.value(QStringLiteral("shell")).toString() == QStringLiteral("xdg_shell") && rect.value(QStringLiteral("width")).toInt() == 1011 &&
              rect.value(QStringLiteral("height")).toInt() == 665)
            main = window;
        }
        return main.has_value();
      },
      20000))
      << "no Wayland window of 1011 x 665:\n"
      << ProgramLog();
  // Its fixed size keeps it floating over a tiling layout instead of filling the screen.
  if (main) {
    EXPECT_EQ(main->value(QStringLiteral("type")).toString(), QStringLiteral("floating_con"));
  }
  EXPECT_TRUE(program_->Running());
}

// The user's own choice of Wayland stands, though an X server is there too.
TEST_F(WaylandSession, TheUsersChoiceOfWaylandStandsBesideXWayland) {
  DemoServer server;
  ASSERT_NO_FATAL_FAILURE(StartProgram(server, true, "wayland"));
  ASSERT_TRUE(WaitUntil([&] { return LobbyLoaded(server); }, kStartMs)) << "the lobby never loaded:\n" << ProgramLog();
  bool onWayland = false;
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const QJsonObject& window : SwayWindows())
          onWayland = onWayland || (window.value(QStringLiteral("shell")).toString() == QStringLiteral("xdg_shell") &&
                                    window.value(QStringLiteral("rect")).toObject().value(QStringLiteral("width")).toInt() == 1011);
        return onWayland;
      },
      20000))
      << "no Wayland window of the main window's width:\n"
      << ProgramLog();
  EXPECT_TRUE(program_->Running());
}

// XWayland passes XTest's pointer to the program's X windows, so the title bar can be clicked.
TEST_F(WaylandSession, WithXWaylandAboutOpensOnTheMainWindowAndCompactModeReCentres) {
  DemoServer server;
  ASSERT_NO_FATAL_FAILURE(StartProgram(server, true));
  ASSERT_TRUE(WaitUntil([&] { return LobbyLoaded(server); }, kStartMs)) << "the lobby never loaded:\n" << ProgramLog();
  const auto main = XRequestOfSize(kMainSize);
  ASSERT_TRUE(main) << Describe();

  // "关于程序" in the title bar; About centres itself on the main window.
  std::optional<Request> about;
  ASSERT_TRUE(ClickUntil(main->place + QPoint(750, 44), [&] { return (about = Find([](const Request& r) { return r.size == kAboutSize; })).has_value(); }))
      << "About never opened:\n"
      << Describe();
  EXPECT_EQ(about->place, main->place + Centred(kAboutSize, kMainSize));
  // Its "确定" closes it.
  ASSERT_TRUE(ClickUntil(about->place + QPoint(199, 143), [&] {
    return X({"xdotool", "search", "--onlyvisible", "--name", "^Zolvue$"}).find(about->id) == std::string::npos;
  })) << "About never closed";

  // The title bar's compact-mode button: the window asks for its smaller size, centred again.
  std::optional<Request> compact;
  ASSERT_TRUE(ClickUntil(main->place + QPoint(944, 22),
                         [&] { return (compact = Find([&](const Request& r) { return r.id == main->id && r.size != kMainSize; })).has_value(); }))
      << "compact mode never came:\n"
      << Describe();
  EXPECT_LT(compact->size.width(), kMainSize.width());
  EXPECT_EQ(compact->place, Centred(compact->size, QSize(kScreenWidth, kScreenHeight)));
}

// sway has no tray, so what a tray would say goes to the desktop's notifications: a download that
// ended raises one, naming the file. The service's lobby is a file to keep, so the first page the
// main window opens is a download.
TEST_F(WaylandSession, WithoutATrayAFinishedDownloadRaisesOneNotificationNamingTheFile) {
  if (!ToolsInstalled({"dbus-daemon"}) || std::system("/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null") != 0)
    GTEST_SKIP() << "needs dbus-daemon and /usr/bin/python3 with python3-dbus and python3-gi";
  ASSERT_NO_FATAL_FAILURE(StartSessionBus());
  const testing_support::OwnService service([](httplib::Server& pages) {
    pages.Get("/zvrom/zvplay.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Disposition", "attachment; filename*=UTF-8''%E5%B7%A6%E6%82%A6%20lobby.txt");
      res.set_content("kept, never opened\n", "text/plain");
    });
  });
  ASSERT_TRUE(service.Serving());

  ASSERT_NO_FATAL_FAILURE(StartProgram(service.Root(), false));
  const auto notified = [&] {
    const std::string log = ReadFile(NotificationsLog());
    return log.substr(std::min(log.size(), std::string("\"ready\"\n").size()));
  };
  const bool arrived = WaitUntil([&] { return !notified().empty(); }, kStartMs);
  // Anything more would come at once with the first.
  testing_support::Settle(500);
  ASSERT_TRUE(arrived) << "no notification:\n" << ProgramLog();
  const QStringList lines = QString::fromStdString(notified()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << notified();
  const QJsonObject notify = QJsonDocument::fromJson(lines.front().toUtf8()).object();
  EXPECT_EQ(notify.value(QStringLiteral("app")).toString(), QStringLiteral("Zolvue"));
  EXPECT_EQ(notify.value(QStringLiteral("summary")).toString(), QStringLiteral(u"下载完成"));
  EXPECT_TRUE(notify.value(QStringLiteral("body")).toString().endsWith(QStringLiteral(u"/左悦 lobby.txt"))) << notified();
  EXPECT_TRUE(program_->Running());
}

}  // namespace
}  // namespace zolvue
