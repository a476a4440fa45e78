// The main window on a real X server of its own, driven with the real pointer (xdotool): its
// place and size, compact mode by double-clicks, and drags with either button. ctest runs it
// twice: with openbox, which takes moves over, and with no window manager, where the window
// follows the pointer by itself.
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "core/page_table.h"
#include "platform/desktop/qt_desktop.h"
#include "tests/support/fakes/fake_browser.h"
#include "tests/support/sessions/x_session.h"
#include "tests/support/tools/private_folders.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"
#include "windows/form1_skin.h"
#include "windows/program.h"

namespace zolvue::windows {
namespace {

using testing_support::FakeBrowserFactory;
using testing_support::RunTool;
using testing_support::WaitUntil;

// The real desktop, with a private application directory and no tray to wait for.
class TestDesktop : public platform::Desktop {
 public:
  explicit TestDesktop(std::filesystem::path appDir) : appDir_(std::move(appDir)) {}

  void AddTrayIcon(QWidget*, FormMouseMove, TrayMenu) override {}
  bool HasTray() const override { return true; }
  void ShowTrayStatus(const QString&) override {}
  void ShowTrayMessage(const QString&, const QString&) override {}
  void SetTaskbarCaption(QWidget* window, const QString& caption) override { real_.SetTaskbarCaption(window, caption); }
  void KeepOffTaskbar(QWidget& window, const QWidget* owner) override { real_.KeepOffTaskbar(window, owner); }
  void DragMove(QWidget* window) override {
    ++drags;
    real_.DragMove(window);
  }
  void LaunchExternal(const QString&) override {}
  void OpenOtherSite(const QString&) override {}
  void ShowNote(QWidget* parent, const QString& caption, const QString& text) override { real_.ShowNote(parent, caption, text); }
  bool AskYesNo(QWidget* parent, const QString& text) override { return real_.AskYesNo(parent, text); }
  core::ScreenSize ScreenSizeTwips() const override { return real_.ScreenSizeTwips(); }
  core::Rect UsableAreaTwips(const QWidget* window) const override { return real_.UsableAreaTwips(window); }
  std::filesystem::path ApplicationDirectory() const override { return appDir_; }
  std::filesystem::path UserDataDirectory() const override { return appDir_ / "user"; }
  void QuitNow() override {}

  bool MovingByHand() const { return real_.IsMovingByHand(); }

  int drags = 0;

 private:
  platform::QtDesktop real_{QStringLiteral("http://www.zolvue.com")};
  std::filesystem::path appDir_;
};

bool Xdotool(const QStringList& arguments) {
  std::vector<std::string> argv{"xdotool"};
  for (const QString& a : arguments) argv.push_back(a.toStdString());
  return RunTool(argv).has_value();
}

QString Number(int value) { return QString::number(value); }

// xdotool speaks the screen's device pixels; the windows, logical ones.
int Scale() { return qEnvironmentVariableIntValue("QT_SCALE_FACTOR") > 1 ? qEnvironmentVariableIntValue("QT_SCALE_FACTOR") : 1; }
QStringList At(QPoint logical, QPoint deviceNudge = {}) {
  const QPoint device = logical * Scale() + deviceNudge;
  return {Number(device.x()), Number(device.y())};
}

class MainWindowOnX : public testing::Test {
 protected:
  void SetUp() override {
    // Dismissed long ago: no first-run box waits for a person.
    QFile tip(appDir.filePath(QStringLiteral("data.dat")));
    ASSERT_TRUE(tip.open(QIODevice::WriteOnly));
    tip.write("on\r\n");
    tip.close();
    program = std::make_unique<Program>(desktop, browsers, core::PageTable("http://service.test"), Program::Options{});
    program->Start();
    program->Flow().OpenMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  }

  Form1& Main() { return program->Main(); }
  static bool WindowManager() { return qgetenv("ZOLVUE_TEST_WM").startsWith("openbox"); }

  // Where the window should be, as the centring rule puts it on this screen.
  QRect Centred(QSize size) const {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    core::Rect rect{0, 0, static_cast<float>(size.width()) * 15, static_cast<float>(size.height()) * 15};
    core::CenterOnScreen(rect, {static_cast<float>(screen.width()) * 15, static_cast<float>(screen.height()) * 15});
    return {core::TwipsToPixels(rect.left), core::TwipsToPixels(rect.top), size.width(), size.height()};
  }
  bool WindowAt(const QRect& expected) {
    return WaitUntil([&] { return Main().frameGeometry() == expected; }, 10000);
  }
  std::string Where() {
    const QRect g = Main().frameGeometry();
    return std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" + std::to_string(g.height());
  }

