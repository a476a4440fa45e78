/*
 * Checks the start-up splash through its outcomes, first with fake browsers whose pages the test
 * completes by hand, then against a demo server through the real browser engine. Both fixtures
 * build a Program on a recording desktop, let its version page be answered, cut off or held back,
 * and then read the label texts, the visible action words, the window shown and the calls
 * recorded. A verdict either opens the main window or leaves the splash up with words to click,
 * one of which starts another check. Start must come before the accessors, which reach through the
 * program it makes. The desktop outlives each program, so its recorded calls add up across rounds
 * of a loop unless they are cleared.
 */
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/page_table.h"
#include "core/tray_message.h"
#include "platform/engine/download_saver.h"
#include "platform/engine/web_engine.h"
#include "platform/engine/web_engine_browser.h"
#include "platform/engine/web_page.h"
#include "tests/support/fakes/fake_browser.h"
#include "tests/support/fakes/recording_desktop.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/memory_peak.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/renderer.h"
#include "tests/support/tools/wait.h"
#include "windows/form1_skin.h"
#include "windows/form2_skin.h"
#include "windows/program.h"

namespace zolvue::windows {
namespace {

using namespace std::chrono_literals;
using testing_support::DemoServer;
using testing_support::FakeBrowser;
using testing_support::FakeBrowserFactory;
using testing_support::MemoryPeak;
using testing_support::RecordingDesktop;
using testing_support::Settle;
using testing_support::WaitUntil;

// Goes into the page table, so the expected addresses below are built from it. The redirect cases
// vary its scheme, host and port against this value.
const QString kRoot = QStringLiteral("http://service.test:8080");
// The first run's note; every test here starts with an empty application directory.
const QString kUsageTip = QStringLiteral(u"提示：播放影片时，双击播放窗口全屏播放！");
// The order here is the order of the words in the strings VisibleActions returns, which the tests
// compare exactly.
constexpr std::string_view kActionLabels[] = {form2::Label2, form2::Label3, form2::Label4, form2::Label5};

// Which action labels are visible, as a string such as "Label2 Label3".
std::string VisibleActions(const Skin& skin) {
  // The space goes in before each name but the first, so two visible labels give "Label4 Label5"
  // with no space at either end.
  std::string visible;
  for (std::string_view label : kActionLabels) {
    if (!skin.Visible(label)) continue;
    if (!visible.empty()) visible += ' ';
    visible += label;
  }
  return visible;
}

// The click goes to the form surface at a pixel, not to a label's own widget, so the skin must
// work out which control lies there. That lets the tests cover overlapping and hidden words.
void ClickAt(Skin& skin, QPoint formPixel) { QTest::mouseClick(skin.Widget(kFormSurface), Qt::LeftButton, {}, formPixel); }
// Aims at the middle of the control's rectangle whether or not the control is visible, so another
// control may be the one that is hit.
void Click(Skin& skin, std::string_view control) { ClickAt(skin, skin.PixelRect(control).center()); }

// The splash with recording stand-ins: the test completes the pages itself.
class SplashTest : public testing::Test {
 protected:
  // The timeout bounds the wait for the version page. Assigning to program builds the new one
  // before the old one is destroyed, which is why most loops reset it at the end of a round.
  void Start(std::chrono::milliseconds timeout = 15s) {
    program = std::make_unique<Program>(desktop, browsers, core::PageTable(kRoot.toStdString()), Program::Options{{timeout}});
    program->Start();
  }
  Skin& Controls() { return program->Splash().Controls(); }
  // The cast is unchecked. It holds because Start hands the program a FakeBrowserFactory for its
  // browsers.
  FakeBrowser& Browser(std::string_view name) { return static_cast<FakeBrowser&>(Controls().BrowserControl(name)); }
  FakeBrowser& VersionBrowser() { return Browser(form2::WebBrowser1); }
  void CompleteVersionPage(std::optional<std::string> markup) { VersionBrowser().Complete(std::move(markup)); }
  // Both halves matter: the main window has to be shown and the splash has to be gone. Main() can
  // be called at any time after Start, also before a verdict.
  bool MainOpened() { return program->Main().isVisible() && !program->Splash().isVisible(); }

