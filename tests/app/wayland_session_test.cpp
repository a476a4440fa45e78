// The program in a Wayland session, on a headless sway of the test's own: with XWayland beside
// the compositor (as GNOME and KDE give) it goes through X and places its windows itself; with no
// X server it runs as a Wayland client and is usable. sway refuses root, so run as root the test
// runs sway, the program and the tools that look at them as "nobody".
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/demo_server.h"
#include "tests/support/sway_session.h"
#include "tests/support/wait.h"
#include "tests/support/unprivileged.h"
#include "tests/support/x_session.h"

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
    if (!ToolsInstalled({"sway", "swaymsg", "Xwayland", "xprop", "xdotool"}))
      GTEST_SKIP() << "needs sway, Xwayland, xprop and xdotool";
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
    sway_.reset();
  }

  // Starts the program as a Wayland session starts it; `withX` leaves DISPLAY to it, and a
  // `platform` is the user's own QT_QPA_PLATFORM.
  void StartProgram(const DemoServer& server, bool withX, const std::string& platform = {}) {
    const std::string home = (sway_->Folder() / "home").string();
    std::vector<std::string> argv = sway_->As({"env", "-u", "QT_QPA_PLATFORM", "-u", "DISPLAY", "-u", "QT_SCALE_FACTOR"});
    if (withX) argv.push_back("DISPLAY=" + sway_->Display());
    if (!platform.empty()) argv.push_back("QT_QPA_PLATFORM=" + platform);
    argv.insert(argv.end(), {(sway_->Folder() / "app/zolvue").string(), "--site-root", server.Root().toStdString()});
    auto program = ChildProcess::Start({.argv = argv,
                                        .environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                                        "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache",
                                                        "XDG_RUNTIME_DIR=" + sway_->RuntimeDirectory(),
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

  std::optional<SwaySession> sway_;
  std::optional<ChildProcess> program_;
};

bool LobbyLoaded(DemoServer& server) { return server.Site().hits("/zvrom/zvplay.html") >= 1; }

TEST_F(WaylandSession, WithXWaylandTheSplashAndTheMainWindowAskForTheirPlacesThroughX) {
  DemoServer server;
  ASSERT_NO_FATAL_FAILURE(StartProgram(server, true));
  ASSERT_TRUE(WaitUntil([&] { return LobbyLoaded(server); }, kStartMs)) << "the lobby never loaded:\n" << ProgramLog();

  // sway centres floating X windows itself, so the program's own request is the witness. The
  // splash, hidden once the main window opened, keeps the request it was shown with.
  struct Centred {
    const char* name;
    int width;
    int height;
  };
  for (const Centred window : {Centred{"main window", 1011, 665}, Centred{"splash", 400, 160}}) {
    const std::string size = "user specified size: " + std::to_string(window.width) + " by " + std::to_string(window.height);
    const std::string centred = "user specified location: " + std::to_string((kScreenWidth - window.width) / 2) + ", " +
                                std::to_string((kScreenHeight - window.height) / 2);
    std::string hints;
    const bool placed = WaitUntil(
        [&] {
          hints.clear();
          const QStringList ids =
              QString::fromStdString(X({"xdotool", "search", "--all", "--name", "^Zolvue$"})).split(u'\n', Qt::SkipEmptyParts);
          for (const QString& id : ids) {
            const std::string one = X({"xprop", "-id", id.toStdString(), "WM_NORMAL_HINTS"});
            hints += one;
            if (one.find(size) != std::string::npos && one.find(centred) != std::string::npos) return true;
          }
          return false;
        },
        20000);
    EXPECT_TRUE(placed) << "no " << window.name << " with " << size << " and " << centred << "; hints:\n" << hints;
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
          if (window.value(QStringLiteral("shell")).toString() == QStringLiteral("xdg_shell") &&
              rect.value(QStringLiteral("width")).toInt() == 1011 && rect.value(QStringLiteral("height")).toInt() == 665)
            main = window;
        }
        return main.has_value();
      },
      20000))
      << "no Wayland window of 1011 x 665:\n" << ProgramLog();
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
      << "no Wayland window of the main window's width:\n" << ProgramLog();
  EXPECT_TRUE(program_->Running());
}

}  // namespace
}  // namespace zolvue
