// The service failing in the ordinary ways, through the real engine: each failure shows Zolvue's
// own page with its line and the address the user chose last, the tries go on by themselves, and
// the chosen page comes back once the service does. The load time limit and the retry schedule
// are shortened for the test.
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <optional>

#include "demo_site.h"
#include "platform/engine/popup_window.h"
#include "platform/engine/unreachable_page.h"
#include "platform/engine/web_engine.h"
#include "platform/engine/web_engine_browser.h"
#include "platform/engine/web_page.h"
#include "tests/support/fakes/browser_window.h"
#include "tests/support/tools/flaky_service.h"
#include "tests/support/tools/page_script.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"

namespace zolvue::platform {
namespace {

using namespace std::chrono_literals;
using testing_support::ClickElement;
using testing_support::FlakyService;
using testing_support::RunScript;
using testing_support::WaitUntil;
using Mode = FlakyService::Mode;

constexpr auto kLoadLimit = 3000ms;
constexpr core::ReloadBackoff::Policy kRetries{.first = 500ms, .longest = 2000ms, .stable = 60000ms};

// Dark like the service's own pages, with links to two categories and a film that plays.
const QByteArray kLobby =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>lobby</title></head>"
    "<body style='background:#111;color:#eee;margin:0'>"
    "<a id='comedy' href='/comedy.html' style='display:block;width:200px;height:60px'>喜剧片</a>"
    "<a id='action' href='/action.html' style='display:block;width:200px;height:60px'>动作片</a>"
    "<video id='film' src='/film.webm' autoplay muted loop width='320' height='180'></video>"
    "</body></html>";

QByteArray Category(const char* name) {
  return QByteArray("<!DOCTYPE html><html><head><meta charset='utf-8'><title>") + name +
         "</title></head><body style='background:#111;color:#eee'>"
         "<a id='comedy' href='/comedy.html' style='display:block;width:200px;height:60px'>喜剧片</a>"
         "<a id='action' href='/action.html' style='display:block;width:200px;height:60px'>动作片</a></body></html>";
}

QByteArray Film() {
  QFile file(QString::fromStdString((demo::DemoSite::DefaultRoot() / "media/demo.webm").string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ServiceFailuresTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    UnreachablePage::SetTiming({kLoadLimit, kRetries});
    engine = new WebEngine(QStringLiteral("service-failures-test"));
  }
  static void TearDownTestSuite() {
    delete std::exchange(engine, nullptr);
    UnreachablePage::SetTiming(UnreachablePage::DefaultTiming());
  }

  ServiceFailuresTest() {
    service.Serve(QStringLiteral("/lobby.html"), "text/html; charset=utf-8", kLobby);
    service.Serve(QStringLiteral("/comedy.html"), "text/html; charset=utf-8", Category("comedy"));
    service.Serve(QStringLiteral("/action.html"), "text/html; charset=utf-8", Category("action"));
    service.Serve(QStringLiteral("/film.webm"), "video/webm", Film());
  }

  WebEngineBrowser& Browser() { return *window.browser; }
  QWebEnginePage& Page() { return *Browser().Page(); }
  QWebEngineView& View() { return *static_cast<QWebEngineView*>(Browser().View()); }
  UnreachablePage& Unreachable() { return *View().findChild<UnreachablePage*>(); }
  QString Address() { return Unreachable().findChild<QLabel*>(QStringLiteral("address"))->text(); }
  bool Showing(const QString& path) { return !Unreachable().isVisible() && Page().url() == service.Url(path); }

  static WebEngine* engine;
  FlakyService service;
  testing_support::BrowserWindow window{*engine};
};

WebEngine* ServiceFailuresTest::engine = nullptr;

// A server that takes the connection and says nothing: the click on a category gives way to
// Zolvue's timeout page once the limit has passed, the film of the page left stops at the click,
// and the category comes by itself once the service answers.
TEST_F(ServiceFailuresTest, AHungAnswerGivesWayToTheTimeoutPageAndTheChosenPageComesBack) {
  ASSERT_TRUE(window.Load(service.Url(QStringLiteral("/lobby.html"))));
  ASSERT_TRUE(WaitUntil([&] { return RunScript(Page(), QStringLiteral("document.getElementById('film').currentTime > 0.2")).toBool(); }))
      << "the film never played";

  service.SetMode(Mode::Hold);
  QElapsedTimer clock;
  clock.start();
  ASSERT_NO_FATAL_FAILURE(ClickElement(View(), Page(), QStringLiteral("#comedy")));
  ASSERT_TRUE(WaitUntil([&] { return service.Requests(QStringLiteral("/comedy.html")) > 0; }));
  EXPECT_TRUE(WaitUntil([&] { return RunScript(Page(), QStringLiteral("document.getElementById('film').paused")).toBool(); }, 2000))
      << "the film went on playing under the loading page";

  ASSERT_TRUE(WaitUntil([&] { return Unreachable().isVisible(); }, 20000)) << "no page of ours";
  const auto waited = clock.elapsed();
  EXPECT_GE(waited, kLoadLimit.count() - 200) << "given up before the limit";
  EXPECT_LT(waited, kLoadLimit.count() + 5000) << "the limit was not kept";
  EXPECT_EQ(Unreachable().Sentence(), QStringLiteral(u"服务器响应超时"));
  EXPECT_EQ(Address(), service.Url(QStringLiteral("/comedy.html")));
  EXPECT_EQ(Unreachable().PendingRetry(), kRetries.first);

  service.SetMode(Mode::Answer);
  ASSERT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("/comedy.html")); }, 20000)) << "the category never came back by itself";
}