  // The order of these members counts: desktop reads the path of appDir while it is constructed,
  // and program comes last so that it is destroyed before the desktop and the factory it was
  // given.
  QTemporaryDir appDir;
  RecordingDesktop desktop{appDir.path().toStdString()};
  FakeBrowserFactory browsers;
  std::unique_ptr<Program> program;
};

TEST_F(SplashTest, LoadCentresThePictureAndRequestsBothPagesOnce) {
  Start();
  auto& splash = program->Splash();
  EXPECT_TRUE(splash.isVisible());
  EXPECT_EQ(splash.size(), QSize(400, 160));
  // (1024 - 400) / 2 = 312 across and (768 - 160) / 2 = 304 down.
  EXPECT_EQ(splash.pos(), QPoint(312, 304)) << "centred on the 1024 x 768 screen";
  EXPECT_EQ(VersionBrowser().calls, QStringList{"Navigate " + kRoot + "/zvpcs.asp"});
  EXPECT_EQ(Browser(form2::WebBrowser2).calls, QStringList{"Navigate " + kRoot + "/zvtj.html"});
  EXPECT_TRUE(VersionBrowser().downloadsRefused && Browser(form2::WebBrowser2).downloadsRefused) << "the user sees neither page";
  // Main() may be asked for before any verdict: the window then exists but stays hidden, as the
  // last check here shows. Unlike the splash's pages, its browser accepts downloads.
  EXPECT_FALSE(static_cast<FakeBrowser&>(program->Main().Controls().BrowserControl(form1::WebBrowser1)).downloadsRefused);
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral("服务器连接中..."));
  EXPECT_EQ(VisibleActions(Controls()), "");
  EXPECT_FALSE(program->Main().isVisible());
}

TEST_F(SplashTest, TheMainWindowIsMadeOnceTheSplashIsUpOrWhenFirstNeeded) {
  // Built without the Start helper, so that the browsers made by construction alone can be counted
  // before the program is started.
  program = std::make_unique<Program>(desktop, browsers, core::PageTable(kRoot.toStdString()), Program::Options{});
  EXPECT_EQ(browsers.made.size(), 2u) << "the splash's two browsers only";
  program->Start();
  // Still two, because the test has not yet waited on the event loop, and the main window is made
  // from there.
  EXPECT_EQ(browsers.made.size(), 2u);
  EXPECT_TRUE(WaitUntil([&] { return browsers.made.size() == 3; })) << "the main window's browser follows from the event loop";

  // A verdict that comes before then opens the main window all the same.
  program = std::make_unique<Program>(desktop, browsers, core::PageTable(kRoot.toStdString()), Program::Options{});
  // The test does not wait between this and the verdict, so the deferred making of the main window
  // has not had its turn.
  program->Start();
  CompleteVersionPage("<HTML><HEAD><TITLE>qorvav11</TITLE>");
  EXPECT_TRUE(MainOpened());
}

// The lobby loads while the version is checked, and the main window shows it without asking
// again; a lobby that could not be loaded meanwhile is asked for again as the window opens.
TEST_F(SplashTest, TheLobbyLoadsDuringTheCheckAndIsAskedForAgainOnlyIfItFailed) {
  const QString lobby = "Navigate " + kRoot + "/zvrom/zvplay.html";
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed" : "loaded");
    Start();
    auto& main = static_cast<FakeBrowser&>(program->Main().Controls().BrowserControl(form1::WebBrowser1));
    // This request comes before any verdict, while the main window is still hidden. Waiting for it
    // first keeps it apart from one made as the window opens.
    ASSERT_TRUE(WaitUntil([&] { return main.calls == QStringList{lobby}; })) << main.calls.join(u',').toStdString();
    EXPECT_FALSE(program->Main().isVisible());
    main.Complete(failed ? std::nullopt : std::optional<std::string>("<HTML>"));
    // Has to be set before the verdict, because the verdict opens the window, and that is when a
    // failed lobby is asked for again.
    main.showsLoadFailure = failed;
    CompleteVersionPage("<HTML><HEAD><TITLE>qorvav11</TITLE>");
    ASSERT_TRUE(MainOpened());
    // QStringList(n, lobby) holds the same entry n times: one request if the lobby loaded, two if
    // it failed.
    EXPECT_EQ(main.calls, QStringList(failed ? 2 : 1, lobby));
  }
}

