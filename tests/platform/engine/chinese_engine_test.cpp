/*
 * Runs a WebEngine against a DemoServer under a system locale that is not Chinese, and checks what
 * the user gets: request headers, engine and Qt texts, the page shown when a server can't be
 * reached or trusted, pop-up placement and the right-click menus. One engine lives for the whole
 * suite, while each test has its own server, browser window and request log. The engine works
 * asynchronously, so a test starts something, waits on a visible condition through WaitUntil, and
 * then checks the details. What a test leaves in the shared engine, such as an open pop-up, would
 * still be there for the next one.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/popup_window.h"
#include "platform/engine/unreachable_page.h"
#include "platform/engine/web_engine.h"
#include "platform/engine/web_engine_browser.h"
#include "platform/engine/web_page.h"
#include "tests/support/fakes/browser_window.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/page_script.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"

namespace zolvue::platform {
namespace {

using testing_support::ClickElement;
using testing_support::DemoServer;
using testing_support::RunScript;
using testing_support::WaitUntil;

// Run under a system locale that is not Chinese (see CMakeLists.txt): the program speaks Chinese anyway.
class ChineseEngineTest : public testing::Test, protected testing_support::BrowserWindow {
 protected:
  // Runs before the first fixture is constructed, which the constructor relies on: it dereferences
  // the pointer to build its BrowserWindow base.
  static void SetUpTestSuite() { engine = new WebEngine(QStringLiteral("chinese-test")); }
  static void TearDownTestSuite() { delete std::exchange(engine, nullptr); }

  ChineseEngineTest() : BrowserWindow(*engine) {
    // The callback and Requests() take the same lock, so the server may log from a thread other
    // than the test's.
    server.Site().SetRequestLog([this](const std::string& line) {
      std::lock_guard lock(logMutex);
      requests.push_back(line);
    });
  }

  QWebEnginePage& Page() { return *browser->Page(); }
  // The page is found even while hidden, so a test can take the reference before anything has
  // failed. findChild gives null if the view has no such child, and that is not checked here.
  UnreachablePage& Unreachable() { return *browser->View()->findChild<UnreachablePage*>(); }

  // Returns a copy made under the lock, so a caller can loop over it while later requests are
  // still being logged.
  std::vector<std::string> Requests() {
    std::lock_guard lock(logMutex);
    return requests;
  }

  static WebEngine* engine;
  DemoServer server;
  std::mutex logMutex;
  std::vector<std::string> requests;
};

WebEngine* ChineseEngineTest::engine = nullptr;

// For failure messages: a 560 by 480 rectangle at (10, 20) reads "560x480+10+20".
std::string Text(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" + std::to_string(r.y());
}

// One ideograph in the range is enough, so a text that also holds Latin letters or a shortcut
// passes. Chinese punctuation alone does not, nor does an empty string.
bool HasChinese(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
}

TEST_F(ChineseEngineTest, RequestsAndTheEngineSpeakChineseUnderAnotherSystemLocale) {
  // Under a Chinese locale the checks below could pass without the program doing anything. An
  // unset LANG passes, as null differs from the string.
  ASSERT_STRNE(std::getenv("LANG"), "zh_CN.UTF-8") << "this test means something only under another locale";
  ASSERT_TRUE(Load(server.Url(QStringLiteral("/zvrom/zvplay.html"))));
  const auto lines = Requests();
  // With no lines logged, the loop below would check nothing and pass.
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) EXPECT_NE(line.find(" Accept-Language: zh-CN,zh;q=0.9"), std::string::npos) << line;

  EXPECT_EQ(RunScript(Page(), QStringLiteral("navigator.language")).toString(), QStringLiteral("zh-CN"));
  // The engine's own words, here a form's validation bubble, come from its Chinese catalogue.
  const QString bubble = RunScript(Page(), QStringLiteral("(() => { const input = document.createElement('input'); input.required = true;"
                                                          " return input.validationMessage; })()"))
                             .toString();
  // The exact wording belongs to the engine, so the test asks only for Chinese characters.
  EXPECT_TRUE(HasChinese(bubble)) << bubble.toStdString();
}

// Qt's own texts, in any standard dialog the program or a page's upload opens.
TEST_F(ChineseEngineTest, QtsOwnDialogTextsAreChinese) {
  // The box is never shown: standard buttons have their texts as soon as they are made.
  QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral(u"取消"));
  EXPECT_TRUE(HasChinese(buttons.button(QDialogButtonBox::Open)->text())) << buttons.button(QDialogButtonBox::Open)->text().toStdString();
}

// The service goes away while the user browses: a category shows Zolvue's own page, which keeps
// trying, ever more slowly, and shows the category by itself once the service is back.
TEST_F(ChineseEngineTest, AnUnreachableServiceShowsZolvuesPageUntilTheWantedPageLoads) {
  ASSERT_TRUE(Load(server.Url(QStringLiteral("/zvrom/zvplay.html"))));
  UnreachablePage& unreachable = Unreachable();
  EXPECT_FALSE(unreachable.isVisible());

  server.Stop();
  // Created after the first load, so it counts from the user's navigation on: that is 1, the
  // failed try after two seconds 2, and the try that succeeds 3. The limits below follow from
  // this.
  QSignalSpy tries(&Page(), &QWebEnginePage::loadStarted);
  // The address is taken while the server is down and must still be right after Restart(), since
  // the retries go on asking for it.
  const QString wanted = server.Url(QStringLiteral("/zvrom/ty02.html"));
  browser->Navigate(wanted);
  ASSERT_TRUE(WaitUntil([&] { return unreachable.isVisible(); })) << "no page of ours";
  EXPECT_EQ(unreachable.geometry(), browser->View()->rect()) << "it covers the whole view";
  EXPECT_EQ(unreachable.Sentence(), QStringLiteral(u"服务器连接失败"));
  EXPECT_EQ(unreachable.findChild<QLabel*>(QStringLiteral("address"))->text(), wanted);
  EXPECT_EQ(unreachable.findChild<QPushButton*>(QStringLiteral("retry"))->text(), QStringLiteral(u"重试"));
  const QImage look = unreachable.grab().toImage();
  // One pixel just inside the corner stands for the background. Lightness runs from 0 to 255, so
  // below 40 is dark.
  const QColor corner = look.pixelColor(2, 2);
  EXPECT_LT(corner.lightness(), 40) << "dark, like the skin: " << corner.name().toStdString();
  EXPECT_EQ(unreachable.PendingRetry(), std::chrono::milliseconds(2000));

  // The first try fails too, and the next waits twice as long: no burst while the service is away.
  ASSERT_TRUE(WaitUntil([&] { return unreachable.PendingRetry() == std::chrono::milliseconds(4000); }, 20000));
  EXPECT_LE(tries.count(), 2) << "the user's load and one try so far";
  EXPECT_TRUE(unreachable.isVisible());

  server.Restart();
  ASSERT_TRUE(WaitUntil([&] { return !unreachable.isVisible(); }, 20000)) << "the category never came back by itself";
  EXPECT_EQ(Page().url().toString(), wanted);
  // The failed tries found no server to count them, so the one hit is the load that succeeded.
  EXPECT_EQ(server.Site().Hits("/zvrom/ty02.html"), 1u);
  EXPECT_LE(tries.count(), 3);
  // No value means no try is waiting. One left over would reload the page under the user.
  EXPECT_FALSE(unreachable.PendingRetry().has_value());
}

// A server whose certificate the engine does not trust gets no request, not even after 重试:
// Zolvue's page says so and offers nothing but another try.
TEST_F(ChineseEngineTest, AnUntrustedCertificateIsRefusedWithNoWayThrough) {
  QFile certificate(QStringLiteral(ZOLVUE_TEST_DATA "/untrusted.crt"));
  QFile key(QStringLiteral(ZOLVUE_TEST_DATA "/untrusted.key"));
  ASSERT_TRUE(certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(QSslCertificate(certificate.readAll()));
  tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
  QSslServer untrusted;
  untrusted.setSslConfiguration(tls);
  int answered = 0;
  // QSslServer hands out a connection once its TLS handshake is done, and the socket then yields
  // decrypted bytes. So `answered` rises when a client sends data over the finished connection,
  // not for handshake traffic.
  QObject::connect(&untrusted, &QTcpServer::pendingConnectionAvailable, [&] {
    while (QTcpSocket* socket = untrusted.nextPendingConnection())
      QObject::connect(socket, &QIODevice::readyRead, [&answered, socket] {
        if (!socket->readAll().isEmpty()) ++answered;
      });
  });
  // No port is given, so the system picks a free one, which serverPort() reports for the address
  // below.
  ASSERT_TRUE(untrusted.listen(QHostAddress::LocalHost));

  browser->Navigate(QStringLiteral("https://127.0.0.1:%1/").arg(untrusted.serverPort()));
  UnreachablePage& unreachable = Unreachable();
  ASSERT_TRUE(WaitUntil([&] { return unreachable.isVisible(); })) << "no page of ours";
  EXPECT_EQ(unreachable.Sentence(), QStringLiteral(u"安全连接失败，无法确认服务器的身份"));
  // findChildren also returns hidden buttons, so a way through that is merely out of sight would
  // fail the count too.
  const auto buttons = unreachable.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1) << "nothing but 重试";
  buttons.first()->click();
  // The wait grows from 2000 to 4000 once a further try has failed, so `answered` is checked after
  // at least two refusals.
  ASSERT_TRUE(WaitUntil([&] { return unreachable.PendingRetry() == std::chrono::milliseconds(4000); }));
  EXPECT_EQ(answered, 0) << "a request went through the untrusted connection";
  EXPECT_TRUE(unreachable.isVisible());
}

// The button tries at once; a page that loads puts Zolvue's page away.
TEST_F(ChineseEngineTest, RetryTriesAtOnce) {
  server.Stop();
  const QString wanted = server.Url(QStringLiteral("/zvrom/ty05.html"));
  browser->Navigate(wanted);
  UnreachablePage& unreachable = Unreachable();
  ASSERT_TRUE(WaitUntil([&] { return unreachable.isVisible(); }));
  // Must come before the click, so that the try the click starts finds a server.
  server.Restart();
  unreachable.findChild<QPushButton*>(QStringLiteral("retry"))->click();
  ASSERT_TRUE(WaitUntil([&] { return !unreachable.isVisible(); }, 5000)) << "the button did not try at once";
  EXPECT_EQ(Page().url().toString(), wanted);
}

// The main window pushed against the screen's lower right corner, part of it past the edge: a
// pop-up still opens over it, at the size it asked for, and wholly on the screen.
TEST_F(ChineseEngineTest, APopUpOpensOverItsWindowWhollyOnTheScreen) {
  const QRect room = window.screen()->availableGeometry();
  // With a work area 1280 by 1024 at the origin, right() is 1279 and bottom() 1023, so the window
  // goes to (879, 723) and 401 by 301 pixels of it stay on the screen.
  window.move(room.right() - 400, room.bottom() - 300);
  ASSERT_TRUE(WaitUntil([&] { return window.geometry().right() > room.right(); }));
  ASSERT_TRUE(Load(server.Url(QStringLiteral("/zvrom/play/101.html"))));
  auto& view = *static_cast<QWebEngineView*>(browser->View());
  for (const char* button : {"#popup", "#detail-link"}) {
    ClickElement(view, Page(), QString::fromLatin1(button));
    ASSERT_TRUE(WaitUntil([&] { return !engine->Popups().isEmpty() && engine->Popups().last()->isVisible(); })) << button;
    PopupWindow* popup = engine->Popups().last();
    // The frame counts here, title bar included, while size() below is the inside of the window,
    // which is what the page asked for.
    const QRect place = popup->frameGeometry();
    EXPECT_TRUE(room.contains(place)) << button << ": " << Text(place) << " on " << Text(room);
    EXPECT_TRUE(place.intersects(window.frameGeometry())) << button << ": " << Text(place) << " away from " << Text(window.frameGeometry());
    if (QString::fromLatin1(button) == "#popup") {
      EXPECT_EQ(popup->size(), QSize(560, 480)) << "the size the page asked for";
    }
    // Left open, this pop-up would satisfy the next round's wait at once, before the new one had
    // opened.
    delete popup;
  }
}

// The menu a right click on `selector` opens, waited for; null if none came.
QMenu* MenuOn(QWebEngineView& view, QWebEnginePage& page, const QString& selector) {
  ClickElement(view, page, selector, Qt::RightButton);
  QMenu* menu = nullptr;
  // The result of the wait is not used: on a timeout `menu` is still null, and the caller asserts
  // on that.
  WaitUntil([&] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr;
  });
  return menu;
}

// Keeps the menu's order and drops separators, so comparing with a whole list checks the order and
// rules out extra entries.
QStringList Entries(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions())
    if (!action->isSeparator()) texts << action->text();
  return texts;
}

// Each spot's menu holds only entries that work here, in Chinese; "view source" and "save page"
// are never among them.
TEST_F(ChineseEngineTest, ThePageMenuIsChineseAndEachEntryWorks) {
  auto& view = *static_cast<QWebEngineView*>(browser->View());
  // Loaded first to give the history a page behind the current one, which the 后退 at the end of the
  // test goes back to.
  ASSERT_TRUE(Load(server.Url(QStringLiteral("/zvrom/zvplay.html"))));
  ASSERT_TRUE(Load(server.Url(QStringLiteral("/zvrom/play/101.html"))));

  QMenu* menu = MenuOn(view, Page(), QStringLiteral("#detail-link"));
  ASSERT_TRUE(menu) << "no menu on a link";
  EXPECT_EQ(Entries(*menu), (QStringList{QStringLiteral(u"后退"), QStringLiteral(u"前进"), QStringLiteral(u"刷新"), QStringLiteral(u"复制链接地址")}));
  // The href property gives the full resolved address, as the clipboard should hold it, even if
  // the attribute is relative.
  const QString link = RunScript(Page(), QStringLiteral("document.querySelector('#detail-link').href")).toString();
  menu->actions().last()->trigger();
  // trigger() runs the action but does not close the menu. Still open, it could be taken by the
  // next MenuOn() for the new one.
  menu->close();
  EXPECT_TRUE(WaitUntil([&] { return QApplication::clipboard()->text() == link; })) << QApplication::clipboard()->text().toStdString();

  RunScript(Page(), QStringLiteral("document.body.insertAdjacentHTML('afterbegin', '<input id=field value=\\u5f71\\u7247>')"));
  menu = MenuOn(view, Page(), QStringLiteral("#field"));
  ASSERT_TRUE(menu) << "no menu on a text field";
  const QStringList editing = Entries(*menu);
  for (const QString& entry : {QStringLiteral(u"粘贴"), QStringLiteral(u"全选")}) EXPECT_TRUE(editing.contains(entry)) << editing.join(',').toStdString();
  // Looked up by the page's own action rather than by position, so other editing entries may come
  // and go around it.
  menu->actions()[menu->actions().indexOf(Page().action(QWebEnginePage::SelectAll))]->trigger();
  menu->close();
  const QString selected = QStringLiteral("(() => { const e = document.activeElement; return e.id + ':' + (e.selectionEnd - e.selectionStart); })()");
  EXPECT_TRUE(WaitUntil([&] { return RunScript(Page(), selected).toString() == QStringLiteral("field:2"); }))
      << RunScript(Page(), selected).toString().toStdString();

  menu = MenuOn(view, Page(), QStringLiteral("h1"));
  ASSERT_TRUE(menu) << "no menu on plain text";
  EXPECT_EQ(Entries(*menu), (QStringList{QStringLiteral(u"后退"), QStringLiteral(u"前进"), QStringLiteral(u"刷新")}));
  menu->actions().first()->trigger();
  menu->close();
  EXPECT_TRUE(WaitUntil([&] { return Page().url().path() == QStringLiteral("/zvrom/zvplay.html"); })) << "后退 went nowhere";
}

}  // namespace
}  // namespace zolvue::platform
