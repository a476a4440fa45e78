// Tests of the Qt desktop services. Most run on the offscreen platform; the *OnX suites need a
// real X server (xvfb-run): the tray icon inside `trayer`, and a drag with the real pointer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/desktop/qt_desktop.h"

#ifdef ZOLVUE_TEST_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace zolvue::platform {
namespace {

using namespace std::chrono_literals;

std::string Str(const QString& s) { return s.toStdString(); }

}  // namespace
}  // namespace zolvue::platform

// Readable failure messages and stable test names.
static void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace zolvue::platform {
namespace {

// ---------------------------------------------------------------------------------------------
// Tray activations as the main form's mouse messages

TEST(TrayMouseMessage, MapsEveryActivationToItsMouseMessage) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    int message;
  };
  const Case cases[] = {
      {QSystemTrayIcon::Trigger, 514},     {QSystemTrayIcon::Context, 517}, {QSystemTrayIcon::DoubleClick, 515},
      {QSystemTrayIcon::MiddleClick, 520}, {QSystemTrayIcon::Unknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reason));
    EXPECT_EQ(TrayMouseMessage(c.reason), c.message);
  }
}

// ---------------------------------------------------------------------------------------------
// External addresses

// Stands in for every program QDesktopServices could start.
class OpenedAddresses : public QObject {
  Q_OBJECT

 public:
  static inline const QStringList kSchemes = {
      QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("file"),  QStringLiteral("ftp"), QStringLiteral("javascript"),
      QStringLiteral("mailto"), QStringLiteral("data"),  QStringLiteral("about"), QStringLiteral(""),
  };