TEST_F(SplashTest, VerdictDecidesWhatTheSplashOffers) {
  // The title decides: qorvav11 opens the main window and qorvav12 offers the update, while a page
  // with a foreign title counts as a failed connection and not as another version. A page without
  // a root element is passed as nullopt.
  const struct {
    const char* name;
    std::optional<std::string> markup;
    QString status;  // empty: the main window opens
    std::string actions;
  } cases[] = {
      {"current", "<HTML><HEAD><TITLE>qorvav11</TITLE></HEAD><BODY></BODY></HTML>", {}, ""},
      {"newer", "<HTML><HEAD><TITLE>qorvav12</TITLE></HEAD><BODY></BODY></HTML>", QStringLiteral("发现有更新"), "Label4 Label5"},
      {"foreign", "<HTML lang=\"zh-CN\"><HEAD><META charset=\"utf-8\"><TITLE>路由器</TITLE>", QStringLiteral("服务器连接失败"), "Label2 Label3"},
      {"empty document", "", QStringLiteral("服务器连接失败"), "Label2 Label3"},
      {"no root element", std::nullopt, QStringLiteral("服务器连接失败"), "Label2 Label3"},
  };
  for (const auto& c : cases) {
    Start();
    CompleteVersionPage(c.markup);
    if (c.status.isEmpty()) {
      EXPECT_TRUE(MainOpened()) << c.name;
    } else {
      EXPECT_EQ(Controls().Text(form2::Label1), c.status) << c.name;
      EXPECT_TRUE(program->Splash().isVisible()) << c.name;
      EXPECT_FALSE(program->Main().isVisible()) << c.name;
    }
    // Checked for both outcomes: when the main window opens, no action word may have been shown on
    // the splash either.
    EXPECT_EQ(VisibleActions(Controls()), c.actions) << c.name;
    // Destroys this round's program before the next Start builds another, so that two never exist
    // side by side.
    program.reset();
  }
}

TEST_F(SplashTest, OnlyAnAnswerFromTheServiceItselfCounts) {
  const QString failed = QStringLiteral("服务器连接失败"), offered = QStringLiteral("发现有更新");
  // Each row completes the page with the same qorvav12 markup, so the address it came from is all
  // that can change the result. Another path or query and another letter case in the host are
  // accepted; another scheme, port or host is not, even a host that merely begins with the
  // service's name.
  const struct {
    std::optional<QString> redirectedTo;
    QString status;
  } cases[] = {
      {std::nullopt, offered},
      {kRoot + "/zvpcs/v2.asp?from=1.1", offered},
      {"http://SERVICE.test:8080/zvpcs.asp", offered},
      {"http://service.test:8081/zvpcs.asp", failed},
      {"https://service.test:8080/zvpcs.asp", failed},
      {"http://other.test:8080/zvpcs.asp", failed},
      {"http://service.test.other.test:8080/zvpcs.asp", failed},
      {"http://127.0.0.1:8080/zvpcs.asp", failed},
      {"", failed},
  };
  for (const auto& c : cases) {
    Start();
    VersionBrowser().Complete("<HTML><HEAD><TITLE>qorvav12</TITLE>", c.redirectedTo);
    EXPECT_EQ(Controls().Text(form2::Label1), c.status) << c.redirectedTo.value_or("not redirected").toStdString();
    program.reset();
  }
}

TEST_F(SplashTest, ARendererThatDiesDuringTheCheckCountsAsUnreachable) {
  // The version page's renderer matters just while the check runs: its death then is a failure,
  // but once an update is offered the offer stands. The statistics page has no say in the verdict,
  // so the check goes on when its renderer dies.
  const struct {
    const char* name;
    const char* completedFirst;  // the version page's markup before the death; null: still checking
    std::string_view browser;
    QString status;
    std::string actions;
  } cases[] = {
      {"during the check", nullptr, form2::WebBrowser1, QStringLiteral("服务器连接失败"), "Label2 Label3"},
      {"once the update is offered", "<HTML><HEAD><TITLE>qorvav12</TITLE>", form2::WebBrowser1, QStringLiteral("发现有更新"), "Label4 Label5"},
      {"the statistics page's", nullptr, form2::WebBrowser2, QStringLiteral("服务器连接中..."), ""},
  };
  for (const auto& c : cases) {
    Start();
    // With a null here the version page stays uncompleted, so the renderer below dies in the
    // middle of the check.
    if (c.completedFirst) CompleteVersionPage(c.completedFirst);
    Browser(c.browser).KillRenderer();
    EXPECT_EQ(Controls().Text(form2::Label1), c.status) << c.name;
    EXPECT_EQ(VisibleActions(Controls()), c.actions) << c.name;
    EXPECT_FALSE(program->Main().isVisible()) << c.name;
    program.reset();
  }

  // Once the main window has opened, the splash has nothing left to decide.
  Start();
  CompleteVersionPage("<HTML><HEAD><TITLE>qorvav11</TITLE>");
  // The browser can still be reached, because the splash is hidden and not destroyed when the main
  // window opens. A late failure must not bring up retry and close.
  VersionBrowser().KillRenderer();
  EXPECT_TRUE(MainOpened());
  EXPECT_EQ(VisibleActions(Controls()), "");
}

