// Where the windows go on screens as users have them: two monitors side by side, and a small
// screen at a fractional scale. Each case runs on Qt's offscreen platform, its screens described
// by a file (QT_QPA_PLATFORM=offscreen:configfile=...), so that Qt itself reports them.
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/page_table.h"
#include "platform/desktop/qt_desktop.h"
#include "tests/support/fakes/fake_browser.h"
#include "tests/support/fakes/recording_desktop.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"
#include "windows/form1_skin.h"
#include "windows/program.h"

namespace zolvue::windows {
namespace {

using testing_support::FakeBrowserFactory;
using testing_support::RecordingDesktop;
using testing_support::WaitUntil;

const QString kRoot = QStringLiteral("http://service.test:8080");

// The recording desktop, but with Qt's own screens.
class ScreenDesktop : public RecordingDesktop {
 public:
  using RecordingDesktop::RecordingDesktop;
  core::Rect UsableAreaTwips(const QWidget* window) const override { return real_.UsableAreaTwips(window); }

 private:
  platform::QtDesktop real_{kRoot};
};

class ScreensTest : public testing::Test {
 protected:
  void Start() {
    program = std::make_unique<Program>(desktop, browsers, core::PageTable(kRoot.toStdString()), Program::Options{});
    program->Start();
  }
  void Open() {
    Start();
    program->Flow().OpenMain();
  }
  Form1& Main() { return program->Main(); }
  // A double-click as the mouse makes it, on a control's free part.
  void DoubleClick(std::string_view control) {
    Skin& skin = Main().Controls();
    const QRect rect = skin.PixelRect(control);
    QPoint at = rect.center();
    for (int x = rect.left(); skin.ControlAt(at) != control && x <= rect.right(); ++x) at = {x, rect.top() + 2};
    QWidget* child = Main().childAt(at);
    QWidget* widget = child ? child : &Main();
    const QPoint local = widget->mapFrom(&Main(), at);
    QTest::mouseClick(widget, Qt::LeftButton, {}, local);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, local);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, local);
  }

  QTemporaryDir appDir;
  ScreenDesktop desktop{appDir.path().toStdString()};
  FakeBrowserFactory browsers;
  std::unique_ptr<Program> program;
};

QRect CentredIn(const QRect& area, QSize size) {
  return QRect(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
}

// Within a pixel of `expected`: twips round to whole pixels on the way.
bool Near(const QRect& actual, const QRect& expected) {
  return actual.size() == expected.size() && std::abs(actual.left() - expected.left()) <= 1 && std::abs(actual.top() - expected.top()) <= 1;
}

std::string Str(const QRect& r) {
  return std::to_string(r.left()) + ", " + std::to_string(r.top()) + " " + std::to_string(r.width()) + " x " + std::to_string(r.height());
}

QScreen* Screen(int index) {
  const auto screens = QGuiApplication::screens();
  return index < screens.size() ? screens.at(index) : nullptr;
}

// Two monitors: 1280 x 1024 at the origin and 1366 x 768 to its right (two_screens.json).
TEST_F(ScreensTest, TwoScreensEveryWindowIsCentredOnTheScreenItIsOn) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the offscreen platform was not given two_screens.json";
  const QRect first = Screen(0)->availableGeometry();
  const QRect second = Screen(1)->availableGeometry();
  ASSERT_EQ(second.left(), 1280);

  // The pointer on the second screen: the splash and the first main window open there.
  QCursor::setPos(second.center());
  ASSERT_EQ(QGuiApplication::screenAt(QCursor::pos()), Screen(1));
  Start();
  EXPECT_TRUE(Near(program->Splash().geometry(), CentredIn(second, {400, 160}))) << Str(program->Splash().geometry());
  program->Flow().OpenMain();
  EXPECT_TRUE(Near(Main().geometry(), CentredIn(second, {1011, 665}))) << Str(Main().geometry());

  // Compact mode, in and out, stays on the screen the window is on, wherever the pointer is.
  const struct {
    const char* name;
    QPoint dragTo;
    QRect screen;
  } places[] = {
      {"on the second screen", second.topLeft() + QPoint(20, 30), second},
      {"dragged to the first screen", first.topLeft() + QPoint(100, 200), first},
      {"dragged back to the second", second.topLeft() + QPoint(300, 40), second},
  };
  QCursor::setPos(first.center());
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    Main().move(place.dragTo);
    DoubleClick(form1::Image2);
    ASSERT_TRUE(Main().IsCompact());
    EXPECT_TRUE(Near(Main().geometry(), CentredIn(place.screen, {751, 560}))) << Str(Main().geometry());
    DoubleClick(form1::Image38);
    ASSERT_FALSE(Main().IsCompact());
    EXPECT_TRUE(Near(Main().geometry(), CentredIn(place.screen, {1011, 665}))) << Str(Main().geometry());
  }
}