  OpenedAddresses() {
    for (const QString& scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~OpenedAddresses() override {
    for (const QString& scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }

  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

TEST(LaunchExternal, PassesTheSitesOwnAddressesUnchanged) {
  const struct {
    const char* root;
    const char* address;
  } cases[] = {
      {"http://www.zolvue.com", "http://www.zolvue.com"},
      {"http://www.zolvue.com", "http://www.zolvue.com/zvdl.html"},
      {"http://www.zolvue.com", "http://www.zolvue.com/play.asp?id=12&part=3#top"},
      {"http://www.zolvue.com", "HTTP://WWW.Zolvue.com/Film"},
      {"http://www.zolvue.com", "http://www.zolvue.com:80/zvdl.html"},
      {"https://video.example.com", "https://video.example.com:443/"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/search.asp?word=大片"},
      {"http://[::1]:8080", "http://[::1]:8080/zvdl.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " " + c.address);
    OpenedAddresses handlers;
    QtDesktop desktop(QString::fromUtf8(c.root));
    desktop.LaunchExternal(QString::fromUtf8(c.address));
    ASSERT_EQ(handlers.opened.size(), 1);
    EXPECT_EQ(handlers.opened.first(), QUrl(QString::fromUtf8(c.address)));
  }
  OpenedAddresses handlers;
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  desktop.LaunchExternal(QStringLiteral("http://www.zolvue.com/play.asp?id=12&part=3#top"));
  ASSERT_EQ(handlers.opened.size(), 1);
  EXPECT_EQ(handlers.opened.first().toString(), QStringLiteral("http://www.zolvue.com/play.asp?id=12&part=3#top"));
}

TEST(LaunchExternal, RefusesEverythingOffTheSiteAndSaysWhereWithoutItsSecrets) {
  const QStringList addresses = {
      QStringLiteral("file:///etc/passwd"),
      QStringLiteral("javascript:alert(1)"),
      QStringLiteral("ftp://www.zolvue.com/"),
      QStringLiteral(""),
      QStringLiteral("http://"),
      QStringLiteral("https://"),
      QStringLiteral("http:///etc/passwd"),
      QStringLiteral("mailto:someone@zolvue.com"),
      QStringLiteral("data:text/html,<script>alert(1)</script>"),
      QStringLiteral("about:blank"),
      QStringLiteral("/etc/passwd"),
      QStringLiteral("www.zolvue.com"),
      QStringLiteral("xdg-open http://www.zolvue.com"),
      QStringLiteral("https://www.zolvue.com/zvdl.html"),
      QStringLiteral("http://www.zolvue.com:8080/zvdl.html"),
      QStringLiteral("http://zolvue.com/"),
      QStringLiteral("http://www.zolvue.com.evil.example/zvdl.html"),
      QStringLiteral("http://www.zolvue.com@evil.example/zvdl.html"),
      QStringLiteral("http://evil.example/?next=http://www.zolvue.com"),
      QStringLiteral("http://user:secret@www.zolvue.com/"),
      QStringLiteral("http://evil.example/steal?token=secret#secret"),
      QStringLiteral("http://evil.example/secret/"),
  };
  QStringList said;
  static QStringList* sink = nullptr;
  sink = &said;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
  {
    OpenedAddresses handlers;
    QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
    for (const QString& address : addresses) desktop.LaunchExternal(address);
    for (const QUrl& url : std::as_const(handlers.opened)) ADD_FAILURE() << Str(url.toString());
  }
  qInstallMessageHandler(previous);

  EXPECT_EQ(said.size(), addresses.size()) << Str(said.join('\n'));
  for (const QString& message : std::as_const(said)) EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << Str(message);
  EXPECT_TRUE(said.contains(QStringLiteral("zolvue: not opening an address off the site in the browser (http://evil.example)"))) << Str(said.join('\n'));
}

// A page of another site whose link the user clicked goes to the user's browser as it is; an
// address that is not a web page, or that carries a user part (which may show a host to the eye
// that is not the one it goes to), goes nowhere.
TEST(OpenOtherSite, HandsTheUsersBrowserWebAddressesOnly) {
  const struct {
    const char* address;
    bool opened;
  } cases[] = {
      {"http://evil.example/login.html", true},
      {"https://news.example.org/a?b=c#d", true},
      {"http://www.zolvue.com/zvdl.html", true},
      {"http://127.0.0.1:8080/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@zolvue.com", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"ftp://evil.example/", false},
      {"http://", false},
      {"evil.example", false},
      {"http://www.zolvue.com@evil.example/", false},
      {"http://user:secret@evil.example/", false},
  };
  QStringList said;
  static QStringList* sink = nullptr;
  sink = &said;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    OpenedAddresses handlers;
    QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
    desktop.OpenOtherSite(QString::fromUtf8(c.address));
    EXPECT_EQ(handlers.opened, c.opened ? QList<QUrl>{QUrl(QString::fromUtf8(c.address))} : QList<QUrl>{});
  }
  qInstallMessageHandler(previous);
  for (const QString& message : std::as_const(said)) EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << Str(message);
}

// ---------------------------------------------------------------------------------------------
// Message boxes

// What a box looked like while it was open.
struct SeenBox {
  bool found = false;
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::Information;
  bool modal = false;
  QStringList buttons;
  QString defaultButton;
  QString escapeButton;
};

// Waits, inside the nested loop of the box that is about to open, for the modal box, records it
// and hands it to `answer`. A box that was never answered is closed so that the test ends.
void WhenBoxOpens(SeenBox& seen, std::function<void(QMessageBox&)> answer) {
  auto* poll = new QTimer(qApp);
  QElapsedTimer clock;
  clock.start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, &seen, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      if (clock.hasExpired(5000)) poll->deleteLater();  // the test fails on seen.found
      return;
    }
    poll->stop();
    poll->deleteLater();
    seen.found = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.format = box->textFormat();
    seen.icon = box->icon();
    seen.modal = box->isModal() && box->windowModality() != Qt::NonModal;
    for (QAbstractButton* b : box->buttons()) seen.buttons.append(b->text());
    seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    seen.escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
    QPointer<QMessageBox> guard(box);
    answer(*box);
    // Clicks by key are animated; give them a moment, then make sure the box goes away.
    QTimer::singleShot(2000, qApp, [guard] {
      if (guard && guard->isVisible()) guard->reject();
    });
  });
  poll->start(10);
}

QAbstractButton* ButtonNamed(QMessageBox& box, const QString& text) {
  for (QAbstractButton* b : box.buttons()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

const QString kYes = QStringLiteral(u"是(&Y)");
const QString kNo = QStringLiteral(u"否(&N)");
const QString kOk = QStringLiteral(u"确定");

// How a test answers a box.
enum class Answer { ClickYes, ClickNo, ClickOk, PressEscape, PressEnter, PressY, PressN };

void Give(QMessageBox& box, Answer answer) {
  switch (answer) {
    case Answer::ClickYes:
      if (auto* b = ButtonNamed(box, kYes)) b->click();
      break;
    case Answer::ClickNo:
      if (auto* b = ButtonNamed(box, kNo)) b->click();
      break;
    case Answer::ClickOk:
      if (auto* b = ButtonNamed(box, kOk)) b->click();
      break;
    case Answer::PressEscape:
      QTest::keyClick(&box, Qt::Key_Escape);
      break;
    case Answer::PressEnter:
      QTest::keyClick(&box, Qt::Key_Return);
      break;
    case Answer::PressY:
      QTest::keyClick(&box, Qt::Key_Y);
      break;
    case Answer::PressN:
      QTest::keyClick(&box, Qt::Key_N);
      break;
  }
}

struct YesNoCase {
  const char* name;
  Answer answer;
  bool expected;
};
void PrintTo(const YesNoCase& c, std::ostream* os) { *os << c.name; }

class AskYesNo : public ::testing::TestWithParam<YesNoCase> {};

TEST_P(AskYesNo, ShowsTheBoxAndReturnsTheAnswer) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  QWidget parent;
  SeenBox seen;
  WhenBoxOpens(seen, [&](QMessageBox& box) { Give(box, GetParam().answer); });
  const QString text = QStringLiteral(u"是否退出 Zolvue？\n<b>不是粗体</b>");

  const bool answer = desktop.AskYesNo(&parent, text);

  ASSERT_TRUE(seen.found);
  EXPECT_EQ(Str(seen.title), "Zolvue");
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.buttons.size(), 2);
  EXPECT_TRUE(seen.buttons.contains(kYes));
  EXPECT_TRUE(seen.buttons.contains(kNo));
  EXPECT_EQ(seen.defaultButton, kYes);
  EXPECT_EQ(seen.escapeButton, kNo);
  EXPECT_EQ(answer, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, AskYesNo,
                         ::testing::Values(YesNoCase{"ClickYes", Answer::ClickYes, true}, YesNoCase{"ClickNo", Answer::ClickNo, false},
                                           YesNoCase{"Escape", Answer::PressEscape, false}, YesNoCase{"Enter", Answer::PressEnter, true},
                                           YesNoCase{"KeyY", Answer::PressY, true}, YesNoCase{"KeyN", Answer::PressN, false}),
                         [](const auto& param) { return std::string(param.param.name); });

struct NoteCase {
  const char* name;
  Answer answer;
};
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class ShowNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ShowNote, ShowsTheBoxUntilClosed) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  SeenBox seen;
  WhenBoxOpens(seen, [&](QMessageBox& box) { Give(box, GetParam().answer); });
  const QString text = QStringLiteral(u"网络连接失败，请稍后再试。");

  desktop.ShowNote(nullptr, QStringLiteral("Zolvue"), text);

  ASSERT_TRUE(seen.found);
  EXPECT_EQ(Str(seen.title), "Zolvue");
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.buttons, QStringList{kOk});
  EXPECT_EQ(seen.defaultButton, kOk);
  EXPECT_EQ(seen.escapeButton, kOk);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, ShowNote,
                         ::testing::Values(NoteCase{"ClickOk", Answer::ClickOk}, NoteCase{"Escape", Answer::PressEscape},
                                           NoteCase{"Enter", Answer::PressEnter}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------------
// Quitting

// A window whose close logic must not run when the program quits.
class RecordingWindow : public QWidget {
 public:
  int closeEvents = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closeEvents;
    QWidget::closeEvent(event);
  }
};

// Runs the application's main loop the way main does; gives up with 99 after five seconds.
int RunMainLoop() {
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  watchdog.start(5s);
  return QApplication::exec();
}

TEST(QuitNow, EndsTheMainLoopWithoutClosingWindows) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  RecordingWindow main;
  main.show();
  auto* deletedOnClose = new RecordingWindow;
  deletedOnClose->setAttribute(Qt::WA_DeleteOnClose);
  deletedOnClose->show();
  QPointer<QWidget> deletedGuard(deletedOnClose);
  RecordingWindow hidden;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  QTimer::singleShot(0, qApp, [&] { desktop.QuitNow(); });
  EXPECT_EQ(RunMainLoop(), 0);

  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(main.closeEvents, 0);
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
  QTimer::singleShot(0, qApp, [&] {
    answer = desktop.AskYesNo(&main, QStringLiteral(u"是否退出？"));
    returned = true;
  });
  SeenBox seen;
  QPointer<QMessageBox> box;
  WhenBoxOpens(seen, [&](QMessageBox& open) {
    box = &open;
    desktop.QuitNow();
    EXPECT_FALSE(open.isVisible());
  });
  EXPECT_EQ(RunMainLoop(), 0);