TEST_F(SplashTest, RetryChecksAgainAndLabelsStayShown) {
  Start();
  // Fails the first check, which brings up retry and close and so makes Label2 clickable.
  CompleteVersionPage(std::nullopt);
  Click(Controls(), form2::Label2);
  EXPECT_EQ(VersionBrowser().calls, (QStringList{"Navigate " + kRoot + "/zvpcs.asp", "Navigate " + kRoot + "/zvpcs.asp"}));
  EXPECT_EQ(Browser(form2::WebBrowser2).calls.size(), 1) << "the statistics page is requested once per start";
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral("服务器连接失败")) << "nothing else changes on retry";

  CompleteVersionPage("<HTML><HEAD><TITLE>qorvav12</TITLE>");
  // All four are visible: the failed check showed Label2 and Label3, the retry did not hide them,
  // and the new verdict added Label4 and Label5.
  EXPECT_EQ(VisibleActions(Controls()), "Label2 Label3 Label4 Label5");
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral("发现有更新"));

  // Where the words overlap, the update offer lies in front of retry and close.
  const QRect update = Controls().PixelRect(form2::Label4), close = Controls().PixelRect(form2::Label3);
  const QRect dontUpdate = Controls().PixelRect(form2::Label5), retry = Controls().PixelRect(form2::Label2);
  // These two guard the checks below: without an overlap the intersection would be empty and its
  // centre would be a meaningless pixel.
  ASSERT_TRUE(update.intersects(close));
  ASSERT_TRUE(dontUpdate.intersects(retry));
  EXPECT_EQ(Controls().ControlAt(update.intersected(close).center()), form2::Label4);
  EXPECT_EQ(Controls().ControlAt(dontUpdate.intersected(retry).center()), form2::Label5);

  // The same pixel belongs to both words. Had the click reached Label2 behind, it would have
  // started another check and the main window would not open.
  ClickAt(Controls(), dontUpdate.intersected(retry).center());
  EXPECT_TRUE(MainOpened());
}

// A proxy that failed is named, a line above 重试 and 关闭 so that neither is covered; once the
// service answers through it the splash goes on as ever.
TEST_F(SplashTest, AProxyThatFailedIsNamedClearOfTheActionWords) {
  Start();
  // Set before the page completes, because the completion is what makes the splash choose its
  // failure text.
  VersionBrowser().proxyFailure = QStringLiteral(u"代理服务器连接失败：127.0.0.1:1080");
  CompleteVersionPage(std::nullopt);
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral(u"代理服务器连接失败：127.0.0.1:1080"));
  EXPECT_EQ(VisibleActions(Controls()), "Label2 Label3");
  for (std::string_view action : {form2::Label2, form2::Label3}) {
    EXPECT_FALSE(Controls().PixelRect(form2::Label1).intersects(Controls().PixelRect(action))) << action;
    // Separate rectangles alone would not show that the word can be clicked, so the skin is also
    // asked which control it finds at the middle of the word.
    EXPECT_EQ(Controls().ControlAt(Controls().PixelRect(action).center()), action);
  }

  // The next failure must be worded afresh: the proxy text of the first one may not stay on the
  // label.
  VersionBrowser().proxyFailure.clear();
  Click(Controls(), form2::Label2);
  CompleteVersionPage(std::nullopt);
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral("服务器连接失败")) << "the service's own failure names no proxy";
  Click(Controls(), form2::Label2);
  CompleteVersionPage("<HTML><HEAD><TITLE>qorvav11</TITLE>");
  EXPECT_TRUE(MainOpened());
}