// Connections closed without an answer (a server restarting, a proxy whose back end is gone),
// from the lobby and from a category: Zolvue's page at once, tries that go on without a burst, the
// address of the last choice, and the chosen page by itself once the service is back.
TEST_F(ServiceFailuresTest, ConnectionsClosedUnansweredShowOurPageAndTheChosenPageComesBack) {
  for (const char* start : {"/lobby.html", "/action.html"}) {
    SCOPED_TRACE(start);
    service.SetMode(Mode::Answer);
    // An address of its own, so that nothing the last round left queued passes for this load.
    const QString first = service.Url(QString::fromLatin1(start) + QStringLiteral("?") + QString::fromLatin1(start));
    QSignalSpy finished(&Page(), &QWebEnginePage::loadFinished);
    Browser().Navigate(first);
    ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty() && Page().url() == first; }));
    ASSERT_FALSE(Unreachable().isVisible());

    service.SetMode(Mode::CloseUnanswered);
    QSignalSpy tries(&Page(), &QWebEnginePage::loadStarted);
    const QString clicked = QStringLiteral("/comedy.html");
    ASSERT_NO_FATAL_FAILURE(ClickElement(View(), Page(), QStringLiteral("#comedy")));
    ASSERT_TRUE(WaitUntil([&] { return Unreachable().isVisible(); })) << "no page of ours";
    EXPECT_EQ(Unreachable().Sentence(), QStringLiteral(u"服务器连接失败")) << "not at once, but at the time limit";
    EXPECT_EQ(Address(), service.Url(clicked));

    // The tries go on, each failure bringing the next, never more often than the schedule allows.
    QElapsedTimer clock;
    clock.start();
    const qsizetype before = tries.count();
    ASSERT_TRUE(WaitUntil([&] { return tries.count() >= before + 5; }, 30000)) << "the tries stopped after " << tries.count() - before;
    EXPECT_LE(tries.count() - before, 1 + clock.elapsed() / kRetries.first.count()) << "a burst of tries";
    EXPECT_TRUE(Unreachable().isVisible());

    // Another choice while the service is away: the page names that one, and brings it.
    Browser().Navigate(service.Url(QStringLiteral("/action.html")));
    ASSERT_TRUE(WaitUntil([&] { return Address() == service.Url(QStringLiteral("/action.html")); })) << Address().toStdString();
    EXPECT_TRUE(Unreachable().isVisible());

    service.SetMode(Mode::Answer);
    ASSERT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("/action.html")); }, 20000)) << "the chosen page never came back by itself";
  }
}