  EXPECT_TRUE(seen.found);
  EXPECT_TRUE(returned);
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

  desktop.QuitNow();
  EXPECT_FALSE(main.isVisible());

  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(main.closeEvents, 0);
}

// ---------------------------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------------------------
// The small ones

TEST(SetTaskbarCaption, SetsTheWindowTitle) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  QWidget window;
  window.setWindowFlag(Qt::FramelessWindowHint);
  desktop.SetTaskbarCaption(&window, QStringLiteral(u"Zolvue-千万高清大片任您点"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral(u"Zolvue-千万高清大片任您点"));
  desktop.SetTaskbarCaption(nullptr, QStringLiteral("ignored"));
}

TEST(ScreenSizeTwips, IsThePrimaryScreenInTwips) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const core::ScreenSize size = desktop.ScreenSizeTwips();
  EXPECT_EQ(size.width, static_cast<float>(screen.width() * 15));
  EXPECT_EQ(size.height, static_cast<float>(screen.height() * 15));
  EXPECT_GT(size.width, 0);
}

TEST(Directories, AreWhereQtSaysTheyAre) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  EXPECT_EQ(desktop.ApplicationDirectory(), std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
  EXPECT_TRUE(std::filesystem::exists(desktop.ApplicationDirectory() / QCoreApplication::applicationFilePath().section(u'/', -1).toStdString()));
  EXPECT_EQ(desktop.UserDataDirectory(), std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()));
  EXPECT_FALSE(desktop.UserDataDirectory().empty());
}