TEST_F(SplashTest, ActionWordsDoWhatTheySay) {
  // desktopCalls is the full list in order, so a missing, extra or misplaced call fails. For
  // Label4 the download page has to be launched before the program quits.
  const struct {
    std::string_view label;
    std::optional<std::string> markup;
    QStringList desktopCalls;
    bool mainOpens;
  } cases[] = {
      {form2::Label3, std::nullopt, {"QuitNow"}, false},
      {form2::Label4, "<HTML><HEAD><TITLE>qorvav12</TITLE>", {"Launch " + kRoot + "/zvdl.html", "QuitNow"}, false},
      {form2::Label5, "<HTML><HEAD><TITLE>qorvav12</TITLE>", {"Caption Zolvue", "Note " + kUsageTip, "AddTrayIcon"}, true},
  };
  for (const auto& c : cases) {
    // The desktop is shared by all rounds, so the calls of the round before would otherwise be
    // compared too.
    desktop.calls.clear();
    Start();
    CompleteVersionPage(c.markup);
    Click(Controls(), c.label);
    // Compared before MainOpened(), which asks for the main window and so may cause it to be made.
    EXPECT_EQ(desktop.calls, c.desktopCalls) << c.label;
    EXPECT_EQ(MainOpened(), c.mainOpens) << c.label;
    program.reset();
  }
}

TEST_F(SplashTest, TheOpenedMainWindowTakesTrayEventsThroughItsOwnSurface) {
  Start();
  CompleteVersionPage("<HTML><HEAD><TITLE>qorvav11</TITLE>");
  ASSERT_TRUE(MainOpened());
  EXPECT_EQ(desktop.calls, (QStringList{"Caption Zolvue", "Note " + kUsageTip, "AddTrayIcon"})) << "the icon comes last in the load";
  // Hidden first, so that being visible at the end can come from nothing but the tray event.
  program->Main().hide();
  // None of these may bring the window back, the left double click included; the left button's
  // release below does.
  for (const int ignored : {512, 513, core::kTrayLeftDoubleClick, 516}) {
    desktop.TrayEvent(ignored);
    EXPECT_FALSE(program->Main().isVisible()) << ignored;
  }
  desktop.TrayEvent(core::kTrayLeftButtonUp);
  EXPECT_TRUE(program->Main().isVisible());
}

TEST_F(SplashTest, TheSplashLetsGoOfItsPagesOnceTheMainWindowIsOpen) {
  // What counts is whether the main window opened, not the verdict: declining the update releases
  // the pages as well. While an offer or a retry is still open, the splash keeps them.
  const struct {
    const char* name;
    std::optional<std::string> markup;
    std::string_view click;  // a word clicked after the verdict, or none
    bool released;
  } cases[] = {
      {"current", "<HTML><HEAD><TITLE>qorvav11</TITLE>", {}, true},
      {"update declined", "<HTML><HEAD><TITLE>qorvav12</TITLE>", form2::Label5, true},
      {"update offered", "<HTML><HEAD><TITLE>qorvav12</TITLE>", {}, false},
      {"unreachable", std::nullopt, {}, false},
  };
  for (const auto& c : cases) {
    Start();
    CompleteVersionPage(c.markup);
    // An empty click means that the verdict alone is judged.
    if (!c.click.empty()) Click(Controls(), c.click);
    for (std::string_view browser : {form2::WebBrowser1, form2::WebBrowser2})
      EXPECT_EQ(Browser(browser).calls.contains(QStringLiteral("Release")), c.released) << c.name << " " << browser;
    // The main window's own browser keeps its page in every case, whether the window has opened or
    // not.
    EXPECT_FALSE(static_cast<FakeBrowser&>(program->Main().Controls().BrowserControl(form1::WebBrowser1)).calls.contains(QStringLiteral("Release")));
    program.reset();
  }
}

TEST_F(SplashTest, ClosingTheSplashFromTheWindowManagerEndsTheProgram) {
  Start();
  program->Splash().close();
  // The exact list shows that closing quits once and neither launches a page nor adds a tray icon.
  EXPECT_EQ(desktop.calls, QStringList{"QuitNow"});
}

TEST_F(SplashTest, HiddenWordsCannotBeClicked) {
  Start();
  for (std::string_view label : kActionLabels) {
    // A hidden word is passed over by the hit test, so the picture behind it is found instead.
    EXPECT_EQ(Controls().ControlAt(Controls().PixelRect(label).center()), form2::Image1) << label;
    Click(Controls(), label);
  }
  // Each check would catch a different word: a click on Label2 would add a second request, Label3
  // or Label4 would be recorded on the desktop, and Label5 would open the main window.
  EXPECT_EQ(VersionBrowser().calls.size(), 1);
  EXPECT_TRUE(desktop.calls.isEmpty()) << desktop.calls.join(", ").toStdString();
  EXPECT_FALSE(program->Main().isVisible());
}