  // A screen point on the title-bar background, or on the compact toolbar's.
  QPoint TitleBarPoint() { return Main().mapToGlobal(QPoint(910, 10)); }
  QPoint ToolbarPoint() { return Main().mapToGlobal(QPoint(300, 13)); }

  bool DoubleClick(QPoint at) {
    return Xdotool(QStringList{QStringLiteral("mousemove")} + At(at) +
                   QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("60"),
                               QStringLiteral("1")});
  }

  // Presses `button` at `from`, moves the pointer by `by` and lets go; the window must follow.
  void Drag(QPoint from, QPoint by, const char* button) {
    const QRect start = Main().frameGeometry();
    const int dragsBefore = desktop.drags;
    ASSERT_TRUE(Xdotool(QStringList{QStringLiteral("mousemove")} + At(from)));
    ASSERT_TRUE(Xdotool({QStringLiteral("mousedown"), QString::fromLatin1(button)}));
    ASSERT_TRUE(WaitUntil([&] { return desktop.drags > dragsBefore; }, 10000)) << "the press never reached the title bar";
    // The window manager takes the move over some time after the press; a pointer move before
    // that is measured from the press all the same, so moving again until the window is there
    // waits for the hand-over without guessing its time.
    const QPoint to = from + by;
    const bool followed = WaitUntil(
        [&] {
          Xdotool(QStringList{QStringLiteral("mousemove")} + At(to, {1, 0}));
          Xdotool(QStringList{QStringLiteral("mousemove")} + At(to));
          return WaitUntil([&] { return Main().frameGeometry().topLeft() == start.topLeft() + by; }, 500);
        },
        15000);
    // With a window manager the move is its own; without one the window follows by itself.
    EXPECT_EQ(desktop.MovingByHand(), !WindowManager());
    Xdotool({QStringLiteral("mouseup"), QString::fromLatin1(button)});
    EXPECT_TRUE(followed) << "window at " << Where();
    // The pointer moving on afterwards leaves the window where it was put.
    Xdotool(QStringList{QStringLiteral("mousemove")} + At(to + QPoint(40, 40)));
    EXPECT_TRUE(WaitUntil([&] { return QCursor::pos() == to + QPoint(40, 40); }, 5000));
    EXPECT_EQ(Main().frameGeometry(), QRect(start.topLeft() + by, start.size())) << Where();
  }

  // Presses `button` at `from`, moves the pointer by `by` in `steps` equal steps and lets go: the window must end exactly as far as the pointer.
  void DragInSteps(QPoint from, QPoint by, int steps, const char* button) {
    const QRect start = Main().frameGeometry();
    const int dragsBefore = desktop.drags;
    ASSERT_TRUE(Xdotool(QStringList{QStringLiteral("mousemove")} + At(from)));
    ASSERT_TRUE(Xdotool({QStringLiteral("mousedown"), QString::fromLatin1(button)}));
    ASSERT_TRUE(WaitUntil([&] { return desktop.drags > dragsBefore; }, 10000)) << "the press never reached the title bar";
    // One xdotool run, so the steps follow each other as fast as a hand's, not waiting for us.
    QStringList moves;
    for (int i = 1; i <= steps; ++i) moves += QStringList{QStringLiteral("mousemove")} + At(from + by * i / steps);
    ASSERT_TRUE(Xdotool(moves));
    EXPECT_TRUE(WaitUntil([&] { return QCursor::pos() == from + by; }, 5000));
    const bool followed = WaitUntil([&] { return Main().frameGeometry().topLeft() == start.topLeft() + by; }, 5000);
    Xdotool({QStringLiteral("mouseup"), QString::fromLatin1(button)});
    EXPECT_TRUE(followed) << steps << " steps, button " << button << ": window at " << Where() << ", from " << start.x() << "," << start.y();
    Xdotool(QStringList{QStringLiteral("mousemove")} + At(from + by + QPoint(40, 40)));
    EXPECT_TRUE(WaitUntil([&] { return QCursor::pos() == from + by + QPoint(40, 40); }, 5000));
    EXPECT_EQ(Main().frameGeometry(), QRect(start.topLeft() + by, start.size())) << Where();
  }

