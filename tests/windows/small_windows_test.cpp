/*
 * Drives the tray menu, the tray tip and the About window through the whole program, with a
 * recording desktop and a fake browser in place of the real ones. A test opens a window through
 * the program's Flow, clicks a control by its name in the skin, and then checks which windows are
 * visible, what the desktop was asked to do and what the tip's flag file holds. Cases that would
 * disturb each other are kept apart by calling Make, which builds a new program. The desktop and
 * its directory live for the whole test, so the flag file outlasts a rebuild.
 */
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "core/page_table.h"
#include "tests/support/fakes/fake_browser.h"
#include "tests/support/fakes/recording_desktop.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"
#include "windows/form3_skin.h"
#include "windows/form4_skin.h"
#include "windows/form5_skin.h"
#include "windows/program.h"

// Lets failures show places as numbers rather than bytes.
static void PrintTo(const QRect& rect, std::ostream* out) { *out << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height(); }

namespace zolvue::windows {
namespace {

using testing_support::FakeBrowserFactory;
using testing_support::RecordingDesktop;
using testing_support::WaitUntil;

const QString kRoot = QStringLiteral("http://service.test:8080");

// Clicks the middle of a control. The event goes straight to the form's surface widget, in whose
// pixels PixelRect is taken, so the control must be the front-most one at its centre; otherwise
// another control gets the click.
void Click(Skin& skin, std::string_view control) { QTest::mouseClick(skin.Widget(kFormSurface), Qt::LeftButton, {}, skin.PixelRect(control).center()); }

// The window manager's view of a window: its _NET_WM_STATE as xprop prints it, or nothing.
QString WindowManagerState(const QWidget& window) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_STATE")});
  // The wait is false when xprop fails to start or takes over ten seconds. The empty string then
  // fails the caller's check for the state instead of hanging the test.
  return xprop.waitForFinished(10000) ? QString::fromLocal8Bit(xprop.readAllStandardOutput()) : QString();
}

// The three small windows, each with the way the program opens and closes it and the place it
// takes at its first show on the 1024 x 768 screen. The main window (1011 x 665) is moved first,
// so that the About window's place shows it is centred on the main window rather than on the
// screen, where it would stand at 312, 304.
struct SmallWindow {
  const char* name;
  core::Form form;
  // Plain function pointers taking the Program, so that the constant table below holds no
  // reference to one and still works after Make has replaced it.
  void (*open)(Program&);
  // For the tip this is Hide and not a window close: closing it writes "on" to the flag file,
  // after which minimising to the tray no longer shows the tip and it could not be opened a second
  // time.
  void (*close)(Program&);
  QWidget& (*window)(Program&);
  Skin& (*skin)(Program&);
  // In pixels. The tray menu is centred on the screen: (1024 - 75) / 2 = 474 and (768 - 182) / 2 =
  // 293. About is centred on the main window at (100, 50): 100 + (1011 - 399) / 2 = 406 and 50 +
  // (665 - 159) / 2 = 303.
  QRect firstPlace;
};

const SmallWindow kWindows[] = {
    {"tray menu", core::Form::TrayMenu, [](Program& p) { p.Flow().TrayMenu(); }, [](Program& p) { p.Flow().MenuCancel(); },
     [](Program& p) -> QWidget& { return p.TrayMenu(); }, [](Program& p) -> Skin& { return p.TrayMenu().Controls(); }, QRect(474, 293, 75, 182)},
    {"tray tip", core::Form::TrayTip, [](Program& p) { p.Flow().MinimizeToTray(); }, [](Program& p) { p.TrayTip().Hide(); },
     [](Program& p) -> QWidget& { return p.TrayTip(); }, [](Program& p) -> Skin& { return p.TrayTip().Controls(); }, QRect(362, 324, 300, 120)},
    {"about", core::Form::About, [](Program& p) { p.Flow().ShowAbout(); }, [](Program& p) { p.Flow().CloseAbout(); },
     [](Program& p) -> QWidget& { return p.About(); }, [](Program& p) -> Skin& { return p.About().Controls(); }, QRect(406, 303, 399, 159)},
};

// The program with recording stand-ins, its main window open at a known place.
class SmallWindowsTest : public testing::Test {
 protected:
  SmallWindowsTest() { Make(kRoot); }