TEST_F(SplashTest, AVersionPageThatNeverCompletesCountsAsUnreachable) {
  Start(300ms);
  // The splash gives up after 300 ms; the 5000 ms here just leaves room for a slow machine.
  ASSERT_TRUE(WaitUntil([&] { return Controls().Visible(form2::Label2); }, 5000));
  // Running out of time also stops the page, so that it does not go on loading behind the failure
  // text.
  EXPECT_EQ(VersionBrowser().calls.last(), QStringLiteral("Stop"));
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral("服务器连接失败"));
  EXPECT_EQ(VisibleActions(Controls()), "Label2 Label3");

  // A retry gets its own full time, and an answer in time cancels the timer.
  Click(Controls(), form2::Label2);
  CompleteVersionPage("<HTML><HEAD><TITLE>qorvav12</TITLE>");
  // Waits past the 300 ms limit. If the answer had not cancelled the timer, it would fire in these
  // 500 ms, and the count of Stop calls would be 2 and the text a failure.
  Settle(500);
  EXPECT_EQ(VersionBrowser().calls.count(QStringLiteral("Stop")), 1);
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral("发现有更新"));
}

// The splash against the demo service, through the real browser engine.
class SplashEndToEndTest : public testing::Test {
 protected:
  // Runs once per suite, so the tests of a suite share one engine. The parameterised suite below
  // inherits this and makes an engine of its own, after the one before it has been deleted.
  static void SetUpTestSuite() { engine = new platform::WebEngine(QStringLiteral("splash-test")); }
  // The exchange clears the pointer before the engine is deleted, so no dangling pointer is left
  // between suites.
  static void TearDownTestSuite() { delete std::exchange(engine, nullptr); }

  void Start(DemoServer& server, std::chrono::milliseconds timeout = 15s) {
    program = std::make_unique<Program>(desktop, *engine, core::PageTable(server.Root().toStdString()), Program::Options{{timeout}});
    program->Start();
  }
  Skin& Controls() { return program->Splash().Controls(); }
  // This and UpdateOffered are polled while waiting. Each asks for both of its words, so that a
  // half-shown pair does not count.
  bool Failed() { return Controls().Visible(form2::Label2) && Controls().Visible(form2::Label3); }
  bool UpdateOffered() { return Controls().Visible(form2::Label4) && Controls().Visible(form2::Label5); }
  bool MainOpened() { return program->Main().isVisible() && !program->Splash().isVisible(); }

  // Runs after the test body, whose server is gone by then, and before the fixture's members are
  // destroyed. The program thus ends while the desktop, the download saver and the engine still
  // exist.
  void TearDown() override { program.reset(); }
  // What the program saved of the files pages offered.
  QStringList Saved() const { return QDir(downloadDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

  static platform::WebEngine* engine;
  QTemporaryDir appDir;
  RecordingDesktop desktop{appDir.path().toStdString()};
  QTemporaryDir downloadDir;
  // Dereferences engine as each fixture is constructed, so SetUpTestSuite must have run. It also
  // uses desktop and downloadDir, which therefore have to be declared above it.
  platform::DownloadSaver downloads{*engine->Profile(), desktop, downloadDir.path()};
  std::unique_ptr<Program> program;
};

platform::WebEngine* SplashEndToEndTest::engine = nullptr;

TEST_F(SplashEndToEndTest, UpToDateOpensTheMainWindowOnTheLobby) {
  DemoServer server(demo::VersionState::Current);
  Start(server);
  ASSERT_TRUE(WaitUntil([&] { return MainOpened(); }));
  ASSERT_TRUE(WaitUntil([&] { return server.Site().Hits("/zvrom/zvplay.html") == 1; }));
  // Gives a repeated request time to arrive; without the pause the two counts below could pass too
  // early.
  Settle(300);
  EXPECT_EQ(server.Site().Hits("/zvtj.html"), 1u);
  EXPECT_EQ(server.Site().Hits("/zvpcs.asp"), 1u);
}

TEST_F(SplashEndToEndTest, TheSplashPagesAreDrawnNowhereAndGoOnceTheMainWindowIsOpen) {
  DemoServer server(demo::VersionState::Current);
  Start(server);
  // Looks the page up anew on each call, so that the wait below can see it turn null. The cast
  // holds because these browsers come from the real engine.
  auto page = [&](std::string_view browser) { return static_cast<platform::WebEngineBrowser&>(Controls().BrowserControl(browser)).Page(); };
  for (std::string_view browser : {form2::WebBrowser1, form2::WebBrowser2}) {
    // There is a page but no view: the splash's pages load without a widget that could draw them.
    EXPECT_EQ(Controls().BrowserControl(browser).View(), nullptr) << browser;
    EXPECT_NE(page(browser), nullptr) << browser;
  }
  EXPECT_NE(program->Main().Controls().BrowserControl(form1::WebBrowser1).View(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return MainOpened(); }));
  // Waited for and not checked at once, as the pages may go slightly later than the main window
  // opens.
  EXPECT_TRUE(WaitUntil([&] { return page(form2::WebBrowser1) == nullptr && page(form2::WebBrowser2) == nullptr; }));
  EXPECT_EQ(server.Site().Hits("/zvtj.html"), 1u);
}

TEST_F(SplashEndToEndTest, AnotherVersionOffersTheUpdateWhichLaunchesTheDownloadPageAndQuits) {
  DemoServer server(demo::VersionState::Other);
  Start(server);
  ASSERT_TRUE(WaitUntil([&] { return UpdateOffered(); }));
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral("发现有更新"));
  Click(Controls(), form2::Label4);
  // The full list, so nothing of the main window's opening, such as the caption or the tray icon,
  // may have been recorded.
  EXPECT_EQ(desktop.calls, (QStringList{"Launch " + server.Url("/zvdl.html"), "QuitNow"}));
  EXPECT_FALSE(program->Main().isVisible());
  EXPECT_EQ(server.Site().Hits("/zvtj.html"), 1u);
}

