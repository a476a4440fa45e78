// Moving a frameless window: offscreen, where the window follows the mouse itself, and on a real
// X server (xvfb-run) with the real pointer.
#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <functional>

#include "platform/desktop/qt_desktop.h"
#include "tests/platform/desktop/on_x.h"

namespace zolvue::platform {
namespace {

// Moving a frameless window

class MoveCountingWindow : public QWidget {
 public:
  int mouseMoves = 0;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    ++mouseMoves;
    QWidget::mouseMoveEvent(event);
  }
};

// The offscreen platform has no window manager, so DragMove falls back to moving the window
// itself. QCursor::setPos there delivers a real mouse move to the window under the cursor.
TEST(DragMove, WithoutAWindowManagerTheWindowFollowsTheMouseUntilRelease) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  MoveCountingWindow window;
  window.setWindowFlag(Qt::FramelessWindowHint);
  window.setMouseTracking(true);
  window.setGeometry(200, 150, 300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint start = window.pos();
  const QPoint grip(20, 10);
  QCursor::setPos(window.mapToGlobal(grip));
  QTest::mousePress(&window, Qt::LeftButton, {}, grip);
  ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);

  QElapsedTimer clock;
  clock.start();
  desktop.DragMove(&window);
  EXPECT_LT(clock.elapsed(), 500) << "DragMove must return at once";
  ASSERT_TRUE(desktop.IsMovingByHand()) << "platform " << Str(QGuiApplication::platformName());

  const int movesBefore = window.mouseMoves;
  QCursor::setPos(QCursor::pos() + QPoint(40, 25));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.pos(), start + QPoint(40, 25));
  // Offscreen has no pointer grab: a move only arrives while the cursor is over the window.
  QCursor::setPos(QCursor::pos() + QPoint(-15, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.pos(), start + QPoint(25, 30));
  EXPECT_EQ(window.mouseMoves, movesBefore) << "the dragged window saw the moves";

  QTest::mouseRelease(&window, Qt::LeftButton, {}, window.mapFromGlobal(QCursor::pos()));
  EXPECT_FALSE(desktop.IsMovingByHand());
  QCursor::setPos(QCursor::pos() + QPoint(50, 50));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.pos(), start + QPoint(25, 30));
}

TEST(DragMove, StopsWhenTheWindowGoesAway) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  auto* window = new QWidget;
  window->setGeometry(100, 100, 200, 100);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QCursor::setPos(window->mapToGlobal(QPoint(5, 5)));
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(5, 5));
  desktop.DragMove(window);
  ASSERT_TRUE(desktop.IsMovingByHand());
  delete window;
  EXPECT_FALSE(desktop.IsMovingByHand());
  QCursor::setPos(QCursor::pos() + QPoint(10, 10));
  QCoreApplication::processEvents();
  // Leave the button state as it was for the next test.
  QWidget other;
  other.setGeometry(100, 100, 200, 100);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  QTest::mouseRelease(&other, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(DragMove, IgnoresWindowsThatAreNotThere) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  desktop.DragMove(nullptr);
  QWidget neverShown;
  desktop.DragMove(&neverShown);
  EXPECT_FALSE(desktop.IsMovingByHand());
}

// A window that starts a drag on a left press, as the title bar does.
class TitleBarWindow : public QWidget {
 public:
  std::function<void()> onLeftPress;
  int leaves = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onLeftPress) onLeftPress();
    QWidget::mousePressEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    ++leaves;
    QWidget::leaveEvent(event);
  }
};

class DragMoveOnX : public OnX {};

// Without a window manager the X server has no move loop to hand over to; the window must
// follow the real pointer, also when the pointer leaves where the window was.
TEST_F(DragMoveOnX, WithoutAWindowManagerTheWindowFollowsThePointer) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  TitleBarWindow window;
  window.setWindowFlag(Qt::FramelessWindowHint);
  window.setGeometry(300, 300, 300, 200);
  bool pressed = false;
  window.onLeftPress = [&] {
    pressed = true;
    desktop.DragMove(&window);
  };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint start = window.pos();
  const QPoint grip = start + QPoint(20, 10);
  const auto number = [](int v) { return QString::number(v); };

  ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), number(grip.x()), number(grip.y()), QStringLiteral("mousedown"), QStringLiteral("1")}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return pressed; }, 5000));
  if (!desktop.IsMovingByHand()) {
    Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    GTEST_SKIP() << "a window manager took the move over";
  }

  ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), number(grip.x() + 80), number(grip.y() + 40)}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.pos() == start + QPoint(80, 40); }, 5000)) << "window at " << window.pos().x() << "," << window.pos().y();
  ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), number(grip.x() - 250), number(grip.y() + 400)}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.pos() == start + QPoint(-250, 400); }, 5000)) << "window at " << window.pos().x() << "," << window.pos().y();

  ASSERT_TRUE(Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop.IsMovingByHand(); }, 5000));
  // The pointer leaves the window; once the window has heard so, any move that could still have
  // dragged it has been delivered.
  const int leavesBefore = window.leaves;
  ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("100")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.leaves > leavesBefore; }, 5000)) << "the window never heard the pointer leave";
  EXPECT_EQ(window.pos(), start + QPoint(-250, 400));
}

}  // namespace
}  // namespace zolvue::platform