  // Replaces the program with a new one whose main window is open at (100, 50), the place About's
  // expected position is worked out from. The reset comes first because a plain assignment would
  // build the new program while the old one still used the same desktop and browsers. Calls made
  // while opening are cleared, so a case sees just its own.
  void Make(const QString& root) {
    program.reset();
    program = std::make_unique<Program>(desktop, browsers, core::PageTable(root.toStdString()), Program::Options{});
    program->Flow().OpenMain();
    program->Main().move(100, 50);
    desktop.calls.clear();
  }

  // The visible windows, as a string such as "main about".
  std::string Visible() {
    // The order here fixes the order of the words in the result, whichever window opened first:
    // main and menu together always read "main menu".
    const std::pair<core::Form, const char*> names[] = {
        {core::Form::Main, "main"}, {core::Form::Splash, "splash"}, {core::Form::About, "about"}, {core::Form::TrayTip, "tip"}, {core::Form::TrayMenu, "menu"}};
    std::string visible;
    for (const auto& [form, name] : names) {
      if (!program->Flow().IsVisible(form)) continue;
      if (!visible.empty()) visible += ' ';
      visible += name;
    }
    return visible;
  }

  QTemporaryDir appDir;
  // This and the browsers are handed to the program, so they are declared before it and outlive
  // it.
  RecordingDesktop desktop{appDir.path().toStdString()};
  FakeBrowserFactory browsers;
  std::unique_ptr<Program> program;
};

TEST_F(SmallWindowsTest, EachIsAFramelessToolWindow) {
  for (const auto& w : kWindows) {
    const QWidget& window = w.window(*program);
    EXPECT_EQ(window.windowType(), Qt::Tool) << w.name;
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint)) << w.name;
  }
}

TEST_F(SmallWindowsTest, OnXEachAsksToBeLeftOffTheTaskbarAtEveryShow) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
  if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) GTEST_SKIP() << "needs xprop";
  for (const auto& w : kWindows) {
    // Shown twice because a window manager drops _NET_WM_STATE when a window is withdrawn, so a
    // request made once would be lost after the first hide.
    for (const char* show : {"first show", "second show"}) {
      w.open(*program);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window(*program))) << w.name << ", " << show;
      const QString state = WindowManagerState(w.window(*program));
      EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << w.name << ", " << show << ": " << state.toStdString();
      w.close(*program);
    }
  }
}

TEST_F(SmallWindowsTest, FirstShowLoadsTheWindowAtItsSizeAndPlace) {
  for (const auto& w : kWindows) {
    EXPECT_FALSE(program->Flow().IsLoaded(w.form)) << w.name;
    w.open(*program);
    EXPECT_TRUE(w.window(*program).isVisible()) << w.name;
    EXPECT_EQ(w.window(*program).geometry(), w.firstPlace) << w.name;
    Make(kRoot);
  }
}

TEST_F(SmallWindowsTest, ShownAgainTheWindowKeepsItsPlace) {
  for (const auto& w : kWindows) {
    w.open(*program);
    w.close(*program);
    ASSERT_FALSE(w.window(*program).isVisible()) << w.name;
    // A second load would centre the window anew on this screen or on the moved main window.
    desktop.screen = {30000, 20000};
    // Centred anew, About would now stand at 300 + 306 = 606, 200 + 253 = 453 instead of its first
    // place.
    program->Main().move(300, 200);
    w.open(*program);
    EXPECT_TRUE(w.window(*program).isVisible()) << w.name;
    EXPECT_EQ(w.window(*program).geometry(), w.firstPlace) << w.name;
    // The desktop outlives Make, so its default screen is put back by hand, taken from a fresh
    // recording desktop.
    desktop.screen = RecordingDesktop().screen;
    Make(kRoot);
  }
}

