// The tray icon: activations as the main form's mouse messages, the icon as an object (no
// notification area needed), and on a real X server (xvfb-run) the icon inside `trayer`, clicked
// with xdotool.
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <vector>

#include "core/tray_message.h"
#include "platform/desktop/qt_desktop.h"
#include "tests/platform/desktop/on_x.h"

#ifdef ZOLVUE_TEST_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace zolvue::platform {
namespace {

// Tray activations as the main form's mouse messages

TEST(TrayMouseMessage, MapsEveryActivationToItsMouseMessage) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    int message;
  };
  const Case cases[] = {
      {QSystemTrayIcon::Trigger, core::kTrayLeftButtonUp},
      {QSystemTrayIcon::Context, core::kTrayRightButtonUp},
      {QSystemTrayIcon::DoubleClick, core::kTrayLeftDoubleClick},
      {QSystemTrayIcon::MiddleClick, core::kTrayMiddleButtonUp},
      {QSystemTrayIcon::Unknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reason));
    EXPECT_EQ(TrayMouseMessage(c.reason), c.message);
  }
}

// The tray icon as an object; works without a notification area

const QString kTooltip = QStringLiteral(u"Zolvue-千万高清大片任您点");

TEST(TrayIcon, IsAddedOnceWithTheIconAndTooltip) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  QWidget main;
  desktop.AddTrayIcon(&main, [](float) {}, {});
  desktop.AddTrayIcon(&main, [](float) {}, {});
  const QList<QSystemTrayIcon*> icons = main.findChildren<QSystemTrayIcon*>();
  ASSERT_EQ(icons.size(), 1);
  EXPECT_EQ(icons.front()->toolTip(), kTooltip);
  EXPECT_FALSE(icons.front()->icon().isNull());
  EXPECT_EQ(icons.front()->contextMenu(), nullptr);
}

TEST(TrayIcon, ActivationsBecomeFormMouseMoves) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  QWidget main;
  std::vector<float> events;
  std::vector<float> lateEvents;
  desktop.AddTrayIcon(&main, [&](float x) { events.push_back(x); }, {});
  desktop.AddTrayIcon(&main, [&](float x) { lateEvents.push_back(x); }, {});
  QSystemTrayIcon* icon = main.findChild<QSystemTrayIcon*>();
  ASSERT_NE(icon, nullptr);

  for (auto reason :
       {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
    emit icon->activated(reason);
  }
  EXPECT_EQ(events, (std::vector<float>{core::TrayMessageTwips(core::kTrayLeftButtonUp), core::TrayMessageTwips(core::kTrayRightButtonUp),
                                        core::TrayMessageTwips(core::kTrayLeftDoubleClick), core::TrayMessageTwips(core::kTrayMiddleButtonUp)}));
  EXPECT_TRUE(lateEvents.empty());
}

#ifdef ZOLVUE_TEST_HAVE_XCB
// Hears a notification area announce itself: the MANAGER message a tray sends to the root window
// once it owns the tray selection. Qt answers that message by deleting the window of every icon
// and making a new one, so an icon added before the message arrived is not the one to click.
class TrayAnnouncements : public QAbstractNativeEventFilter {
 public:
  TrayAnnouncements() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    // The selection is per screen: _NET_SYSTEM_TRAY_S0 for DISPLAY=:99 or :99.0.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.indexOf('.', display.lastIndexOf(':'));
    const QByteArray screen = dot < 0 ? QByteArrayLiteral("0") : display.mid(dot + 1);
    manager_ = Atom(x11->connection(), QByteArrayLiteral("MANAGER"));
    selection_ = Atom(x11->connection(), "_NET_SYSTEM_TRAY_S" + screen);
    qApp->installNativeEventFilter(this);
  }
  ~TrayAnnouncements() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

  int heard = 0;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format == 32 && client->type == manager_ && manager_ != XCB_ATOM_NONE && client->data.data32[1] == selection_) {
      ++heard;
    }
    return false;
  }

 private:
  static xcb_atom_t Atom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  xcb_atom_t manager_ = XCB_ATOM_NONE;
  xcb_atom_t selection_ = XCB_ATOM_NONE;
};
#endif

