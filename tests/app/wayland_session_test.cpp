// The program in a Wayland session, on a headless sway of the test's own: with XWayland beside
// the compositor (as GNOME and KDE give) it goes through X and places its windows itself; with no
// X server it runs as a Wayland client and is usable. sway refuses root, so run as root the test
// runs sway, the program and the tools that look at them as "nobody".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

#include "tests/app/unprivileged.h"
#include "tests/support/demo_server.h"
#include "tests/support/wait.h"
#include "tests/support/x_session.h"

namespace zolvue {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::DemoServer;
using testing_support::RunTool;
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
    if (getuid() == 0) {
      if (!ToolsInstalled({"setpriv"})) GTEST_SKIP() << "needs setpriv to run sway as an unprivileged user";
      asUser_ = AsNobody();
    }
    char pattern[] = "/tmp/zolvue-wayland-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* sub : {"runtime", "home", "app"}) fs::create_directories(dir_ / sub);
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(ZOLVUE_EXECUTABLE, dir_ / "app/zolvue");
    // Dismissed long ago: no first-run box waits for a person.
    std::ofstream(dir_ / "app/data.dat") << "on\r\n";
    // sway tells its X display and Wayland socket once both are there.
    std::ofstream(dir_ / "sway.config") << "xwayland enable\n"
                                         << "output HEADLESS-1 resolution " << kScreenWidth << "x" << kScreenHeight << "\n"
                                         << "exec sh -c 'echo \"$DISPLAY $WAYLAND_DISPLAY\" > " << (dir_ / "session").string() << "'\n";
    if (getuid() == 0) {
      ASSERT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
      for (const auto& entry : fs::recursive_directory_iterator(dir_)) ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
    auto sway = ChildProcess::Start({.argv = As({"sway", "-c", (dir_ / "sway.config").string()}),
                                     .environment = {"XDG_RUNTIME_DIR=" + Runtime(), "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                                     "WLR_RENDERER=pixman", "HOME=" + (dir_ / "home").string()},
                                     .outputFile = (dir_ / "sway.log").string()});
    ASSERT_TRUE(sway);
    sway_.emplace(std::move(*sway));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(dir_ / "session").find('\n') != std::string::npos; }, 20000))
        << "sway did not start:\n" << ReadFile(dir_ / "sway.log");
    const std::string session = ReadFile(dir_ / "session");
    display_ = session.substr(0, session.find(' '));
    waylandDisplay_ = session.substr(session.find(' ') + 1, session.find('\n') - session.find(' ') - 1);
    ASSERT_FALSE(display_.empty());
    ASSERT_FALSE(waylandDisplay_.empty());
    for (const auto& entry : fs::directory_iterator(dir_ / "runtime"))
      if (entry.path().filename().string().starts_with("sway-ipc")) swaySocket_ = entry.path().string();
    ASSERT_FALSE(swaySocket_.empty());
  }

  void TearDown() override {
    program_.reset();
    sway_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string Runtime() const { return (dir_ / "runtime").string(); }
  std::vector<std::string> As(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), asUser_.begin(), asUser_.end());
    return argv;
  }

  // Starts the program as a Wayland session starts it; `withX` leaves DISPLAY to it.
  void StartProgram(const DemoServer& server, bool withX) {
    const std::string home = (dir_ / "home").string();
    std::vector<std::string> argv = As({"env", "-u", "QT_QPA_PLATFORM", "-u", "DISPLAY", "-u", "QT_SCALE_FACTOR"});
    if (withX) argv.push_back("DISPLAY=" + display_);
    argv.insert(argv.end(), {(dir_ / "app/zolvue").string(), "--site-root", server.Root().toStdString()});
    auto program = ChildProcess::Start({.argv = argv,
                                        .environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                                        "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache",
                                                        "XDG_RUNTIME_DIR=" + Runtime(), "WAYLAND_DISPLAY=" + waylandDisplay_,
                                                        "XDG_SESSION_TYPE=wayland"},
                                        .outputFile = (dir_ / "program.log").string()});
    ASSERT_TRUE(program);
    program_.emplace(std::move(*program));
  }

  std::string ProgramLog() const { return ReadFile(dir_ / "program.log"); }

  // X tools on sway's X server, as the user who may connect to it.
  std::string X(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"env", "DISPLAY=" + display_});
    return RunTool(As(argv)).value_or("");
  }

  // The windows sway manages, each as its tree node.
  std::vector<QJsonObject> SwayWindows() const {
    const auto tree = RunTool(As({"swaymsg", "-s", swaySocket_, "-t", "get_tree", "-r"}), {"XDG_RUNTIME_DIR=" + Runtime()});
    std::vector<QJsonObject> windows;
    const std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
      if (node.contains(QStringLiteral("shell"))) windows.push_back(node);
      for (const char* list : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(list)).toArray()) walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(QByteArray::fromStdString(tree.value_or("{}"))).object());
    return windows;
  }

  fs::path dir_;
  std::vector<std::string> asUser_;
  std::optional<ChildProcess> sway_;
  std::optional<ChildProcess> program_;
  std::string display_;
  std::string waylandDisplay_;
  std::string swaySocket_;
};

bool LobbyLoaded(DemoServer& server) { return server.Site().hits("/zvrom/zvplay.html") >= 1; }

TEST_F(WaylandSession, WithXWaylandTheMainWindowAsksForItsPlaceThroughX) {
  DemoServer server;
  ASSERT_NO_FATAL_FAILURE(StartProgram(server, true));
  ASSERT_TRUE(WaitUntil([&] { return LobbyLoaded(server); }, kStartMs)) << "the lobby never loaded:\n" << ProgramLog();

  // sway centres floating X windows itself, so the program's own request is the witness.
  const std::string centred = "user specified location: " + std::to_string((kScreenWidth - 1011) / 2) + ", " +
                              std::to_string((kScreenHeight - 665) / 2);
  std::string hints;
  const bool placed = WaitUntil(
      [&] {
        hints.clear();
        const QStringList ids =
            QString::fromStdString(X({"xdotool", "search", "--all", "--name", "^Zolvue$"})).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
          const std::string one = X({"xprop", "-id", id.toStdString(), "WM_NORMAL_HINTS"});
          hints += one;
          if (one.find("user specified size: 1011 by 665") != std::string::npos && one.find(centred) != std::string::npos) return true;
        }
        return false;
      },
      20000);
  EXPECT_TRUE(placed) << "no X window of 1011 x 665 centred at " << centred << "; hints:\n" << hints;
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

}  // namespace
}  // namespace zolvue