TEST_F(SplashEndToEndTest, ARendererKilledDuringTheCheckEndsItInFailureAtOnce) {
  DemoServer server(demo::VersionState::Hang);
  // With a limit of ten minutes, a failure seen within the 20 seconds below cannot come from the
  // timeout.
  Start(server, 10min);
  // The reference is used just while the check runs; the splash lets go of its pages once the main
  // window opens. The title awaited next is that of the current version, yet the held page must
  // bring no verdict before it ends.
  QWebEnginePage& page = *static_cast<platform::WebEngineBrowser&>(Controls().BrowserControl(form2::WebBrowser1)).Page();
  // The held page's start is in the renderer: the check is under way.
  ASSERT_TRUE(WaitUntil([&] { return page.title() == QStringLiteral("qorvav11"); }));
  ASSERT_TRUE(testing_support::KillRenderer(page));
  ASSERT_TRUE(WaitUntil([&] { return Failed(); }, 20000)) << "long before the wait runs out";
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral("服务器连接失败"));
  EXPECT_EQ(VisibleActions(Controls()), "Label2 Label3");

  // Has to come before the click, which sends the next request.
  server.Site().SetVersionState(demo::VersionState::Current);
  Click(Controls(), form2::Label2);
  EXPECT_TRUE(WaitUntil([&] { return MainOpened(); }));
}