// The notification area is `trayer`, started here unless one is already running.
class TrayIconOnX : public OnX {
 protected:
  void SetUp() override {
    OnX::SetUp();
    if (IsSkipped()) return;
#ifndef ZOLVUE_TEST_HAVE_XCB
    GTEST_SKIP() << "built without xcb: cannot tell when trayer has announced itself";
#else
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty()) GTEST_SKIP() << "trayer is not installed";
    if (QSystemTrayIcon::isSystemTrayAvailable()) return;  // announced long ago
    // Owning the selection comes before the announcement; an icon must wait for both.
    TrayAnnouncements announcements;
    trayer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trayer_.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("left"), QStringLiteral("--SetDockType"),
                           QStringLiteral("false"), QStringLiteral("--height"), QStringLiteral("32")});
    ASSERT_TRUE(trayer_.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QSystemTrayIcon::isSystemTrayAvailable() && announcements.heard > 0; }, 10000))
        << "trayer did not take the notification area (announced " << announcements.heard << " times)";
#endif
  }

  void TearDown() override {
    if (trayer_.state() != QProcess::NotRunning) {
      trayer_.terminate();
      if (!trayer_.waitForFinished(3000)) {
        trayer_.kill();
        trayer_.waitForFinished(3000);
      }
    }
  }

  // The X windows of this process that trayer has taken in.
  static QList<WId> EmbeddedIcons() {
    const QString trayerWindows =
        Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")}).value_or(QString());
    QList<WId> found;
    for (const QString& id : trayerWindows.split(u'\n', Qt::SkipEmptyParts)) {
      const QString tree = Run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), id.trimmed()}).value_or(QString());
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->testAttribute(Qt::WA_WState_Created)) continue;
        const QString hex = QStringLiteral("0x%1 ").arg(widget->winId(), 0, 16);
        if (tree.contains(hex) && !found.contains(widget->winId())) found.append(widget->winId());
      }
    }
    return found;
  }

  // True when the X window and all its ancestors are mapped: it can be seen and clicked.
  static bool IsViewable(WId id) {
    return Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)}).value_or(QString()).contains(QStringLiteral("Map State: IsViewable"));
  }

  QProcess trayer_;
};

// What the icon's own window hears from the X server: where the pointer is over it, the presses
// and releases, and the server's time of each.
class IconInput : public QObject {
 public:
  explicit IconInput(QWidget* icon) { icon->installEventFilter(this); }