// A server's own error page is shown as it is, and readably: a page that sets no colours is black
// on the engine's white, not on the skin's black.
TEST_F(ServiceFailuresTest, AServerErrorPageIsReadable) {
  ASSERT_TRUE(window.Load(service.Url(QStringLiteral("/lobby.html"))));
  EXPECT_EQ(Page().backgroundColor(), QColor(Qt::black)) << "a dark page keeps the skin's black behind it";
  service.SetMode(Mode::ServerError);
  ASSERT_TRUE(window.Load(service.Url(QStringLiteral("/comedy.html"))));
  EXPECT_FALSE(Unreachable().isVisible());
  EXPECT_EQ(RunScript(Page(), QStringLiteral("document.title")).toString(), QStringLiteral("500"));
  ASSERT_TRUE(WaitUntil([&] { return Page().backgroundColor() == QColor(Qt::white); })) << "still " << Page().backgroundColor().name().toStdString();
  // What the user sees: the page's corner, away from any text, is light.
  ASSERT_TRUE(WaitUntil([&] { return View().grab().toImage().pixelColor(View().width() - 10, View().height() - 10).lightness() > 200; }))
      << View().grab().toImage().pixelColor(View().width() - 10, View().height() - 10).name().toStdString();
}

// Controls. A slow service, two seconds before each answer and then 50 KB/s, takes longer than
// the limit in all but gives a sign of life within it: everything loads, with no page of ours.
TEST_F(ServiceFailuresTest, ASlowServiceStillLoadsWithoutAnErrorPage) {
  service.Serve(QStringLiteral("/slow.html"), "text/html; charset=utf-8",
                "<!DOCTYPE html><html><body style='background:#111'><video id='film' src='/film.webm' preload='auto' muted></video>"
                "<p>" +
                    QByteArray(60000, 'x') + "</p></body></html>");
  service.SetMode(Mode::Slow);
  QElapsedTimer clock;
  clock.start();
  QSignalSpy complete(&Browser(), &Browser::DocumentComplete);
  Browser().Navigate(service.Url(QStringLiteral("/slow.html")));
  ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0; }, 60000));
  EXPECT_GT(clock.elapsed(), kLoadLimit.count()) << "not slow enough to mean anything";
  EXPECT_FALSE(Unreachable().isVisible());
  EXPECT_EQ(Page().url(), service.Url(QStringLiteral("/slow.html")));
  EXPECT_TRUE(WaitUntil([&] { return RunScript(Page(), QStringLiteral("document.getElementById('film').readyState >= 1")).toBool(); }, 30000));
  EXPECT_FALSE(Unreachable().isVisible());
}

// A film already under way plays on through a short outage of the service: no page of ours, no pause.
TEST_F(ServiceFailuresTest, AFilmPlaysOnThroughAShortOutage) {
  ASSERT_TRUE(window.Load(service.Url(QStringLiteral("/lobby.html"))));
  const auto position = [&] { return RunScript(Page(), QStringLiteral("document.getElementById('film').currentTime")).toDouble(); };
  ASSERT_TRUE(WaitUntil([&] { return position() > 0.2; })) << "the film never played";
  service.SetMode(Mode::Refuse);
  const double before = position();
  ASSERT_TRUE(WaitUntil([&] { return position() > before + 1.5 || position() < before; })) << "the film stopped in the outage";
  service.SetMode(Mode::Answer);
  EXPECT_FALSE(RunScript(Page(), QStringLiteral("document.getElementById('film').paused")).toBool());
  EXPECT_FALSE(Unreachable().isVisible());
}

}  // namespace
}  // namespace zolvue::platform