// A version page the service gets wrong, or one that never comes.
struct BadVersionPage {
  const char* name;
  demo::VersionState state;
  // Served answers as state says. ServiceStopped takes the server down before the program starts.
  // AwayToAnotherService points the redirect at a second demo server.
  enum Setting { Served, ServiceStopped, AwayToAnotherService } setting = Served;
  bool endless = false;  // only the splash's bounded wait ends it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Failures then show the row's name and not its raw bytes.
void PrintTo(const BadVersionPage& page, std::ostream* out) { *out << page.name; }

class SplashBadVersionPageEndToEndTest : public SplashEndToEndTest, public testing::WithParamInterface<BadVersionPage> {};

TEST_P(SplashBadVersionPageEndToEndTest, EndsInFailureAndARetryOnceTheServiceIsBackOpensTheMainWindow) {
  const BadVersionPage& page = GetParam();
  DemoServer server(page.state);
  std::optional<DemoServer> elsewhere;  // a service of its own, on another port, that is current
  if (page.setting == BadVersionPage::AwayToAnotherService) {
    // Being current, this service would open the main window if its answer counted, so a wrongly
    // accepted redirect cannot pass for a failure.
    elsewhere.emplace(demo::VersionState::Current);
    server.Site().SetAwayAddress(elsewhere->Url("/zvpcs.asp").toStdString());
  }
  // Stopped before Start, so that the first request already finds nobody listening.
  if (page.setting == BadVersionPage::ServiceStopped) server.Stop();

  // A page that ends by itself must be judged by what it is, long before the wait runs out.
  Start(server, page.endless ? 1500ms : 10min);
  // The program's own growth is measured from when the answer begins to come.
  std::optional<MemoryPeak> memory;
  // A stopped service never records a hit, so waiting for one would fail; those rows go without
  // the memory check.
  if (page.setting != BadVersionPage::ServiceStopped) {
    ASSERT_TRUE(WaitUntil([&] { return server.Site().Hits("/zvpcs.asp") > 0; }));
    memory.emplace();
  }
  // Sixty seconds lies far below the ten minutes given to pages that end by themselves, so such a
  // page cannot pass by timing out. The endless ones give up after 1500 ms.
  ASSERT_TRUE(WaitUntil([&] { return Failed(); }, 60000));
  EXPECT_EQ(Controls().Text(form2::Label1), QStringLiteral("服务器连接失败"));
  EXPECT_EQ(VisibleActions(Controls()), "Label2 Label3");
  EXPECT_TRUE(program->Splash().isVisible());
  EXPECT_FALSE(program->Main().isVisible());
  if (memory) {
    // The limit is 32,768 KiB. An answer of fifty megabytes, some 48,800 KiB, would break it if it
    // were held whole.
    EXPECT_LT(memory->RiseKiB(), 32 * 1024) << "no answer may be held whole by the program";
  }
  if (elsewhere) {
    EXPECT_GE(elsewhere->Site().Hits("/zvpcs.asp"), 1u) << "the redirect was followed, and still its answer did not count";
  }

  // The page table was fixed at Start, so the service has to come back at the same address for the
  // retry to reach it.
  if (page.setting == BadVersionPage::ServiceStopped)
    server.Restart();
  else
    server.Site().SetVersionState(demo::VersionState::Current);
  Click(Controls(), form2::Label2);
  ASSERT_TRUE(WaitUntil([&] { return MainOpened(); }));
  // With the service stopped, the one request for this page was made while nobody listened, hence
  // 0. In the other rows it was counted at the start, hence 1.
  EXPECT_EQ(server.Site().Hits("/zvtj.html"), page.setting == BadVersionPage::ServiceStopped ? 0u : 1u)
      << "the statistics page is asked for once per start, not on retry";
  // By now a file the check had offered would be saving, or saved, and the user told.
  EXPECT_EQ(Saved(), QStringList()) << "the check offers the user nothing to save";
  // Keeps the calls that begin with "TrayStatus " or "TrayMessage " and expects none. Other calls
  // are allowed, since the main window has opened by now and recorded its own.
  EXPECT_EQ(desktop.calls.filter(QRegularExpression(QStringLiteral("^Tray(Status|Message) "))), QStringList());
}

// Rows leave setting and endless at their defaults unless the case needs them. The last two never
// finish by themselves, so they are marked endless and get the short wait. Each name becomes part
// of a test's name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, SplashBadVersionPageEndToEndTest,
                         testing::Values(BadVersionPage{"refused", demo::VersionState::Current, BadVersionPage::ServiceStopped},
                                         BadVersionPage{"dropped_mid_answer", demo::VersionState::Dropped},
                                         BadVersionPage{"not_found", demo::VersionState::NotFound}, BadVersionPage{"server_error", demo::VersionState::Error},
                                         BadVersionPage{"image", demo::VersionState::Image}, BadVersionPage{"json", demo::VersionState::Json},
                                         BadVersionPage{"plain_text", demo::VersionState::NotHtml}, BadVersionPage{"empty", demo::VersionState::Empty},
                                         BadVersionPage{"fifty_megabytes", demo::VersionState::Huge},
                                         BadVersionPage{"foreign_page", demo::VersionState::Foreign},
                                         BadVersionPage{"markup_before_the_title", demo::VersionState::Extra},
                                         BadVersionPage{"a_file_to_save", demo::VersionState::File}, BadVersionPage{"redirect_loop", demo::VersionState::Loop},
                                         BadVersionPage{"redirect_to_a_refusing_host", demo::VersionState::Away},
                                         BadVersionPage{"redirect_to_another_service", demo::VersionState::Away, BadVersionPage::AwayToAnotherService},
                                         BadVersionPage{"hang", demo::VersionState::Hang, BadVersionPage::Served, true},
                                         BadVersionPage{"trickle", demo::VersionState::Trickle, BadVersionPage::Served, true}),
                         [](const testing::TestParamInfo<BadVersionPage>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zolvue::windows