  QPoint pointer{-1, -1};  // of the last motion over the icon; cleared when the pointer leaves
  ulong serverTime = 0;    // of the last pointer event
  Qt::MouseButton lastPress = Qt::NoButton;
  ulong lastPressTime = 0;
  std::vector<ulong> pressTimes;  // a double click's second press arrives as the double click
  int releases = 0;
  int leaves = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        serverTime = mouse->timestamp();
        if (event->type() == QEvent::MouseMove) {
          pointer = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
          ++releases;
        } else {
          lastPress = mouse->button();
          lastPressTime = serverTime;
          pressTimes.push_back(serverTime);
        }
        break;
      }
      case QEvent::Leave:
        ++leaves;
        pointer = QPoint(-1, -1);
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(TrayIconOnX, ShowsOneIconWithTheTooltipAndReportsClicks) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  QWidget main;
  main.setWindowFlag(Qt::FramelessWindowHint);
  std::vector<float> events;
  std::vector<float> lateEvents;

  desktop.AddTrayIcon(&main, [&](float x) { events.push_back(x); }, {});
  desktop.AddTrayIcon(&main, [&](float x) { lateEvents.push_back(x); }, {});

  const QList<QSystemTrayIcon*> icons = main.findChildren<QSystemTrayIcon*>();
  ASSERT_EQ(icons.size(), 1);
  QSystemTrayIcon* icon = icons.front();
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->toolTip(), kTooltip);
  EXPECT_FALSE(icon->icon().isNull());
  EXPECT_EQ(icon->contextMenu(), nullptr);

  // Qt shows the window of an icon as soon as the icon is shown, so exactly one window of ours
  // is up now, and it is the one that goes into the notification area.
  QList<QWidget*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) shown.append(widget);
  }
  ASSERT_EQ(shown.size(), 1) << "windows shown for the icon";
  const QPointer<QWidget> iconWindow = shown.front();
  const WId id = iconWindow->winId();
  // Exactly that window of ours sits in the notification area, and shows there.
  QList<WId> embedded;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        embedded = EmbeddedIcons();
        return embedded == QList<WId>{id} && IsViewable(id);
      },
      10000))
      << "the icon never appeared in trayer on its own: " << embedded.size() << " of ours there";
  const QString window = QString::number(id);

  // Puts the pointer on the icon and waits until the icon has seen it arrive there, which means
  // trayer has the icon where xdotool found it and nothing covers it. Two spots, used in turn,
  // so that every call really moves the pointer and the icon hears of it.
  IconInput input(iconWindow.data());
  QPoint spot(10, 10);
  const auto pointAtIcon = [&] {
    for (int attempt = 0; attempt < 3; ++attempt) {
      spot = spot == QPoint(8, 8) ? QPoint(10, 10) : QPoint(8, 8);
      input.pointer = QPoint(-1, -1);
      if (!Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(spot.x()), QString::number(spot.y())})) {
        return false;
      }
      if (QTest::qWaitFor([&] { return input.pointer == spot || !iconWindow; }, 3000)) {
        return !iconWindow.isNull();
      }
    }
    return false;
  };
  const auto doubleClickInterval = static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval());

  // Real clicks on the icon, through the X server. Qt reports a tray click on the press, and a
  // double click as the click of its first press followed by the double click.
  struct Click {
    const char* name;
    Qt::MouseButton button;
    QStringList xdotoolClick;
    int releases;
    std::vector<float> expected;
  };
  const Click clicks[] = {
      {"left", Qt::LeftButton, {QStringLiteral("1")}, 1, {core::TrayMessageTwips(core::kTrayLeftButtonUp)}},
      {"right", Qt::RightButton, {QStringLiteral("3")}, 1, {core::TrayMessageTwips(core::kTrayRightButtonUp)}},
      {"middle", Qt::MiddleButton, {QStringLiteral("2")}, 1, {core::TrayMessageTwips(core::kTrayMiddleButtonUp)}},
      {"double",
       Qt::LeftButton,
       {QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")},
       2,
       {core::TrayMessageTwips(core::kTrayLeftButtonUp), core::TrayMessageTwips(core::kTrayLeftDoubleClick)}},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pointAtIcon()) << (iconWindow ? "the pointer never got onto the icon" : "Qt made a new window for the icon");
    // A press pairs up with the one before into a double click when both are of one button and
    // less than the double-click interval apart on the X server's clock; the pointer's moves
    // read that clock until this click's first press is safe from that.
    QElapsedTimer waited;
    waited.start();
    while (input.lastPress == c.button && input.serverTime - input.lastPressTime < doubleClickInterval) {
      ASSERT_FALSE(waited.hasExpired(10000)) << "the X server's clock stands still";
      ASSERT_TRUE(pointAtIcon());
    }

    events.clear();
    input.pressTimes.clear();
    const int releasesBefore = input.releases;
    const int leavesBefore = input.leaves;
    ASSERT_TRUE(Xdotool(QStringList{QStringLiteral("click")} + c.xdotoolClick));
    // Once the icon has every release of the click, it has had every press before them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.releases >= releasesBefore + c.releases || input.leaves != leavesBefore; }, 5000))
        << "the icon heard " << input.releases - releasesBefore << " of " << c.releases << " releases";
    ASSERT_EQ(input.leaves, leavesBefore) << "the pointer left the icon during the click: another window covered it";
    EXPECT_EQ(input.releases, releasesBefore + c.releases);
    EXPECT_EQ(events, c.expected);
    if (input.pressTimes.size() == 2) {
      EXPECT_LT(input.pressTimes[1] - input.pressTimes[0], doubleClickInterval)
          << "xdotool's two presses reached the X server too far apart for a double click";
    }
  }

  EXPECT_TRUE(lateEvents.empty()) << "the second AddTrayIcon took effect";
}

}  // namespace
}  // namespace zolvue::platform