TEST_F(SmallWindowsTest, MenuButtonsDoWhatTheySay) {
  const struct {
    std::string_view control;
    const char* word;
    QStringList desktopCalls;
    std::string visibleAfter;
  } cases[] = {
      {form5::Image2, "主页", {"Launch " + kRoot}, "menu"},
      {form5::Image3, "还原", {}, "main"},
      {form5::Image5, "取消", {}, ""},
      {form5::Image4, "关闭", {"QuitNow"}, "menu"},  // the recording desktop does not really quit
  };
  for (const auto& c : cases) {
    // Minimising hides the main window but shows the tip, so the tip is hidden too before the menu
    // opens. That way "main" in a result can only come from the button.
    program->Flow().MinimizeToTray();
    program->TrayTip().Hide();
    program->Flow().TrayMenu();
    ASSERT_EQ(Visible(), "menu") << c.word << ": every other window is hidden";
    Click(program->TrayMenu().Controls(), c.control);
    EXPECT_EQ(desktop.calls, c.desktopCalls) << c.word;
    EXPECT_EQ(Visible(), c.visibleAfter) << c.word;
    Make(kRoot);
  }
}

TEST_F(SmallWindowsTest, TheMenuStaysWhenAnotherWindowTakesTheFocus) {
  program->Main().hide();
  program->Flow().TrayMenu();
  ASSERT_TRUE(WaitUntil([&] { return program->TrayMenu().isActiveWindow(); }, 2000));
  // Restoring through the Flow moves the focus but leaves the menu open. The menu's own restore
  // button also ends with the menu hidden, as the cases above expect.
  program->Flow().TrayRestore();
  ASSERT_TRUE(WaitUntil([&] { return program->Main().isActiveWindow(); }, 2000));
  EXPECT_EQ(Visible(), "main menu");
}

// A window manager can close any window (Alt+F4); each close does what the window's own way out
// does, so nothing is left half done.
TEST_F(SmallWindowsTest, AWindowManagersCloseDoesWhatTheWindowsOwnWayOutDoes) {
  const struct {
    const char* name;
    // These lambdas reach `program` through the fixture, so they act on the one Make has just
    // built and not on the one that existed when the table was filled.
    std::function<void()> open;
    std::function<QWidget&()> window;
    std::string visibleAfter;
    QByteArray tipFile;
  } cases[] = {
      {"about", [&] { program->Flow().ShowAbout(); }, [&]() -> QWidget& { return program->About(); }, "main", "off\r\n"},
      {"tip", [&] { program->Flow().MinimizeToTray(); }, [&]() -> QWidget& { return program->TrayTip(); }, "", "on\r\n"},
      {"menu", [&] { program->Flow().TrayMenu(); }, [&]() -> QWidget& { return program->TrayMenu(); }, "main", "off\r\n"},
  };
  for (const auto& c : cases) {
    // Removed before the program is built, or the "on" written by the tip case would still be
    // there for the menu case, which expects "off".
    QFile::remove(appDir.filePath(QStringLiteral("data.dat")));
    Make(kRoot);
    c.open();
    ASSERT_TRUE(c.window().isVisible()) << c.name;
    c.window().close();
    EXPECT_EQ(Visible(), c.visibleAfter) << c.name;
    EXPECT_EQ(desktop.TipFile(), c.tipFile) << c.name;
  }
}

TEST_F(SmallWindowsTest, DismissingTheTipWritesTheFlagAndTheTipNeverComesBack) {
  program->Flow().MinimizeToTray();
  ASSERT_EQ(Visible(), "tip");
  Click(program->TrayTip().Controls(), form4::Label1);
  EXPECT_EQ(desktop.TipFile(), QByteArray("on\r\n"));
  EXPECT_EQ(Visible(), "");

  program->Flow().TrayRestore();
  program->Flow().MinimizeToTray();
  // Empty means two things at once: the main window went to the tray, and the flag kept the tip
  // from showing.
  EXPECT_EQ(Visible(), "");
  EXPECT_TRUE(desktop.calls.isEmpty()) << desktop.calls.join(", ").toStdString();
}

TEST_F(SmallWindowsTest, AboutWordsDoWhatTheySay) {
  const struct {
    std::string_view control;
    QStringList desktopCalls;
    std::string visibleAfter;
  } cases[] = {
      {form3::Label4, {"Launch " + kRoot}, "about"}, {form3::Label5, {}, "main"},  // 确定
  };
  for (const auto& c : cases) {
    program->Flow().ShowAbout();
    // Hidden by hand so that "main" in the second case proves that the button showed it again;
    // left open, it would be visible either way.
    program->Main().hide();
    Click(program->About().Controls(), c.control);
    EXPECT_EQ(desktop.calls, c.desktopCalls) << c.control;
    EXPECT_EQ(Visible(), c.visibleAfter) << c.control;
    Make(kRoot);
  }
  program->Flow().ShowAbout();
  Click(program->About().Controls(), form3::Label5);
  EXPECT_TRUE(WaitUntil([&] { return program->Main().isActiveWindow(); }, 2000)) << "确定 brings the main window forward";
}

