// Quitting: the main loop ends without closing windows, also from inside a box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/desktop/qt_desktop.h"
#include "tests/platform/desktop/box_watch.h"

// Readable failure messages and stable test names.
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace zolvue::platform {
namespace {

using namespace std::chrono_literals;

// Quitting

// A window whose close logic must not run when the program quits.
class RecordingWindow : public QWidget {
 public:
  // Stays 0 when a window is merely hidden, because hide() sends no close event while close()
  // does.
  int closeEvents = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closeEvents;
    QWidget::closeEvent(event);
  }
};

// Runs the application's main loop the way main does; gives up with 99 after five seconds.
int RunMainLoop() {
  // Being local, the timer is destroyed on return, so it cannot end a later test's loop.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  // Any code other than the expected 0 would do; it turns a hang into a failed comparison.
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  watchdog.start(5s);
  return QApplication::exec();
}

TEST(QuitNow, EndsTheMainLoopWithoutClosingWindows) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  RecordingWindow main;
  main.show();
  // On the heap because WA_DeleteOnClose makes Qt delete the window once a close is accepted; the
  // QPointer below turns null if that happens.
  auto* deletedOnClose = new RecordingWindow;
  deletedOnClose->setAttribute(Qt::WA_DeleteOnClose);
  deletedOnClose->show();
  QPointer<QWidget> deletedGuard(deletedOnClose);
  // Never shown, so quitting must neither show it nor send it a close event.
  RecordingWindow hidden;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  // A zero timer fires only once events are processed, so QuitNow is called from inside the
  // running main loop.
  QTimer::singleShot(0, qApp, [&] { desktop.QuitNow(); });
  EXPECT_EQ(RunMainLoop(), 0);

  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(main.closeEvents, 0);
  // Must be an ASSERT, as the lines below dereference the window.
  ASSERT_TRUE(deletedGuard) << "QuitNow deleted a window";
  EXPECT_FALSE(deletedOnClose->isVisible());
  EXPECT_EQ(deletedOnClose->closeEvents, 0);
  EXPECT_FALSE(hidden.isVisible());
  EXPECT_EQ(hidden.closeEvents, 0);
  delete deletedOnClose;
}

TEST(QuitNow, EndsTheMainLoopFromInsideAMessageBox) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  RecordingWindow main;
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  bool returned = false;
  bool answer = false;
  // AskYesNo waits inside this timer callback, so the main loop can return only after the box's
  // wait has unwound.
  QTimer::singleShot(0, qApp, [&] {
    answer = desktop.AskYesNo(&main, QStringLiteral(u"是否退出？"));
    returned = true;
  });
  SeenBox seen;
  QPointer<QMessageBox> box;
  WhenBoxOpens(seen, [&](QMessageBox& open) {
    box = &open;
    desktop.QuitNow();
    // The box has to be hidden by the time QuitNow returns, not at some later event.
    EXPECT_FALSE(open.isVisible());
  });
  EXPECT_EQ(RunMainLoop(), 0);

  EXPECT_TRUE(seen.found);
  EXPECT_TRUE(returned);
  // No button was pressed here, and a box dismissed that way counts as yes.
  EXPECT_TRUE(answer) << "only a No answers no";
  EXPECT_TRUE(box.isNull()) << "the box outlived AskYesNo";
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(main.closeEvents, 0);
}

TEST(QuitNow, CalledBeforeTheMainLoopEndsItAsSoonAsItRuns) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  RecordingWindow main;
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  // No loop is running yet, and QCoreApplication::exit has no effect before exec, so the request
  // has to last until RunMainLoop starts one.
  desktop.QuitNow();
  EXPECT_FALSE(main.isVisible());

  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(RunMainLoop(), 0);
  // Well under the five-second watchdog, so the loop ended through the earlier request.
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(main.closeEvents, 0);
}

}  // namespace
}  // namespace zolvue::platform
