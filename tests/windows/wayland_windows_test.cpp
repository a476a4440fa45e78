// The windows of a program that runs as a native Wayland client, on a headless sway of the test's
// own with no X server beside it: a client cannot place its windows there, so the small ones are
// tied to the main window, and the compositor opens them over it and floats them at their size.
#include <QApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/page_table.h"
#include "platform/desktop/qt_desktop.h"
#include "tests/support/fakes/fake_browser.h"
#include "tests/support/fakes/recording_desktop.h"
#include "tests/support/sessions/sway_session.h"
#include "tests/support/tools/private_folders.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"
#include "windows/program.h"

namespace zolvue::windows {
namespace {

using testing_support::FakeBrowserFactory;
using testing_support::RecordingDesktop;
using testing_support::SwaySession;
using testing_support::WaitUntil;

const QString kRoot = QStringLiteral("http://service.test");
SwaySession* sway = nullptr;

QRect Rect(const QJsonObject& object) {
  return QRect(object.value(QStringLiteral("x")).toInt(), object.value(QStringLiteral("y")).toInt(), object.value(QStringLiteral("width")).toInt(),
               object.value(QStringLiteral("height")).toInt());
}

// A window as sway shows it: floating or tiled, and the place of its content on the screen.
struct SwayView {
  bool floating = false;
  QRect content;
};

// sway's view of the client window of the given size, if it shows one.
std::optional<SwayView> FindView(QSize size) {
  for (const QJsonObject& node : sway->Windows()) {
    const QRect outer = Rect(node.value(QStringLiteral("rect")).toObject());
    const QRect inner = Rect(node.value(QStringLiteral("window_rect")).toObject());
    if (node.value(QStringLiteral("shell")).toString() == QStringLiteral("xdg_shell") && inner.size() == size)
      return SwayView{node.value(QStringLiteral("type")).toString() == QStringLiteral("floating_con"), inner.translated(outer.topLeft())};
  }
  return std::nullopt;
}

// The same, once sway has mapped the window.
std::optional<SwayView> ViewOf(QSize size) {
  std::optional<SwayView> found;
  WaitUntil([&] { return (found = FindView(size)).has_value(); }, 10000);
  return found;
}

// The small windows that open while the main window is on screen, each with how the flow opens
// and closes it. (The tray tip opens only once the main window has gone to the tray.)
struct SmallWindow {
  const char* name;
  void (*open)(Program&);
  void (*close)(Program&);
  QWidget& (*window)(Program&);
};

const SmallWindow kWindows[] = {
    {"about", [](Program& p) { p.Flow().ShowAbout(); }, [](Program& p) { p.Flow().CloseAbout(); }, [](Program& p) -> QWidget& { return p.About(); }},
    {"tray menu", [](Program& p) { p.Flow().TrayMenu(); }, [](Program& p) { p.Flow().MenuCancel(); }, [](Program& p) -> QWidget& { return p.TrayMenu(); }},
};

class OnWayland : public testing::Test {
 protected:
  OnWayland() {
    program = std::make_unique<Program>(desktop, browsers, core::PageTable(kRoot.toStdString()), Program::Options{});
    program->Flow().OpenMain();
  }

  // The main window as sway shows it.
  SwayView MainView() {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->Main()));
    const auto main = ViewOf(program->Main().size());
    EXPECT_TRUE(main) << "sway shows no main window";
    return main.value_or(SwayView{});
  }

  // What a window that opened over the main window shows of it: tied to it, and floating at its
  // own size inside the main window's place rather than tiled over the screen.
  void ExpectOverMain(QWidget& window, const SwayView& main, const std::string& name) {
    ASSERT_TRUE(window.windowHandle()) << name;
    EXPECT_EQ(window.windowHandle()->transientParent(), program->Main().windowHandle()) << name;
    const auto view = ViewOf(window.size());
    ASSERT_TRUE(view) << name << ": sway shows no window of " << window.width() << " x " << window.height();
    EXPECT_TRUE(view->floating) << name;
    EXPECT_TRUE(main.content.contains(view->content)) << name << " at " << testing::PrintToString(view->content) << ", the main window at "
                                                      << testing::PrintToString(main.content);
  }

  QTemporaryDir appDir;
  RecordingDesktop desktop{appDir.path().toStdString()};
  FakeBrowserFactory browsers;
  std::unique_ptr<Program> program;
};

TEST_F(OnWayland, TheMainWindowFloatsAtItsSize) {
  const SwayView main = MainView();
  EXPECT_TRUE(main.floating);
  EXPECT_EQ(main.content.size(), program->Main().size());
  EXPECT_EQ(program->Main().windowHandle()->transientParent(), nullptr);
}

TEST_F(OnWayland, SmallWindowsOpenOverTheMainWindowAtEveryShow) {
  const SwayView main = MainView();
  for (const auto& w : kWindows) {
    for (const char* show : {"first show", "second show"}) {
      const std::string name = std::string(w.name) + ", " + show;
      w.open(*program);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window(*program))) << name;
      ExpectOverMain(w.window(*program), main, name);
      w.close(*program);
      ASSERT_TRUE(WaitUntil([&] { return !FindView(w.window(*program).size()); }, 10000)) << name << ": sway still shows it";
    }
  }
}

// The program's boxes are Qt's own message boxes with the main window as their parent.
TEST_F(OnWayland, TheExitQuestionOpensOverTheMainWindow) {
  const SwayView main = MainView();
  platform::QtDesktop real(kRoot);
  bool seen = false;
  QTimer probe;
  // The box runs its own loop, so it is looked at and dismissed from inside that loop.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
    probe.stop();
    seen = true;
    ExpectOverMain(*box, main, "the exit question");
    box->close();
  });
  probe.start(50);
  QTimer::singleShot(30000, &probe, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  EXPECT_FALSE(real.AskYesNo(&program->Main(), QStringLiteral(u"确定要退出Zolvue吗？")));
  EXPECT_TRUE(seen) << "the box never showed";
}

}  // namespace
}  // namespace zolvue::windows

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (ctest's discovery) needs no compositor.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  auto sway = zolvue::testing_support::SwaySession::Start({.xwayland = false});
  if (!sway) return 1;
  zolvue::windows::sway = &*sway;
  // A Wayland client and nothing else: no X server to fall back to.
  QTemporaryDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  setenv("WAYLAND_DISPLAY", sway->WaylandSocket().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "wayland", 1);
  unsetenv("DISPLAY");
  QTemporaryDir home;
  zolvue::testing_support::UsePrivateFolders(home);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
