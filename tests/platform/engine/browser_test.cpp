/*
 * Runs the real web engine against a demo server in the same process and checks what a window
 * using a browser would see: the order of load events, the markup read back, pop-ups, full screen,
 * dead renderers and what is kept on disk. Loads go on in the Qt event loop, so a test starts
 * something, waits until a signal or the page's own state shows the result, and then compares.
 * Most tests share one engine through a fixture. Those about a restart or a late start build
 * engines of their own, as the engine's lifetime is what they check.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/update_verdict.h"
#include "platform/engine/full_screen_window.h"
#include "platform/engine/page_note.h"
#include "platform/engine/popup_window.h"
#include "platform/engine/web_engine.h"
#include "platform/engine/web_engine_browser.h"
#include "platform/engine/web_page.h"
#include "tests/support/fakes/browser_window.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/own_service.h"
#include "tests/support/tools/page_script.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/renderer.h"
#include "tests/support/tools/wait.h"

namespace zolvue::platform {
namespace {

using testing_support::ClickElement;
using testing_support::DemoServer;
using testing_support::KillRenderer;
using testing_support::RunScript;
using testing_support::Settle;
using testing_support::WaitUntil;

// The engine is static and lasts for the suite, while the server and the base's browser belong to
// one test. Answers set through server.Site() therefore end with the test, but what the engine
// holds, such as its profile, carries over. The server, a member, is destroyed before the browser,
// which lives in the base class.
class BrowserTest : public testing::Test, protected testing_support::BrowserWindow {
 protected:
  // Runs before the first fixture is constructed, which the constructor relies on: it dereferences
  // the engine to hand it to BrowserWindow.
  static void SetUpTestSuite() { engine = new WebEngine(QStringLiteral("browser-test")); }
  // The exchange clears the static pointer before the delete runs, so nothing can reach a
  // half-destroyed engine through it.
  static void TearDownTestSuite() { delete std::exchange(engine, nullptr); }

  BrowserTest() : BrowserWindow(*engine) {}

  // The cast is unchecked. It holds for the fixture's browser, which has a view; a browser made
  // with no parent returns null from View() and must not be used this way.
  QWebEngineView& View() { return *static_cast<QWebEngineView*>(browser->View()); }

  static WebEngine* engine;
  DemoServer server;
};

WebEngine* BrowserTest::engine = nullptr;

// The first run's note is a modal box opened from the version page's DocumentComplete; pages
// must go on loading under it.
TEST_F(BrowserTest, AModalLoopOpenedOnDocumentCompleteLetsOtherPagesLoad) {
  QWidget other;
  WebEngineBrowser second(engine->Pages(), &other);
  QSignalSpy secondComplete(&second, &Browser::DocumentComplete);
  bool loadedUnderTheLoop = false;
  // The handler runs inside the emission of the first browser's signal, so that browser stays in
  // the middle of reporting its completion until the nested loop ends. The second page has to load
  // from within that loop.
  QObject::connect(browser.get(), &Browser::DocumentComplete, browser.get(), [&] {
    second.Navigate(server.Url(QStringLiteral("/zvrom/zvplay.html")));
    QEventLoop modal;
    QObject::connect(&second, &Browser::DocumentComplete, &modal, &QEventLoop::quit);
    // Bounds the nested loop at 20 seconds, so a page that never loads shows up as a failed
    // expectation and not as a test that hangs.
    QTimer::singleShot(20000, &modal, &QEventLoop::quit);
    modal.exec();
    // The spy was connected before the quit, so it has already counted the completion when that
    // ends the loop. A count of 0 means the timer ended it.
    loadedUnderTheLoop = secondComplete.count() > 0;
  });
  ASSERT_TRUE(Load(server.Url(QStringLiteral("/zvpcs.asp"))));
  EXPECT_TRUE(loadedUnderTheLoop);
  EXPECT_EQ(server.Site().Hits("/zvrom/zvplay.html"), 1u);
}

TEST_F(BrowserTest, EventsArriveAfterTheCallInOrder) {
  QStringList events;
  QObject::connect(browser.get(), &Browser::DownloadBegin, [&] { events << "DownloadBegin"; });
  QObject::connect(browser.get(), &Browser::DownloadComplete, [&] { events << "DownloadComplete"; });
  QObject::connect(browser.get(), &Browser::DocumentComplete, [&] { events << "DocumentComplete"; });

  browser->Navigate(server.Url("/zvpcs.asp"));
  // A signal raised inside Navigate would re-enter a caller that is not yet done with the call, so
  // the list has to stay empty until the event loop runs.
  EXPECT_TRUE(events.isEmpty()) << "nothing may be raised inside the call";
  ASSERT_TRUE(WaitUntil([&] { return events.contains("DocumentComplete"); }));
  // DocumentComplete comes last, so waiting for it is enough to compare the whole list. Equality
  // also catches an event raised twice or one out of place before it.
  EXPECT_EQ(events, (QStringList{"DownloadBegin", "DownloadComplete", "DocumentComplete"}));
}

TEST_F(BrowserTest, RootMarkupComesInTheUpperCaseFormTheVersionCheckReads) {
  // A page that loads well but is not the version page, whether foreign or not HTML at all, gets
  // the same verdict as a connection that failed.
  const struct {
    demo::VersionState state;
    core::UpdateVerdict verdict;
  } cases[] = {
      {demo::VersionState::Current, core::UpdateVerdict::UpToDate},
      {demo::VersionState::Other, core::UpdateVerdict::UpdateAvailable},
      {demo::VersionState::Foreign, core::UpdateVerdict::ConnectionFailed},
      {demo::VersionState::NotHtml, core::UpdateVerdict::ConnectionFailed},
  };
  for (const auto& c : cases) {
    // The state decides how the server answers from here on, so it is set before the load that is
    // to see it.
    server.Site().SetVersionState(c.state);
    ASSERT_TRUE(Load(server.Url("/zvpcs.asp")));
    const auto markup = browser->RootMarkup();
    ASSERT_TRUE(markup.has_value()) << demo::ToString(c.state);
    EXPECT_EQ(core::ClassifyVersionPage(*markup), c.verdict) << demo::ToString(c.state) << ": " << markup->substr(0, 60);
  }
  server.Site().SetVersionState(demo::VersionState::Current);
  ASSERT_TRUE(Load(server.Url("/zvpcs.asp")));
  // Pins the exact form: 6 characters of HTML tag, 6 of HEAD, 7 of TITLE, 8 of title text and the
  // first 5 of the closing tag make 32. Tag names are in upper case while the text keeps its own.
  EXPECT_EQ(browser->RootMarkup()->substr(0, 32), "<HTML><HEAD><TITLE>qorvav11</TIT");
}

// A page of fifty megabytes gives its start only: the program never holds such a page whole.
TEST_F(BrowserTest, RootMarkupOfAHugePageIsItsStart) {
  server.Site().SetVersionState(demo::VersionState::Huge);
  ASSERT_TRUE(Load(server.Url("/zvpcs.asp")));
  const auto markup = browser->RootMarkup();
  ASSERT_TRUE(markup.has_value());
  // The markup is UTF-8 but the limit counts QString's UTF-16 units, so it is converted before it
  // is measured. A Chinese character, for instance, takes three bytes in the string and counts as
  // one here.
  EXPECT_EQ(QString::fromStdString(*markup).size(), Browser::kRootMarkupLength);
  EXPECT_TRUE(markup->starts_with("<HTML><HEAD><META charset=\"utf-8\"><TITLE>")) << markup->substr(0, 60);
}

TEST_F(BrowserTest, AFailedLoadCompletesWithoutMarkup) {
  // A good load first, so that there is old markup and an old address which the failed load has to
  // clear.
  ASSERT_TRUE(Load(server.Url("/zvpcs.asp")));
  ASSERT_TRUE(browser->RootMarkup().has_value());
  // Created after the good load, so it counts the failing one alone.
  QSignalSpy downloadComplete(browser.get(), &Browser::DownloadComplete);
  server.Stop();
  // A load that fails still completes, so Load returns true with the server stopped. The failure
  // shows in the missing markup and the empty address.
  ASSERT_TRUE(Load(server.Url("/zvpcs.asp")));
  EXPECT_EQ(downloadComplete.count(), 1);
  EXPECT_FALSE(browser->RootMarkup().has_value()) << "the old page's markup must not be reported again";
  EXPECT_EQ(browser->DocumentAddress(), QString());
}

TEST_F(BrowserTest, TheDocumentAddressIsWhereRedirectsLed) {
  ASSERT_TRUE(Load(server.Url("/zvpcs.asp")));
  EXPECT_EQ(browser->DocumentAddress(), server.Url("/zvpcs.asp"));

  // A second server listens on a port of its own, so its address differs from the first one's
  // though the path is the same.
  DemoServer elsewhere;
  server.Site().SetVersionState(demo::VersionState::Away);
  server.Site().SetAwayAddress(elsewhere.Url("/zvpcs.asp").toStdString());
  ASSERT_TRUE(Load(server.Url("/zvpcs.asp")));
  EXPECT_EQ(browser->DocumentAddress(), elsewhere.Url("/zvpcs.asp"));
  // The second server was left in its default state and so answers with the version page. The
  // value_or turns missing markup into a failed expectation where dereferencing it would be
  // undefined.
  EXPECT_TRUE(browser->RootMarkup().value_or("").starts_with("<HTML><HEAD><TITLE>qorvav11")) << "the other site answered";
}

TEST_F(BrowserTest, StoppingALoadStillEndsTheDownload) {
  // The server holds its answer back, so the load cannot end by itself and the completion can be
  // put down to Stop.
  server.Site().SetVersionState(demo::VersionState::Hang);
  QSignalSpy begin(browser.get(), &Browser::DownloadBegin), complete(browser.get(), &Browser::DownloadComplete);
  browser->Navigate(server.Url("/zvpcs.asp"));
  ASSERT_TRUE(WaitUntil([&] { return begin.count() == 1; }));
  // Gives a completion that comes by itself time to show. Without this pause, one raised before
  // Stop could pass for the one that Stop has to cause.
  Settle(300);
  EXPECT_EQ(complete.count(), 0);
  browser->Stop();
  EXPECT_TRUE(WaitUntil([&] { return complete.count() == 1; }));
}

// Whenever the renderer dies, the window hears of it once, after anything it cut short has
// ended; a reload brings the page back.
TEST_F(BrowserTest, ARendererThatDiesEndsWhatItWasDoingAndSaysSo) {
  enum class When { DuringTheLoad, DuringTheMarkupRead, WithThePageShown };
  const QStringList cutShort = {"DownloadBegin", "DownloadComplete", "DocumentComplete", "RendererGone"};
  const QStringList reload = {"DownloadBegin", "DownloadComplete", "DocumentComplete"};
  // The first two rows expect seven events: four for the load cut short, then three for the
  // reload. The last expects four, as a page already shown has no load left to end when its
  // renderer dies.
  const struct {
    const char* name;
    When when;
    QStringList events;  // from the navigation, or from the death of a page already shown
  } cases[] = {
      {"during the load", When::DuringTheLoad, cutShort + reload},
      {"during the markup read", When::DuringTheMarkupRead, cutShort + reload},
      {"with the page shown", When::WithThePageShown, QStringList{"RendererGone"} + reload},
  };
  // One list and one set of connections serve all the rows, so the list has to be cleared within
  // each.
  QStringList events;
  QObject::connect(browser.get(), &Browser::DownloadBegin, [&] { events << "DownloadBegin"; });
  QObject::connect(browser.get(), &Browser::DownloadComplete, [&] { events << "DownloadComplete"; });
  QObject::connect(browser.get(), &Browser::DocumentComplete, [&] { events << "DocumentComplete"; });
  QObject::connect(browser.get(), &Browser::RendererGone, [&] { events << "RendererGone"; });
  // The page object outlives its renderer, so this reference stays good through each death and
  // reload.
  QWebEnginePage& page = *browser->Page();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Site().SetVersionState(c.when == When::DuringTheLoad ? demo::VersionState::Hang : demo::VersionState::Current);
    if (c.when == When::WithThePageShown) {
      ASSERT_TRUE(Load(server.Url("/zvpcs.asp")));
    }
    // Killed as the engine reports the load finished, before the browser asks for the markup.
    const auto killer = QObject::connect(&page, &QWebEnginePage::loadFinished, [&] {
      if (c.when == When::DuringTheMarkupRead) KillRenderer(page);
    });
    // Cleared only after the page of the last row has loaded, so that the events of that load are
    // not counted with those of the death.
    events.clear();
    if (c.when != When::WithThePageShown) browser->Navigate(server.Url("/zvpcs.asp"));
    // The held page's start, with its title, is in the renderer.
    if (c.when == When::DuringTheLoad) {
      ASSERT_TRUE(WaitUntil([&] { return page.title() == QStringLiteral("qorvav11"); }));
    }
    // In the row for the markup read the connection above does the killing, at a moment that
    // cannot be hit from here.
    if (c.when != When::DuringTheMarkupRead) {
      ASSERT_TRUE(KillRenderer(page));
    }
    ASSERT_TRUE(WaitUntil([&] { return events.contains("RendererGone"); }));
    // Has to come before the reload, whose own loadFinished would otherwise kill the new renderer
    // in the markup row. The lambda also holds the row by reference, so it must not outlast it.
    QObject::disconnect(killer);
    if (c.when != When::WithThePageShown) {
      EXPECT_FALSE(browser->RootMarkup().has_value());
    }

    // Anything more the engine had to say about the dead load would come before the reload's.
    server.Site().SetVersionState(demo::VersionState::Current);
    // By now the list holds one DocumentComplete if a load was cut short and none if the page was
    // already shown. The reload is done when the count passes that, at 2 or at 1.
    const auto completed = events.count("DocumentComplete");
    browser->Refresh();
    ASSERT_TRUE(WaitUntil([&] { return events.count("DocumentComplete") > completed; }));
    EXPECT_EQ(events, c.events);
    EXPECT_TRUE(browser->RootMarkup().value_or("").starts_with("<HTML><HEAD><TITLE>qorvav11"));
  }
}

TEST_F(BrowserTest, AnUnseenBrowserLoadsAsIfShownAndGivesUpItsPageOnceReleasedAndDone) {
  // With no parent the browser has a page but no view, which is what makes it unseen and lets
  // Release take its page away.
  WebEngineBrowser unseen(engine->Pages(), nullptr);
  EXPECT_EQ(unseen.View(), nullptr);
  QSignalSpy complete(&unseen, &Browser::DocumentComplete);
  unseen.Navigate(server.Url("/zvtj.html"));
  EXPECT_TRUE(unseen.Page()->url().isEmpty()) << "the page starts from the event loop, after a window shown with it";
  ASSERT_TRUE(WaitUntil([&] { return complete.count() == 1; }));
  // Engines slow down the timers of pages they take for hidden, so a page that no one sees still
  // has to be told that it is visible.
  EXPECT_EQ(RunScript(*unseen.Page(), QStringLiteral("document.visibilityState")).toString(), QStringLiteral("visible"));

  // Released while a page loads, it lets that page complete first.
  unseen.Navigate(server.Url("/zvpcs.asp"));
  unseen.Release();
  // A guarded pointer, as the page is expected to be deleted: it turns null by itself when that
  // happens, where a plain one would dangle.
  const QPointer<WebPage> page = unseen.Page();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return complete.count() == 2; }));
  // The browser keeps the markup itself, so it can still be read after the page has been given up.
  ASSERT_TRUE(unseen.RootMarkup().has_value());
  EXPECT_EQ(unseen.RootMarkup()->substr(0, 27), "<HTML><HEAD><TITLE>qorvav11");
  // The browser lets go of its page first; the object may be deleted a little later from the event
  // loop, so the next check waits for that.
  EXPECT_EQ(unseen.Page(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return page.isNull(); })) << "the page let go of lingers";
  unseen.Navigate(server.Url("/zvpcs.asp"));
  EXPECT_EQ(unseen.Page(), nullptr) << "a released browser loads nothing";

  // One whose renderer has died goes too, with nothing of it left to run.
  WebEngineBrowser dead(engine->Pages(), nullptr);
  QSignalSpy deadComplete(&dead, &Browser::DocumentComplete);
  dead.Navigate(server.Url("/zvtj.html"));
  ASSERT_TRUE(WaitUntil([&] { return deadComplete.count() == 1; }));
  const QPointer<WebPage> deadPage = dead.Page();
  ASSERT_TRUE(KillRenderer(*deadPage));
  // The process id falls to 0 once the engine has noticed the death. Releasing before that would
  // test a browser whose page still seems alive.
  ASSERT_TRUE(WaitUntil([&] { return deadPage->renderProcessPid() == 0; }));
  // From the event loop, as the splash does.
  QMetaObject::invokeMethod(
      &dead, [&] { dead.Release(); }, Qt::QueuedConnection);
  EXPECT_TRUE(WaitUntil([&] { return deadPage.isNull(); })) << "the page let go of after its renderer died lingers";

  // A browser on screen keeps its page.
  ASSERT_TRUE(Load(server.Url("/zvtj.html")));
  browser->Release();
  EXPECT_NE(browser->Page(), nullptr);
  EXPECT_TRUE(Load(server.Url("/zvpcs.asp")));
}

// A page no one sees shares its renderer with the site's pages on screen; one that goes on raising
// dialogs would hold them all up, as nothing can ever answer it. Its renderer is ended, and the
// page on screen loads again in a new one.
TEST_F(BrowserTest, AnUnseenPageThatGoesOnRaisingDialogsHasItsRendererEnded) {
  // Both pages come from one address, which puts them in one renderer. The endless alerts start
  // from a timeout, so they begin after the script itself has returned and not while it is being
  // run.
  const testing_support::OwnService service([](httplib::Server& pages) {
    pages.Get("/shown.html", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html><body>shown</body></html>", "text/html"); });
    pages.Get("/unseen.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body><script>setTimeout(() => { for (;;) alert('again'); }, 0);</script></body></html>", "text/html");
    });
  });
  ASSERT_TRUE(service.Serving());
  const QString root = QString::fromStdString(service.Root());
  ASSERT_TRUE(Load(root + "/shown.html"));
  QSignalSpy shownGone(browser.get(), &Browser::RendererGone);

  WebEngineBrowser unseen(engine->Pages(), nullptr);
  QSignalSpy unseenGone(&unseen, &Browser::RendererGone);
  unseen.Navigate(root + "/unseen.html");
  ASSERT_TRUE(WaitUntil([&] { return unseenGone.count() == 1; })) << "the renderer runs on in the dialog loop";
  // The page on screen did nothing wrong, so its loss shows that the two shared a renderer. It is
  // the price of ending the loop, and the load that follows shows the browser recovers.
  EXPECT_TRUE(WaitUntil([&] { return shownGone.count() == 1; }));
  ASSERT_TRUE(Load(root + "/shown.html"));
  EXPECT_EQ(RunScript(*browser->Page(), QStringLiteral("document.body.textContent")).toString(), QStringLiteral("shown"));
}

TEST_F(BrowserTest, AnUnseenBrowserGivenTwoAddressesAtOnceEndsOnTheLater) {
  WebEngineBrowser unseen(engine->Pages(), nullptr);
  unseen.Navigate(server.Url("/zvtj.html"));
  unseen.Navigate(server.Url("/zvpcs.asp"));
  // Waits for markup and not for a number of completions, since how many events the replaced
  // address raises is not part of what is checked. Markup from the first address would fail the
  // comparisons that follow.
  ASSERT_TRUE(WaitUntil([&] { return unseen.RootMarkup().has_value(); }));
  EXPECT_EQ(unseen.Page()->url(), QUrl(server.Url("/zvpcs.asp")));
  EXPECT_EQ(unseen.RootMarkup()->substr(0, 27), "<HTML><HEAD><TITLE>qorvav11");
}

TEST_F(BrowserTest, PagesOfOneSiteShareOneRendererAndTheSwitchStaysInside) {
  // As at start: the splash's unseen page first, then the main window's, shown once it loads.
  WebEngineBrowser unseen(engine->Pages(), nullptr);
  QSignalSpy unseenComplete(&unseen, &Browser::DocumentComplete);
  unseen.Navigate(server.Url("/zvpcs.asp"));
  ASSERT_TRUE(WaitUntil([&] { return unseenComplete.count() == 1; }));
  QWidget mainWindow;
  WebEngineBrowser seen(engine->Pages(), &mainWindow);
  QSignalSpy seenComplete(&seen, &Browser::DocumentComplete);
  // Navigates before the window is shown, so the page begins its load unseen and must still land
  // in the renderer that already serves the site.
  seen.Navigate(server.Url("/zvrom/zvplay.html"));
  mainWindow.show();
  ASSERT_TRUE(WaitUntil([&] { return seenComplete.count() == 1; }));
  // A page without a renderer reports 0, so two such pages would compare equal below. This makes
  // sure that the shared process is a real one.
  EXPECT_NE(seen.Page()->renderProcessPid(), 0);
  EXPECT_EQ(seen.Page()->renderProcessPid(), unseen.Page()->renderProcessPid());

  // Programs this one starts inherit its environment as it was.
  const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS");
  // qgetenv returns an empty array for an unset variable as well as for an empty one, so whether
  // it was set is compared on its own.
  const QByteArray before = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  { WebEngine another(QStringLiteral("browser-test-another")); }
  EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"), wasSet);
  EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), before);
}

TEST_F(BrowserTest, HistoryMovesOnlyWhereThereIsAPage) {
  // A browser that has loaded nothing has no history, and the call reports this by returning
  // false, with no load started.
  EXPECT_FALSE(browser->GoBack());
  EXPECT_FALSE(browser->GoForward());
  ASSERT_TRUE(Load(server.Url("/zvrom/ty01.html")));
  ASSERT_TRUE(Load(server.Url("/zvrom/ty02.html")));
  EXPECT_FALSE(browser->GoForward());

  QSignalSpy complete(browser.get(), &Browser::DocumentComplete);
  EXPECT_TRUE(browser->GoBack());
  ASSERT_TRUE(WaitUntil([&] { return complete.count() == 1; }));
  EXPECT_TRUE(browser->Page()->url().path().endsWith("ty01.html"));
  // Back on the first page loaded, there is nothing before it: the blank state a browser starts in
  // does not count as a page to return to.
  EXPECT_FALSE(browser->GoBack());
  EXPECT_TRUE(browser->GoForward());
  ASSERT_TRUE(WaitUntil([&] { return complete.count() == 2; }));
  EXPECT_TRUE(browser->Page()->url().path().endsWith("ty02.html"));

  // Compared with the count so far and not with a fixed number, since going back and forward may
  // or may not have asked the server again. The refresh has to.
  const auto hits = server.Site().Hits("/zvrom/ty02.html");
  browser->Refresh();
  EXPECT_TRUE(WaitUntil([&] { return server.Site().Hits("/zvrom/ty02.html") == hits + 1; }));
}

TEST_F(BrowserTest, WidthIsInTwips) {
  // A twip is 1/1440 inch, so at 96 pixels to the inch there are 15 to a pixel: 3000 / 15 = 200.
  // Width() turns the pixels back into twips.
  browser->SetWidth(3000);
  EXPECT_EQ(browser->View()->width(), 200);
  EXPECT_EQ(browser->Width(), 3000);
}

TEST_F(BrowserTest, NewWindowRequestsOpenOurOwnWindowOnTheSameProfile) {
  ASSERT_TRUE(Load(server.Url("/zvrom/play/101.html")));
  ClickElement(View(), *browser->Page(), "#detail-link");
  ASSERT_TRUE(WaitUntil([&] { return engine->Popups().size() == 1; }));
  auto* linkPopup = engine->Popups().first();
  EXPECT_TRUE(linkPopup->isVisible());
  // Sharing the profile gives the pop-up the same cookies as the page that opened it, so a login
  // holds in both.
  EXPECT_EQ(linkPopup->Page()->profile(), engine->Profile());
  // The window appears before its address is known, so the host is waited for and not read at
  // once.
  EXPECT_TRUE(WaitUntil([&] { return linkPopup->Page()->url().host() == "127.0.0.1"; }));
  EXPECT_TRUE(linkPopup->windowFlags().testFlag(Qt::Window));
  EXPECT_FALSE(linkPopup->windowFlags().testFlag(Qt::FramelessWindowHint)) << "a plain window with normal decorations";

  ClickElement(View(), *browser->Page(), "#popup");
  // The first pop-up is still open and stays in the list, so the second one brings the count to 2.
  ASSERT_TRUE(WaitUntil([&] { return engine->Popups().size() == 2; }));
}

// A pop-up's page shares the site's renderer; when that dies, the pop-up loads its page again
// rather than staying blank.
TEST_F(BrowserTest, APopUpWhoseRendererDiesLoadsItsPageAgain) {
  ASSERT_TRUE(Load(server.Url("/zvrom/play/101.html")));
  ClickElement(View(), *browser->Page(), "#detail-link");
  ASSERT_TRUE(WaitUntil([&] { return engine->Popups().size() == 1; }));
  PopupWindow* popup = engine->Popups().first();
  // A title means that the document has reached the renderer, so its request has been counted and
  // there is a live process to kill.
  ASSERT_TRUE(WaitUntil([&] { return popup->Page()->url().host() == "127.0.0.1" && !popup->Page()->title().isEmpty(); }));
  const std::string path = popup->Page()->url().path().toStdString();
  // Fixes the starting point: with exactly one request so far, a second can only come from the
  // pop-up loading its page again.
  ASSERT_EQ(server.Site().Hits(path), 1u);

  ASSERT_TRUE(KillRenderer(*popup->Page()));
  EXPECT_TRUE(WaitUntil([&] { return server.Site().Hits(path) == 2; })) << "the pop-up stayed blank";
  EXPECT_TRUE(WaitUntil([&] { return RunScript(*popup->Page(), QStringLiteral("document.readyState")).toString() == "complete"; }));
}

TEST_F(BrowserTest, OnlyHttpAddressesOpenNewWindows) {
  ASSERT_TRUE(Load(server.Url("/zvrom/play/101.html")));
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,hi", "about:blank"}) {
    // Puts a button of its own in the corner, above everything else on the page, so the click
    // cannot land on one of the page's elements. The address goes between single quotes in the
    // script, so an address added to the list must not contain one.
    RunScript(*browser->Page(), QStringLiteral("(() => { const b = document.createElement('button'); b.id = 'probe';"
                                               " b.textContent = 'probe'; b.style = 'position:fixed;left:0;top:0;width:80px;height:40px;z-index:2147483647';"
                                               " b.onclick = () => window.open('%1'); document.body.appendChild(b); })()")
                                    .arg(QString::fromLatin1(address)));
    ClickElement(View(), *browser->Page(), "#probe");
    // A window that does not open gives no signal to wait for, so the test allows time for one to
    // appear before it looks.
    Settle(300);
    EXPECT_TRUE(engine->Popups().isEmpty()) << address;
    EXPECT_TRUE(browser->Page()->url().path().endsWith("/101.html")) << "the page itself stays put";
    // Removed before the next round, or two buttons would share the id and the selector would find
    // the old one with the old address.
    RunScript(*browser->Page(), QStringLiteral("document.getElementById('probe').remove()"));
  }
}

TEST_F(BrowserTest, PagePermissionRequestsAreDenied) {
  ASSERT_TRUE(Load(server.Url("/zvrom/zvplay.html")));
  // Both requests answer later, through a promise and a callback, so the answers are left on the
  // window object for the polling below to pick up.
  RunScript(*browser->Page(), QStringLiteral("Notification.requestPermission().then(p => { window.notificationAnswer = p; })"));
  RunScript(*browser->Page(), QStringLiteral("navigator.geolocation.getCurrentPosition(() => { window.geoAnswer = 'granted'; },"
                                             " e => { window.geoAnswer = 'denied ' + e.code; })"));
  EXPECT_TRUE(WaitUntil([&] { return RunScript(*browser->Page(), QStringLiteral("window.notificationAnswer")).toString() == "denied"; }));
  // Code 1 is the geolocation standard's "permission denied". Codes 2 and 3 stand for no position
  // and a timeout, so they would mean that the request had not been refused.
  EXPECT_TRUE(WaitUntil([&] { return RunScript(*browser->Page(), QStringLiteral("window.geoAnswer")).toString() == "denied 1"; }));
}

// DPlayer, the player of many Chinese video sites, names its comments' animation in quotes,
// which current browsers take and this engine does not: its comments fly across the film all the
// same, once the user starts it.
TEST_F(BrowserTest, DPlayersCommentsFlyAcrossTheFilm) {
  ASSERT_TRUE(Load(server.Url("/static/dplayer/danmaku.html")));
  // The player builds its controls by script, so they may not be there yet when the document
  // completes.
  ASSERT_TRUE(WaitUntil([&] { return RunScript(*browser->Page(), QStringLiteral("!!document.querySelector('.dplayer-play-icon')")).toBool(); }));
  ClickElement(View(), *browser->Page(), ".dplayer-play-icon");
  // How many comments on their way stand well apart from where each was first seen.
  const QString moved = QStringLiteral(R"((() => {
      const first = window.firstSeen || (window.firstSeen = new Map());
      let moved = 0;
      for (const comment of document.querySelectorAll('.dplayer-danmaku-move')) {
        const left = comment.getBoundingClientRect().left;
        if (!first.has(comment)) first.set(comment, left);
        else if (Math.abs(first.get(comment) - left) > 50) ++moved;
      }
      return moved;
    })())");
  EXPECT_TRUE(WaitUntil([&] { return RunScript(*browser->Page(), moved).toInt() >= 10; }))
      << "comments on the way: " << RunScript(*browser->Page(), QStringLiteral("document.querySelectorAll('.dplayer-danmaku-move').length")).toInt()
      << ", the film at " << RunScript(*browser->Page(), QStringLiteral("document.querySelector('video').currentTime")).toDouble() << " s";
}

TEST_F(BrowserTest, VideoFullScreenFillsTheScreenAndEscapeReturns) {
  ASSERT_TRUE(Load(server.Url("/zvrom/play/101.html")));
  // Pages may enter full screen only in answer to a user's action, so the test clicks a button
  // where a call from a script would be refused.
  ClickElement(View(), *browser->Page(), "#fullscreen");
  ASSERT_TRUE(WaitUntil([&] { return browser->Page()->IsFullScreen(); }));
  // The browser does not hand out its full screen window, so it is looked for among the
  // application's top-level widgets. Finding exactly one also rules out a leftover from another
  // test.
  QList<FullScreenWindow*> fullScreen;
  for (auto* widget : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<FullScreenWindow*>(widget)) fullScreen.append(found);
  ASSERT_EQ(fullScreen.size(), 1);
  EXPECT_TRUE(fullScreen.first()->isFullScreen());
  // The window and the document change state separately, so the page's own view of it is waited
  // for as well.
  EXPECT_TRUE(WaitUntil(
      [&] { return RunScript(*browser->Page(), QStringLiteral("document.fullscreenElement && document.fullscreenElement.id")).toString() == "player"; }));

  // Sent to the window itself, as when the keyboard is not in the page. The next test covers the
  // other case.
  QTest::keyClick(fullScreen.first(), Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return !browser->Page()->IsFullScreen(); }));
  EXPECT_EQ(View().page(), browser->Page()) << "the page comes back to its own view";
  EXPECT_TRUE(WaitUntil([&] { return RunScript(*browser->Page(), QStringLiteral("document.fullscreenElement === null")).toBool(); }));
}

TEST_F(BrowserTest, EscapeLeavesFullScreenWithTheKeyboardInAPageThatSwallowsKeys) {
  ASSERT_TRUE(Load(server.Url("/zvrom/play/101.html")));
  // Listens in the capture phase on the document, so it gets keys ahead of the page's other
  // handlers and stops them there. The counter doubles as proof that keys reach the page at all.
  RunScript(*browser->Page(), QStringLiteral("window.swallowed = 0; document.addEventListener('keydown', e => {"
                                             " e.preventDefault(); e.stopImmediatePropagation(); ++window.swallowed; }, true)"));
  ClickElement(View(), *browser->Page(), "#fullscreen");
  ASSERT_TRUE(WaitUntil([&] { return browser->Page()->IsFullScreen(); }));
  FullScreenWindow* fullScreen = nullptr;
  for (auto* widget : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<FullScreenWindow*>(widget)) fullScreen = found;
  ASSERT_NE(fullScreen, nullptr);
  // A widget gets the keyboard focus only in an active window, so the wait for the focus below
  // depends on this one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(fullScreen));
  // The view passes its focus on to an inner widget, which is the one that takes the keys for the
  // page. Keys sent to the view would not follow the path of real typing.
  QWidget* page = fullScreen->findChild<QWebEngineView*>()->focusProxy();
  ASSERT_NE(page, nullptr);
  page->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == page; }));
  // A key pressed before the page in the new window is ready for keys goes nowhere, and nothing
  // tells when it is; so one is pressed until it arrives.
  ASSERT_TRUE(WaitUntil([&] {
    QTest::keyClick(page, Qt::Key_Space);
    return RunScript(*browser->Page(), QStringLiteral("window.swallowed")).toInt() > 0;
  })) << "the page in full screen never got a key";

  // Space has just been shown to reach the page and be swallowed, so if Escape still ends full
  // screen it does not depend on the page letting the key through.
  QTest::keyClick(page, Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return !browser->Page()->IsFullScreen(); }));
  EXPECT_EQ(View().page(), browser->Page());
  EXPECT_TRUE(WaitUntil([&] { return RunScript(*browser->Page(), QStringLiteral("document.fullscreenElement === null")).toBool(); }));
}

TEST_F(BrowserTest, ClosingTheFullScreenWindowGivesThePageBack) {
  ASSERT_TRUE(Load(server.Url("/zvrom/play/101.html")));
  ClickElement(View(), *browser->Page(), "#fullscreen");
  ASSERT_TRUE(WaitUntil([&] { return browser->Page()->IsFullScreen(); }));
  for (auto* widget : QApplication::topLevelWidgets())
    if (qobject_cast<FullScreenWindow*>(widget)) widget->close();
  ASSERT_TRUE(WaitUntil([&] { return !browser->Page()->IsFullScreen(); }));
  EXPECT_EQ(View().page(), browser->Page());
}

// With its renderer gone there is nothing to show on the whole screen: the page goes back to its
// view, where the window reloads it.
TEST_F(BrowserTest, ARendererDeathInFullScreenGivesThePageBack) {
  ASSERT_TRUE(Load(server.Url("/zvrom/play/101.html")));
  ClickElement(View(), *browser->Page(), "#fullscreen");
  ASSERT_TRUE(WaitUntil([&] { return browser->Page()->IsFullScreen(); }));
  ASSERT_TRUE(KillRenderer(*browser->Page()));
  EXPECT_TRUE(WaitUntil([&] { return !browser->Page()->IsFullScreen(); }));
  EXPECT_EQ(View().page(), browser->Page());
  // The window may outlast the moment at which the page stops being in full screen, so its going
  // is waited for separately.
  EXPECT_TRUE(WaitUntil([&] {
    for (auto* widget : QApplication::topLevelWidgets())
      if (qobject_cast<FullScreenWindow*>(widget)) return false;
    return true;
  }));
}

TEST_F(BrowserTest, ABrowserGoesAwayCleanlyInFullScreen) {
  ASSERT_TRUE(Load(server.Url("/zvrom/play/101.html")));
  ClickElement(View(), *browser->Page(), "#fullscreen");
  ASSERT_TRUE(WaitUntil([&] { return browser->Page()->IsFullScreen(); }));
  // Destroys the browser while its page is shown in the other window, so the teardown has to take
  // that window along.
  browser.reset();
  // Lets deletions left to the event loop run before looking for windows that remain.
  Settle(200);
  for (auto* widget : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<FullScreenWindow*>(widget), nullptr);
}

// Logins must survive a restart: cookies (session ones too) and page storage are kept on disk.
TEST(BrowserProfile, CookiesAndStorageSurviveARestart) {
  // One server serves both halves of the test. Page storage belongs to an origin, port included,
  // so a second server on another port would not find what was kept.
  DemoServer server;
  QWidget window;
  const QString storage = QStringLiteral("persistence-test");
  const QString page = server.Url("/zvrom/sc.html");
  auto load = [&](WebEngineBrowser& browser) {
    QSignalSpy complete(&browser, &Browser::DocumentComplete);
    browser.Navigate(page);
    return WaitUntil([&] { return complete.count() > 0; });
  };
  QString storagePath;
  {
    // At the end of this block the browser goes before the engine, being declared after it. Qt
    // requires that order: a page must be deleted before the profile it uses.
    WebEngine engine(storage);
    storagePath = engine.Profile()->persistentStoragePath();
    WebEngineBrowser browser(engine.Pages(), &window);
    ASSERT_TRUE(load(browser));
    // The first cookie carries a lifetime of 86400 seconds, one day; the second has none, which
    // browsers normally drop when they close. Both have to be there after the restart.
    RunScript(*browser.Page(), QStringLiteral("document.cookie = 'login=alice; max-age=86400; path=/';"
                                              "document.cookie = 'session=42; path=/';"
                                              "localStorage.setItem('zolvue.test', 'kept');"));
    ASSERT_TRUE(WaitUntil([&] { return RunScript(*browser.Page(), QStringLiteral("document.cookie")).toString().contains("session=42"); }));
  }
  // The engine writes its cookie database on its own thread as the profile goes; a restart inside
  // one process must wait for that write, as a new process does by starting later.
  ASSERT_TRUE(WaitUntil([&] {
    // Looks for the cookie's value in the raw file, as the engine that could be asked is gone. A
    // journal that does not exist also has size 0, so either form of a finished transaction
    // passes.
    QFile database(storagePath + QStringLiteral("/Cookies"));
    // An emptied journal means the last transaction is in the database itself.
    return QFile(storagePath + QStringLiteral("/Cookies-journal")).size() == 0 && database.open(QIODevice::ReadOnly) && database.readAll().contains("alice");
  })) << "the cookies never reached "
      << storagePath.toStdString();
  // The same storage name leads the new engine to the directory the first one wrote.
  WebEngine engine(storage);
  WebEngineBrowser browser(engine.Pages(), &window);
  ASSERT_TRUE(load(browser));
  const QString cookies = RunScript(*browser.Page(), QStringLiteral("document.cookie")).toString();
  EXPECT_TRUE(cookies.contains("login=alice")) << cookies.toStdString();
  EXPECT_TRUE(cookies.contains("session=42")) << cookies.toStdString();
  EXPECT_EQ(RunScript(*browser.Page(), QStringLiteral("localStorage.getItem('zolvue.test')")).toString(), "kept");
  EXPECT_TRUE(engine.Profile()->persistentStoragePath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")))
      << engine.Profile()->persistentStoragePath().toStdString();
}

// An engine started only when asked (the program's, started behind its splash): the browsers no
// one sees wait with what they were asked, and their loads go as it starts. Whatever needs the
// engine starts it.
TEST(EngineStart, BrowsersNoOneSeesWaitForItAndLoadWhatTheyWereAskedAsItStarts) {
  // Each row is one way to set off the start. Two of them make nothing that has to be kept, so
  // their comma expressions yield nullptr, which becomes an empty pointer.
  const struct {
    const char* name;
    // Returns what it made, to go before the engine.
    std::function<std::unique_ptr<Browser>(WebEngine&, QWidget&)> start;
  } cases[] = {
      {"asked", [](WebEngine& engine, QWidget&) { return engine.Start(), nullptr; }},
      {"a browser with a view", [](WebEngine& engine, QWidget& window) { return engine.CreateBrowser(&window); }},
      {"the profile", [](WebEngine& engine, QWidget&) { return engine.Profile(), nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoServer server;
    // The server may call the log from a thread of its own while the test waits, so the list is
    // touched only under this lock.
    std::mutex logMutex;
    std::vector<std::string> requests;
    server.Site().SetRequestLog([&](const std::string& line) {
      std::lock_guard lock(logMutex);
      // Keeps the method and path of the two pages of interest and drops other requests. "GET "
      // fills positions 0 to 3, so the search from 4 finds the space after the path: "GET
      // /zvpcs.asp HTTP/1.1" becomes "GET /zvpcs.asp".
      if (line.find("/zvpcs.asp") != std::string::npos || line.find("/zvtj.html") != std::string::npos) requests.push_back(line.substr(0, line.find(' ', 4)));
    });
    QWidget window;
    // Declared before the browsers, so it is destroyed after them.
    WebEngine engine(QStringLiteral("start-test"), nullptr, WebEngine::Starting::WhenAsked);
    auto statistics = engine.CreateUnseenBrowser();
    auto version = engine.CreateUnseenBrowser();
    auto released = engine.CreateUnseenBrowser();
    version->Navigate(server.Url("/zvpcs.asp"));
    statistics->Navigate(server.Url("/zvtj.html"));
    released->Release();
    const auto page = [](const std::unique_ptr<Browser>& browser) { return static_cast<WebEngineBrowser&>(*browser).Page(); };
    EXPECT_FALSE(engine.Started());
    EXPECT_EQ(page(version), nullptr);
    EXPECT_EQ(page(statistics), nullptr);

    // The spies are in place before the start, so a completion cannot slip by uncounted.
    QSignalSpy versionComplete(version.get(), &Browser::DocumentComplete);
    QSignalSpy statisticsComplete(statistics.get(), &Browser::DocumentComplete);
    const auto shown = c.start(engine, window);
    EXPECT_TRUE(engine.Started());
    // The waiting browsers get their pages within the call that starts the engine; no turn of the
    // event loop comes between.
    ASSERT_NE(page(version), nullptr);
    ASSERT_NE(page(statistics), nullptr);
    // Asks for the requested address, as url() may still be empty this early in a load.
    EXPECT_EQ(page(version)->requestedUrl(), QUrl(server.Url("/zvpcs.asp")));
    EXPECT_EQ(page(statistics)->requestedUrl(), QUrl(server.Url("/zvtj.html")));
    EXPECT_EQ(page(released), nullptr) << "released before the start, it never needs a page";
    ASSERT_TRUE(WaitUntil([&] { return versionComplete.count() == 1 && statisticsComplete.count() == 1; }));
    EXPECT_TRUE(version->RootMarkup().value_or("").find("<TITLE>qorvav11</TITLE>") != std::string::npos);
    // Both leave together; the service may hear them in either order.
    std::lock_guard lock(logMutex);
    std::sort(requests.begin(), requests.end());
    // Sorting puts /zvpcs.asp first whichever arrived first. Equality also shows that each address
    // was asked for once, so the wait for the engine did not lead to a repeated load.
    EXPECT_EQ(requests, (std::vector<std::string>{"GET /zvpcs.asp", "GET /zvtj.html"}));
  }
}

// Two notes at once (an address refused while the page does not answer) are both read: the second
// stands below the first, and goes back to the top when shown again once the first has gone.
TEST(PageNoteTest, NotesShownTogetherStandOneBelowTheOther) {
  // The view is never shown, so isVisible() is false for its notes throughout. Where a note is
  // placed must not depend on that.
  QWidget view;
  view.resize(1000, 700);
  QLabel* first = ShowPageNote(&view, QStringLiteral("first"), QStringLiteral(u"网页没有响应：按 F5 重新载入，或选择其他页面。"), 0);
  // Kept as a copy, so the later comparisons use the place the first note had at this moment.
  const QRect firstPlace = first->geometry();
  QLabel* second = ShowPageNote(&view, QStringLiteral("second"), QStringLiteral(u"已阻止网页转到其他网站：example.com"), 0);
  EXPECT_FALSE(second->geometry().intersects(firstPlace));
  EXPECT_GT(second->y(), firstPlace.y());

  first->hide();
  // The label from the earlier call is the one checked below, so showing a note under a name
  // already in use has to move that label and not make another.
  ShowPageNote(&view, QStringLiteral("second"), QStringLiteral(u"已阻止网页转到其他网站：example.com"), 0);
  EXPECT_EQ(second->y(), firstPlace.y());
}

}  // namespace
}  // namespace zolvue::platform