  QTemporaryDir appDir;
  TestDesktop desktop{appDir.path().toStdString()};
  FakeBrowserFactory browsers;
  std::unique_ptr<Program> program;
};

TEST_F(MainWindowOnX, OpensCentredAtItsDesignSize) {
  EXPECT_TRUE(WindowAt(Centred({1011, 665}))) << Where();
  EXPECT_FALSE(Main().IsCompact());
}

TEST_F(MainWindowOnX, DoubleClicksSwitchToCompactModeAndBack) {
  ASSERT_TRUE(WindowAt(Centred({1011, 665}))) << Where();
  ASSERT_TRUE(DoubleClick(TitleBarPoint()));
  EXPECT_TRUE(WindowAt(Centred({751, 560}))) << Where();
  EXPECT_TRUE(Main().IsCompact());

  // Wait out the double-click time, so this pair is not taken as one with the last.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  ASSERT_TRUE(DoubleClick(ToolbarPoint()));
  EXPECT_TRUE(WindowAt(Centred({1011, 665}))) << Where();
  EXPECT_FALSE(Main().IsCompact());
}

TEST_F(MainWindowOnX, DragsWithEitherButtonMoveTheWindowByThePointersDistance) {
  ASSERT_TRUE(WindowAt(Centred({1011, 665}))) << Where();
  Drag(TitleBarPoint(), {-60, 45}, "1");
  Drag(TitleBarPoint(), {50, -30}, "3");
  EXPECT_FALSE(Main().IsCompact()) << "a drag is no double-click";
}

TEST_F(MainWindowOnX, DragsKeepTheGrabPointUnderThePointerInStepsAndInOneJump) {
  ASSERT_TRUE(WindowAt(Centred({1011, 665}))) << Where();
  struct Case {
    QPoint by;
    int steps;
    const char* button;
  };
  const Case cases[] = {
      {{-40, 60}, 5, "1"}, {{35, -25}, 5, "3"}, {{-30, -20}, 1, "1"}, {{45, 30}, 1, "3"}, {{20, 20}, 2, "1"},
  };
  for (const Case& c : cases) {
    DragInSteps(TitleBarPoint(), c.by, c.steps, c.button);
    // Wait out the double-click time, so the next press starts a drag of its own.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  }
  EXPECT_FALSE(Main().IsCompact()) << "a drag is no double-click";
}

TEST_F(MainWindowOnX, TheCompactToolbarDragsTheWindowToo) {
  ASSERT_TRUE(DoubleClick(TitleBarPoint()));
  ASSERT_TRUE(WindowAt(Centred({751, 560}))) << Where();
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  Drag(ToolbarPoint(), {70, 40}, "1");
  EXPECT_TRUE(Main().IsCompact());
}

// How crisp a picture is: the mean of the strongest tenth of the brightness steps between
// neighbouring pixels. A picture scaled up from fewer pixels spreads each edge over several.
double Crispness(const QImage& image) {
  std::vector<int> steps;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 1; x < image.width(); ++x) steps.push_back(std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y))));
  std::sort(steps.begin(), steps.end(), std::greater<>());
  const auto top = std::max<std::size_t>(1, steps.size() / 10);
  return std::accumulate(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(top), 0.0) / static_cast<double>(top);
}

// On a screen of twice the density the layout stays in logical pixels (the tests above pass
// unchanged) and the skin is drawn from its vector pictures and fonts at the screen's density.
TEST_F(MainWindowOnX, TheSkinIsDrawnAtTheScreensDensity) {
  ASSERT_TRUE(WindowAt(Centred({1011, 665}))) << Where();
  const QPixmap shot = Main().grab();
  EXPECT_EQ(shot.deviceIndependentSize(), QSizeF(1011, 665));
  if (Scale() == 1) return;
  ASSERT_EQ(shot.size(), QSize(1011, 665) * Scale());

  // The logo and the first navigation word, as drawn, against the same drawn at one pixel per
  // point and scaled up.
  for (std::string_view control : {form1::Image3, form1::Label2}) {
    const QRect logical = Main().Controls().PixelRect(control);
    const QImage drawn = shot.copy(QRect(logical.topLeft() * Scale(), logical.size() * Scale())).toImage();
    QImage low(Main().size(), QImage::Format_ARGB32);
    low.setDevicePixelRatio(1);
    Main().render(&low);
    const QImage upscaled = low.copy(logical).scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(Crispness(drawn), 1.3 * Crispness(upscaled)) << control;
  }
}

}  // namespace
}  // namespace zolvue::windows

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (ctest's discovery) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  // "openbox", "none", or either with "-x2": the same tests on a screen of twice the density.
  const QByteArray variant = qgetenv("ZOLVUE_TEST_WM");
  const int scale = variant.endsWith("-x2") ? 2 : 1;
  auto session = zolvue::testing_support::XSession::Start({.width = 1024 * scale, .height = 768 * scale, .windowManager = variant.startsWith("openbox")});
  if (!session) return 1;
  setenv("DISPLAY", session->Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (scale > 1) setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
  QTemporaryDir home;
  zolvue::testing_support::UsePrivateFolders(home);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