TEST(Directories, KeepNonAsciiNamesIntact) {
  const QString name = QStringLiteral(u"/tmp/千万高清/影片");
  const std::filesystem::path path = PathFromQString(name);
  EXPECT_EQ(path, std::filesystem::path(u8"/tmp/千万高清/影片"));
  EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(path.native())), name);
}

// ---------------------------------------------------------------------------------------------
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
  EXPECT_EQ(events, (std::vector<float>{514 * 15.0f, 517 * 15.0f, 515 * 15.0f, 520 * 15.0f}));
  EXPECT_TRUE(lateEvents.empty());
}

// ---------------------------------------------------------------------------------------------
// On a real X server (xvfb-run), driven with xdotool. ctest runs these without the offscreen
// platform; without a display they skip.

class OnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || qEnvironmentVariableIsEmpty("DISPLAY")) {
      GTEST_SKIP() << "needs an X server: run under xvfb-run (platform " << Str(QGuiApplication::platformName()) << ")";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
      GTEST_SKIP() << "xdotool is not installed";
    }
  }

  // Runs a short X tool; its output, or nothing when it failed.
  static std::optional<QString> Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished();
      return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
  }

  static bool Xdotool(const QStringList& arguments) { return Run(QStringLiteral("xdotool"), arguments).has_value(); }
};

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
      {"left", Qt::LeftButton, {QStringLiteral("1")}, 1, {514 * 15.0f}},
      {"right", Qt::RightButton, {QStringLiteral("3")}, 1, {517 * 15.0f}},
      {"middle", Qt::MiddleButton, {QStringLiteral("2")}, 1, {520 * 15.0f}},
      {"double",
       Qt::LeftButton,
       {QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")},
       2,
       {514 * 15.0f, 515 * 15.0f}},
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

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (ctest's discovery) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zolvue-desktop-test"));
  // As in the program: hiding the last window must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}

#include "desktop_test.moc"