TEST_F(ScreensTest, TwoScreensTheFirstRunNoteIsCentredOverTheSplashUnderItsOwnCaption) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the offscreen platform was not given two_screens.json";
  QCursor::setPos(Screen(1)->availableGeometry().center());
  // The real box, over whatever the window asks it to open over.
  platform::QtDesktop real(kRoot);
  QRect splashPlace;
  QRect notePlace;
  QString noteCaption;
  desktop.whileNoteShows = [&] {
    splashPlace = program->Splash().geometry();
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(WaitUntil([&] { return box->isVisible(); }));
      notePlace = box->frameGeometry();
      noteCaption = box->windowTitle();
      box->accept();
    });
    real.ShowNote(desktop.noteParent, desktop.noteCaption, QStringLiteral(u"提示"));
  };
  Open();
  ASSERT_FALSE(notePlace.isNull()) << "no note was shown";
  EXPECT_EQ(desktop.noteParent, &program->Splash());
  EXPECT_NE(noteCaption, program->Splash().windowTitle()) << "a window manager would number the second \"Zolvue\"";
  EXPECT_LE(std::abs(notePlace.center().x() - splashPlace.center().x()), 1) << Str(notePlace) << " over " << Str(splashPlace);
  EXPECT_LE(std::abs(notePlace.center().y() - splashPlace.center().y()), 1) << Str(notePlace) << " over " << Str(splashPlace);
}

// 1366 x 768 at a scale of 1.25 (small_screen.json: 120 dpi, as a desktop's 125% sets it): 1093 x
// 614 logical pixels, less than the main window's 665.
TEST_F(ScreensTest, SmallScreenTheMainWindowKeepsItsTitleBarOnTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->geometry().size(), QSize(1093, 614)) << "the offscreen platform was not given small_screen.json at 1.25";
  const QRect usable = screen->availableGeometry();
  Open();
  EXPECT_EQ(Main().geometry().top(), usable.top()) << "the title bar with its compact, tray and exit buttons on the screen";
  EXPECT_TRUE(Near(Main().geometry(), QRect(CentredIn(usable, {1011, 665}).left(), usable.top(), 1011, 665))) << Str(Main().geometry());
  EXPECT_TRUE(usable.contains(Main().Controls().PixelRect(form1::Image15).translated(Main().pos()))) << "the exit button";
  EXPECT_TRUE(usable.contains(Main().Controls().PixelRect(form1::Image14).translated(Main().pos()))) << "minimise to tray";

  // Compact mode fits and is centred; leaving it keeps the title bar on the screen again.
  DoubleClick(form1::Image2);
  ASSERT_TRUE(Main().IsCompact());
  EXPECT_TRUE(Near(Main().geometry(), CentredIn(usable, {751, 560}))) << Str(Main().geometry());
  DoubleClick(form1::Image38);
  ASSERT_FALSE(Main().IsCompact());
  EXPECT_EQ(Main().geometry().top(), usable.top());
}

}  // namespace
}  // namespace zolvue::windows