TEST_F(SmallWindowsTest, AboutCentresTheSiteRootBetweenTheMascotsHoweverLong) {
  const struct {
    QString root;
    bool whole;  // shown in full rather than shortened in the middle
  } cases[] = {
      {QStringLiteral("http://www.zolvue.com"), true},
      {QStringLiteral("https://a-very-long-host-name-chosen-by-whoever-runs-the-service.video-on-demand.example.com:8443"), false},
  };
  for (const auto& c : cases) {
    Make(c.root);
    program->Flow().ShowAbout();
    auto& about = program->About().Controls();
    const QRect panel = about.PixelRect(form3::Image1), address = about.PixelRect(form3::Label4);
    const std::string label = c.root.toStdString();
    // The label equals the root exactly when nothing was cut out of it. The next check holds for
    // both, as shortening in the middle keeps the start.
    EXPECT_EQ(about.Text(form3::Label4) == c.root, c.whole) << label << ": " << about.Text(form3::Label4).toStdString();
    EXPECT_TRUE(about.Text(form3::Label4).startsWith(QStringLiteral("http"))) << label;
    // The mascots take the panel's lower corners, 80 pixels in from either side.
    EXPECT_GE(address.left(), 80) << label;
    EXPECT_LE(address.right(), panel.right() - 80) << label;
    // QRect::right() is the last pixel inside, so the two margins compare directly. On a panel 399
    // wide an address of 100 runs from 149 to 248, leaving 149 on the left and 398 - 248 = 150 on
    // the right, hence the one pixel allowed.
    EXPECT_LE(std::abs(address.left() - (panel.right() - address.right())), 1) << label << ": centred";
    EXPECT_EQ(address.top(), 104) << label;

    Click(about, form3::Label4);
    EXPECT_EQ(desktop.calls, QStringList{"Launch " + c.root}) << label << ": the whole address, however it is shown";
  }
}

TEST_F(SmallWindowsTest, AboutWordsLieOnThePanel) {
  program->Flow().ShowAbout();
  auto& about = program->About().Controls();
  const QRect panel = about.PixelRect(form3::Image1);
  EXPECT_EQ(panel, program->About().rect());
  for (std::string_view label : {form3::Label1, form3::Label2, form3::Label3, form3::Label4, form3::Label5})
    EXPECT_TRUE(panel.contains(about.PixelRect(label))) << label;
}

TEST_F(SmallWindowsTest, WordsAndButtonsThatActShowTheHand) {
  const SmallWindow &menu = kWindows[0], &tip = kWindows[1], &about = kWindows[2];
  const struct {
    const SmallWindow& window;
    std::string_view control;
    bool hand;
  } cases[] = {
      {menu, form5::Image2, true},  {menu, form5::Image3, true},   {menu, form5::Image4, true},   {menu, form5::Image5, true},
      {menu, form5::Image1, false}, {tip, form4::Label1, true},    {tip, form4::Image1, false},   {about, form3::Label4, true},
      {about, form3::Label5, true}, {about, form3::Label3, false}, {about, form3::Image1, false},
  };
  // Opened before the cases run, since a window is not loaded until its first show.
  for (const auto& w : kWindows) w.open(*program);
  for (const auto& c : cases) {
    Skin& skin = c.window.skin(*program);
    QWidget* surface = skin.Widget(kFormSurface);
    // Near the corner rather than at the centre, because a panel such as About's Image1 has words
    // lying on it. The ControlAt check below confirms that the point really belongs to the control
    // under test.
    const QPoint at = skin.PixelRect(c.control).topLeft() + QPoint(2, 2);
    QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(surface, &move);
    ASSERT_EQ(skin.ControlAt(at), c.control) << c.window.name;
    // The hand is a cursor made from a picture, so Qt reports its shape as BitmapCursor and not as
    // PointingHandCursor.
    EXPECT_EQ(surface->cursor().shape(), c.hand ? Qt::BitmapCursor : Qt::ArrowCursor) << c.window.name << ", " << c.control;
  }
}

}  // namespace
}  // namespace zolvue::windows
