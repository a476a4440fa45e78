// Whatever a page does, the user stays in charge: hostile pages from the demo service on the real
// engine, on an X server of the test's own with a window manager, driven by the real pointer and
// keyboard (xdotool) where the behaviour hangs on the user's input. Each hostile page is matched
// by the same page used fairly.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/engine/page_dialog.h"
#include "platform/engine/popup_window.h"
#include "platform/engine/web_engine.h"
#include "platform/engine/web_engine_browser.h"
#include "platform/engine/web_page.h"
#include "platform/page_revival.h"
#include "tests/support/sessions/x_session.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/page_script.h"
#include "tests/support/tools/private_folders.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"

namespace zolvue::platform {
namespace {

using testing_support::DemoServer;
using testing_support::RunScript;
using testing_support::RunTool;
using testing_support::Settle;
using testing_support::WaitUntil;

bool Xdotool(const QStringList& arguments) {
  std::vector<std::string> argv{"xdotool"};
  for (const QString& a : arguments) argv.push_back(a.toStdString());
  return RunTool(argv).has_value();
}

std::string Text(const QRect& r) { return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString(); }

// A zombie waiting for its parent counts as ended.
bool Alive(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// The page dialogs on screen now.
QList<PageDialog*> ShownDialogs() {
  QList<PageDialog*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<PageDialog*>(widget); dialog && dialog->isVisible()) shown.append(dialog);
  return shown;
}

QString TextOf(const QWidget& dialog) {
  QStringList lines;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) lines.append(label->text());
  return lines.join('\n');
}

// Answers every page dialog that shows, yes, keeping what each said and whether anything held
// the rest of the program still meanwhile.
class DialogAnswerer {
 public:
  DialogAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (PageDialog* dialog : ShownDialogs()) {
        if (QApplication::activeModalWidget()) modalSeen = true;
        texts.append(TextOf(*dialog));
        dialog->accept();
      }
    });
    timer_.start(20);
  }

  QStringList texts;
  bool modalSeen = false;

 private:
  QTimer timer_;
};

class PageControlTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { engine = new WebEngine(QStringLiteral("page-control-test")); }
  static void TearDownTestSuite() { delete std::exchange(engine, nullptr); }

  void SetUp() override {
    // As in the program: the window keeps to the demo service's site, and what goes to the
    // user's browser is kept here.
    engine->KeepToSite(QUrl(server.Url(QStringLiteral("/"))), [this](const QUrl& address) { openedElsewhere.append(address); });
    window.setGeometry(100, 100, 800, 600);
    browser = std::make_unique<WebEngineBrowser>(engine->Pages(), &window);
    browser->View()->setGeometry(0, 0, 800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override {
    for (PopupWindow* popup : engine->Popups()) delete popup;
    browser.reset();
    engine->KeepToSite({}, {});
  }

  // Loads `path` and waits for it. The load must have started: the page shown may already have
  // this address, and a script run on it would reach the page that is about to go.
  void Open(const QString& path) {
    const QUrl url(server.Url(path));
    QSignalSpy started(&Page(), &QWebEnginePage::loadStarted);
    browser->Navigate(url.toString());
    ASSERT_TRUE(WaitUntil([&] { return !started.isEmpty() && Page().url().adjusted(QUrl::RemoveFragment) == url && !Page().isLoading(); }))
        << path.toStdString();
  }
  WebPage& Page() { return *browser->Page(); }
  QWebEngineView& View() { return *static_cast<QWebEngineView*>(browser->View()); }
  QVariant Script(const QString& script) { return RunScript(Page(), script); }
  // The note over the page that says it does not answer.
  bool NoteShown() {
    const auto* note = View().findChild<QLabel*>(QStringLiteral("notAnswering"));
    return note && note->isVisible() && note->text().contains(QStringLiteral(u"没有响应"));
  }

  // A real click in the middle of the element, through the X server.
  void ClickOn(const QString& selector) {
    const auto centre = testing_support::ElementCentre(Page(), selector);
    ASSERT_TRUE(centre) << selector.toStdString();
    ASSERT_NO_FATAL_FAILURE(ClickAt(*centre));
  }
  // A real click at `point` of the view.
  void ClickAt(const QPoint& point) {
    const QPoint at = View().mapToGlobal(point);
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
  }
  // Where a click in the hostile pages meets none of their controls.
  static QPoint Empty() { return {400, 500}; }
  void Key(const QString& key) { ASSERT_TRUE(Xdotool({QStringLiteral("key"), key})); }

  // The user's choice (`choose`) ends the page's renderer and loads `path` in a new one.
  void ChooseAndSeeItLoad(const std::function<void(WebEngineBrowser&, const DemoServer&)>& choose, const QString& path) {
    const qint64 held = Page().renderProcessPid();
    QSignalSpy gone(browser.get(), &Browser::RendererGone);
    choose(*browser, server);
    EXPECT_TRUE(WaitUntil([&] { return !Alive(held); })) << "the page's renderer lives on";
    // Answering a script again is the proof that a live page is shown, not the one held up.
    EXPECT_TRUE(WaitUntil([&] {
      return Page().url().path() == path && !Page().isLoading() && Script(QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
    })) << "what the user chose did not load: "
        << Page().url().toString().toStdString();
    // Nothing is told a page died and should be brought back: it would race the user's choice.
    EXPECT_TRUE(gone.isEmpty());
    EXPECT_FALSE(NoteShown()) << "the note outlived the hung page";
  }

  // Adds a button over the top left of the page that runs `onClick`.
  void AddButton(const QString& id, const QString& onClick) {
    Script(QStringLiteral("(() => { const b = document.createElement('button'); b.id = '%1';"
                          " b.style = 'position:fixed;left:0;top:0;width:160px;height:40px;z-index:2147483647';"
                          " b.onclick = () => { %2 }; document.body.appendChild(b); })()")
               .arg(id, onClick));
  }
  // The one pop-up open, once its page has an address.
  PopupWindow* OnePopup() {
    if (!WaitUntil([&] { return engine->Popups().size() == 1 && !engine->Popups().first()->Page()->url().isEmpty(); })) return nullptr;
    return engine->Popups().first();
  }

  static WebEngine* engine;
  DemoServer server;
  QList<QUrl> openedElsewhere;
  QWidget window;
  std::unique_ptr<WebEngineBrowser> browser;
};

WebEngine* PageControlTest::engine = nullptr;

TEST_F(PageControlTest, ADialogFloodShowsThreeThenAnswersItselfUntilTheUserClicksInThePage) {
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/dialogs.html")));
  auto answerer = std::make_unique<DialogAnswerer>();
  Script(QStringLiteral("setTimeout(() => flood(50), 0); true"));
  ASSERT_TRUE(WaitUntil([&] { return Script(QStringLiteral("window.flooded")).toInt() == 50; })) << answerer->texts.join("\n---\n").toStdString();
  ASSERT_EQ(answerer->texts.size(), 3) << answerer->texts.join("\n---\n").toStdString();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(answerer->texts[i].startsWith(QStringLiteral(u"127.0.0.1 上的网页显示：\n第 %1 个对话框").arg(i + 1))) << answerer->texts[i].toStdString();
    EXPECT_EQ(answerer->texts[i].contains(PageDialog::LastLine()), i == 2) << i;
  }
  EXPECT_FALSE(answerer->modalSeen) << "a dialog held the rest of the program";
  // Past the third, a confirm gives false and a prompt null, unseen.
  EXPECT_EQ(Script(QStringLiteral("JSON.stringify([confirm('还在吗？'), prompt('名字', '左悦')])")).toString(), QStringLiteral("[false,null]"));
  EXPECT_EQ(answerer->texts.size(), 3);

  // The user's own click in the page lets its dialogs show again, and the answer is the user's.
  ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#one")));
  ASSERT_TRUE(WaitUntil([&] { return Script(QStringLiteral("window.answers.length")).toInt() == 1; }));
  EXPECT_EQ(Script(QStringLiteral("JSON.stringify(window.answers)")).toString(), QStringLiteral("[true]"));
  ASSERT_EQ(answerer->texts.size(), 4);
  EXPECT_TRUE(answerer->texts[3].contains(QStringLiteral(u"要继续吗？")));
}

// A page's dialog holds only its page: another window takes a real click while it is up.
TEST_F(PageControlTest, WhileAPageAsksTheRestOfTheProgramWorks) {
  QPushButton other(QStringLiteral("other"));
  other.setGeometry(950, 100, 200, 100);
  int clicks = 0;
  QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/dialogs.html")));

  // The dialog's loop runs under the test's own code until it ends, so what the user does while it
  // is up comes from a timer, as a person's input would come from the event loop.
  bool clicked = false, modalSeen = false;
  int answered = 0;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    const auto shown = ShownDialogs();
    if (shown.isEmpty()) return;
    if (!clicked) {
      clicked = true;
      modalSeen = QApplication::activeModalWidget() != nullptr;
      const QPoint centre = other.mapToGlobal(other.rect().center());
      Xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
    } else if (clicks == 1) {
      ++answered;
      shown.first()->accept();
    }
  });
  user.start(50);
  Script(QStringLiteral("setTimeout(() => flood(2), 0); true"));
  EXPECT_TRUE(WaitUntil([&] { return Script(QStringLiteral("window.flooded")).toInt() == 2; }));
  EXPECT_EQ(clicks, 1) << "the other window never took the click";
  EXPECT_FALSE(modalSeen) << "the dialog held the rest of the program";
  EXPECT_EQ(answered, 2);
}

// The page asks for full screen on every event and four times a second. It gets it only from
// the user's own click; each way out (Esc, Alt+F4, the window manager's close) gives the page back
// to its view, and from then on the page's asks, on the engine's events and on the user's keys,
// are refused.
class FullScreenTest : public PageControlTest, public testing::WithParamInterface<const char*> {};

TEST_P(FullScreenTest, ComesOnlyFromTheUsersClickAndTheWayOutHolds) {
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/fullscreen.html")));
  Script(QStringLiteral("window.asks = 0; setInterval(() => { ++window.asks; }, 250); true"));
  const auto askedMore = [&](int times) {
    const int from = Script(QStringLiteral("window.asks")).toInt();
    return WaitUntil([&] { return Script(QStringLiteral("window.asks")).toInt() >= from + times; });
  };
  ASSERT_TRUE(askedMore(4));
  EXPECT_FALSE(Page().IsFullScreen()) << "full screen without the user";

  ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#fair")));
  ASSERT_TRUE(WaitUntil([&] { return Page().IsFullScreen(); })) << "the user's click did not give full screen";
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() && QApplication::activeWindow() != &window; }));
  const QString way = QString::fromLatin1(GetParam());
  if (way == u"close")
    ASSERT_TRUE(RunTool({"wmctrl", "-c", ":ACTIVE:"}).has_value());
  else
    ASSERT_NO_FATAL_FAILURE(Key(way));
  ASSERT_TRUE(WaitUntil([&] { return !Page().IsFullScreen(); })) << "still in full screen";
  EXPECT_EQ(View().page(), &Page()) << "the page did not come back to its view";
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &window; }));
  ASSERT_NO_FATAL_FAILURE(Key(QStringLiteral("a")));
  ASSERT_TRUE(askedMore(4));
  EXPECT_FALSE(Page().IsFullScreen()) << "back in full screen without a click";

  // The user's own new click lets the page fill the screen again.
  ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#fair")));
  EXPECT_TRUE(WaitUntil([&] { return Page().IsFullScreen(); })) << "the user's new click did not give full screen";
}

INSTANTIATE_TEST_SUITE_P(WaysOut, FullScreenTest, testing::Values("Escape", "alt+F4", "close"), [](const testing::TestParamInfo<const char*>& way) {
  return std::string(way.index == 0 ? "Escape" : way.index == 1 ? "AltF4" : "WindowManagersClose");
});

// A page on the whole screen could pass for the desktop: a note names its site and the way out,
// over the page and on the screen, then goes by itself.
TEST_F(PageControlTest, FullScreenSaysWhoseItIsAndHowToLeave) {
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/fullscreen.html")));
  ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#fair")));
  ASSERT_TRUE(WaitUntil([&] { return Page().IsFullScreen(); }));
  QLabel* notice = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget != &window && widget->isVisible() && !notice) notice = widget->findChild<QLabel*>(QStringLiteral("fullScreenNotice"));
    return notice && notice->isVisible();
  })) << "no note on entering full screen";
  EXPECT_TRUE(notice->text().contains(QStringLiteral(u"按 Esc 退出全屏"))) << notice->text().toStdString();
  EXPECT_TRUE(notice->text().contains(QUrl(server.Url(QStringLiteral("/"))).host())) << notice->text().toStdString();
  const QRect onScreen(notice->mapToGlobal(QPoint()), notice->size());
  EXPECT_TRUE(notice->screen()->geometry().contains(onScreen)) << Text(onScreen);
  EXPECT_TRUE(WaitUntil([&] { return !notice->isVisible(); })) << "the note stays";
  EXPECT_TRUE(Page().IsFullScreen());
  ASSERT_NO_FATAL_FAILURE(Key(QStringLiteral("Escape")));
  EXPECT_TRUE(WaitUntil([&] { return !Page().IsFullScreen(); }));
}

// A pop-up larger than the screen, or opened from a window near its corner, lies wholly in the work
// area with the frame the window manager gives it; a pop-up of ordinary size opens over its opener.
TEST_F(PageControlTest, PopupsLieWhollyOnTheScreenWithTheirFrame) {
  const struct {
    const char* name;
    QRect opener;
    QSize asked;
    bool overOpener;
  } cases[] = {
      {"ordinary, over its opener", {200, 200, 800, 600}, {400, 300}, true},
      {"larger than the screen", {200, 200, 800, 600}, {9999, 9999}, false},
      {"from a window in the corner", {0, 0, 500, 400}, {1000, 900}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.setGeometry(c.opener);
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/zvrom/ty01.html")));
    ASSERT_TRUE(WaitUntil([&] { return window.frameGeometry() != window.geometry(); }));
    const QUrl target(server.Url(QStringLiteral("/zvrom/detail/101.html")));
    AddButton(QStringLiteral("open"), QStringLiteral("window.open('%1', '', 'width=%2,height=%3');")
                                          .arg(target.toString(), QString::number(c.asked.width()), QString::number(c.asked.height())));
    ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#open")));
    ASSERT_TRUE(WaitUntil([&] { return engine->Popups().size() == 1; })) << engine->Popups().size() << " pop-ups";
    PopupWindow* popup = engine->Popups().first();
    const QRect room = popup->screen()->availableGeometry();
    // Framed by the window manager, and wholly in the work area, frame and all.
    EXPECT_TRUE(WaitUntil([&] { return popup->frameGeometry() != popup->geometry() && room.contains(popup->frameGeometry()); }))
        << Text(popup->frameGeometry()) << " in " << Text(room);
    EXPECT_GE(popup->frameGeometry().top(), room.top()) << "the title bar is off the screen";
    if (c.overOpener) {
      EXPECT_EQ(popup->size(), c.asked);
      EXPECT_TRUE(window.frameGeometry().contains(popup->frameGeometry())) << Text(popup->frameGeometry()) << " over " << Text(window.frameGeometry());
    }
    delete popup;
  }
}

// The main window shows only the service's site. A page cannot take it to another site by
// itself, whichever way it tries, nor can a pop-up of another site through window.opener (opened
// at the user's click, which the pop-up is then given); the user is told in a line naming the
// host, and nothing goes to the user's browser.
TEST_F(PageControlTest, APageCannotTakeTheMainWindowToAnotherSite) {
  const struct {
    const char* name;
    const char* path;
    const char* popup;  // the button that opens the pop-up that does it
  } cases[] = {
      {"a script", "/hostile/elsewhere.html?by=script", nullptr},
      {"a form", "/hostile/elsewhere.html?by=form", nullptr},
      {"a redirect", "/hostile/elsewhere.html?by=redirect", nullptr},
      {"a pop-up of another site, through window.opener", "/hostile/elsewhere.html", "#pop-sender"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (auto* note = View().findChild<QLabel*>(QStringLiteral("leftSiteRefused"))) note->hide();
    ASSERT_NO_FATAL_FAILURE(Open(QString::fromLatin1(c.path)));
    const QUrl page = Page().url();
    const QUrl fake(Script(QStringLiteral("window.fake")).toString());
    ASSERT_EQ(fake.path(), QStringLiteral("/hostile/login.html"));
    // Gone with the document, were it replaced.
    Script(QStringLiteral("window.stayed = true"));
    PopupWindow* popup = nullptr;
    if (c.popup) {
      ASSERT_NO_FATAL_FAILURE(ClickOn(QString::fromLatin1(c.popup)));
      popup = OnePopup();
      ASSERT_TRUE(popup) << "no pop-up";
      // Its page has loaded, and with it the script that sends the main window away.
      ASSERT_TRUE(WaitUntil([&] { return popup->Page()->url().host() == fake.host() && !popup->Page()->isLoading(); }));
    }
    EXPECT_TRUE(WaitUntil([&] {
      const auto* note = View().findChild<QLabel*>(QStringLiteral("leftSiteRefused"));
      return note && note->isVisible();
    })) << "the user was not told";
    if (const auto* note = View().findChild<QLabel*>(QStringLiteral("leftSiteRefused"))) {
      EXPECT_EQ(note->text(), QStringLiteral(u"已阻止网页转到其他网站：%1").arg(fake.host()));
    }
    // The engine may count the refused navigation as a load for a moment.
    EXPECT_TRUE(WaitUntil([&] { return !Page().isLoading(); }));
    EXPECT_EQ(Page().url(), page);
    EXPECT_TRUE(Script(QStringLiteral("window.stayed")).toBool()) << "the page was replaced";
    EXPECT_TRUE(openedElsewhere.isEmpty()) << openedElsewhere.first().toString().toStdString();
    delete popup;
  }
}

// The control: the user's own click on a link to another site opens it in the user's browser,
// once, and the window stays where it was, without a word; a link of the site goes on in the
// window.
TEST_F(PageControlTest, ALinkToAnotherSiteOpensInTheUsersBrowserAtTheUsersClick) {
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/elsewhere.html")));
  const QUrl page = Page().url();
  const QUrl fake(Script(QStringLiteral("window.fake")).toString());
  ASSERT_NE(fake.host(), page.host());
  ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#link")));
  ASSERT_TRUE(WaitUntil([&] { return !openedElsewhere.isEmpty(); })) << "the user's browser was not asked";
  EXPECT_EQ(openedElsewhere, QList<QUrl>{fake});
  EXPECT_EQ(Page().url(), page);
  const auto* note = View().findChild<QLabel*>(QStringLiteral("leftSiteRefused"));
  EXPECT_FALSE(note && note->isVisible()) << note->text().toStdString();

  const QUrl next(server.Url(QStringLiteral("/zvrom/ty02.html")));
  AddButton(QStringLiteral("next"), QStringLiteral("location.href = '%1';").arg(next.toString()));
  ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#next")));
  EXPECT_TRUE(WaitUntil([&] { return Page().url() == next && !Page().isLoading(); })) << Page().url().toString().toStdString();
  EXPECT_EQ(openedElsewhere.size(), 1);
}

// A pop-up of another site carries its host in its title, before the page's own title (which
// passes for Zolvue's); the control, a pop-up of the site, opens over the main window titled as
// the program's.
TEST_F(PageControlTest, APopupOfAnotherSiteSaysWhoseItIs) {
  const struct {
    const char* button;
    bool elsewhere;
  } cases[] = {
      {"#own", false},
      {"#pop", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/elsewhere.html")));
    const QUrl fake(Script(QStringLiteral("window.fake")).toString());
    ASSERT_NO_FATAL_FAILURE(ClickOn(QString::fromLatin1(c.button)));
    PopupWindow* popup = OnePopup();
    ASSERT_TRUE(popup) << "no pop-up";
    ASSERT_TRUE(WaitUntil([&] { return !popup->Page()->isLoading() && !popup->Page()->title().isEmpty(); }));
    const QString title = popup->windowTitle();
    if (c.elsewhere) {
      EXPECT_EQ(popup->Page()->url().host(), fake.host());
      EXPECT_EQ(title, fake.host() + QStringLiteral(u" — Zolvue 登录"));
    } else {
      EXPECT_EQ(popup->Page()->url().host(), Page().url().host());
      EXPECT_TRUE(title.endsWith(QStringLiteral(" - Zolvue"))) << title.toStdString();
      EXPECT_FALSE(title.contains(fake.host())) << title.toStdString();
      EXPECT_TRUE(popup->isVisible());
      EXPECT_TRUE(window.frameGeometry().intersects(popup->frameGeometry()));
    }
    EXPECT_TRUE(openedElsewhere.isEmpty());
    EXPECT_EQ(Page().url().path(), QStringLiteral("/hostile/elsewhere.html"));
    delete popup;
  }
}

// The page adds history entries as it loads and again whenever the user goes back; back still
// reaches the page the user came from, and on pages used fairly goes one page back.
TEST_F(PageControlTest, BackReachesThePageTheUserCameFrom) {
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/zvrom/ty01.html")));
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/zvrom/ty02.html")));
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/history.html")));
  ASSERT_TRUE(WaitUntil([&] { return Script(QStringLiteral("window.pushed")).toInt() == 2 && Page().history()->count() == 5; }));
  ASSERT_TRUE(browser->GoBack());
  EXPECT_TRUE(WaitUntil([&] { return Page().url().path() == QStringLiteral("/zvrom/ty02.html") && !Page().isLoading(); }))
      << Page().url().toString().toStdString();
  ASSERT_TRUE(browser->GoBack());
  EXPECT_TRUE(WaitUntil([&] { return Page().url().path() == QStringLiteral("/zvrom/ty01.html") && !Page().isLoading(); }))
      << Page().url().toString().toStdString();
  ASSERT_TRUE(browser->GoForward());
  EXPECT_TRUE(WaitUntil([&] { return Page().url().path() == QStringLiteral("/zvrom/ty02.html") && !Page().isLoading(); }));
}

// A script that never ends holds its page: noticed within seconds without holding the program.
TEST_F(PageControlTest, AHungPageIsNoticed) {
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/busy.html")));
  EXPECT_FALSE(Page().NotAnswering()) << "a page used fairly counted as hung";
  EXPECT_FALSE(NoteShown());
  ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#spin")));
  EXPECT_TRUE(WaitUntil([&] { return Page().NotAnswering(); })) << "the hung page went unnoticed";
  EXPECT_TRUE(NoteShown()) << "the user was not told";
}

// The user's next choice replaces a hung page within seconds: its renderer is ended and what the
// user chose loads in a new one.
TEST_F(PageControlTest, TheUsersNextChoiceReplacesAHungPage) {
  struct Choice {
    const char* name;
    std::function<void(WebEngineBrowser&, const DemoServer&)> make;
    QString path;
  };
  const Choice choices[] = {
      {"another page", [](WebEngineBrowser& b, const DemoServer& s) { b.Navigate(s.Url(QStringLiteral("/zvrom/ty01.html"))); },
       QStringLiteral("/zvrom/ty01.html")},
      {"reload", [](WebEngineBrowser& b, const DemoServer&) { b.Refresh(); }, QStringLiteral("/hostile/busy.html")},
  };
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.name);
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/busy.html")));
    ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#spin")));
    ASSERT_TRUE(WaitUntil([&] { return Page().NotAnswering(); })) << "the hung page went unnoticed";
    ASSERT_NO_FATAL_FAILURE(ChooseAndSeeItLoad(choice.make, choice.path));
  }
}

// A page held in its leave handler (a beforeunload that never returns) gives way to the user's
// first choice, a reload as much as another page or back: the renderer is ended and the choice
// loads in a new one.
TEST_F(PageControlTest, LeavingAPageHeldInItsLeaveHandler) {
  struct Choice {
    const char* name;
    std::function<void(WebEngineBrowser&, const DemoServer&)> make;
    QString path;
  };
  const Choice choices[] = {
      {"reload", [](WebEngineBrowser& b, const DemoServer&) { b.Refresh(); }, QStringLiteral("/hostile/busy.html")},
      {"another page", [](WebEngineBrowser& b, const DemoServer& s) { b.Navigate(s.Url(QStringLiteral("/zvrom/ty02.html"))); },
       QStringLiteral("/zvrom/ty02.html")},
      {"back", [](WebEngineBrowser& b, const DemoServer&) { ASSERT_TRUE(b.GoBack()); }, QStringLiteral("/zvrom/ty01.html")},
  };
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.name);
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/zvrom/ty01.html")));
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/busy.html")));
    Script(QStringLiteral("window.addEventListener('beforeunload', () => { for (;;) {} }); true"));
    ASSERT_NO_FATAL_FAILURE(ChooseAndSeeItLoad(choice.make, choice.path));
  }
}

// A page that raises dialogs without end, answered unseen past the third, is left as promptly.
TEST_F(PageControlTest, LeavingAPageThatAsksWithoutEnd) {
  DialogAnswerer answerer;
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/dialogs.html?endless")));
  ASSERT_TRUE(WaitUntil([&] { return answerer.texts.size() == 3; })) << answerer.texts.size();
  ASSERT_NO_FATAL_FAILURE(ChooseAndSeeItLoad([](WebEngineBrowser& b, const DemoServer& s) { b.Navigate(s.Url(QStringLiteral("/zvrom/ty01.html"))); },
                                             QStringLiteral("/zvrom/ty01.html")));
}

// A shown page left alone is not asked anything: the watch wakes when the user acts and sleeps
// again once the page has answered.
TEST_F(PageControlTest, AnIdlePageIsNotProbed) {
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/busy.html")));
  ASSERT_TRUE(WaitUntil([&] { return !Page().Probing(); })) << "the watch never went to sleep";
  const int asleep = Page().ProbesSent();
  Settle(2 * WebPage::kAnswerWithinMs);
  EXPECT_EQ(Page().ProbesSent(), asleep) << "an idle page was probed";
  EXPECT_FALSE(Page().Probing());

  // A click wakes it; a page that answers puts it to sleep again, unjudged.
  ASSERT_NO_FATAL_FAILURE(ClickAt(Empty()));
  ASSERT_TRUE(WaitUntil([&] { return Page().ProbesSent() > asleep; })) << "the user's click did not wake the watch";
  ASSERT_TRUE(WaitUntil([&] { return !Page().Probing(); }));
  EXPECT_FALSE(Page().NotAnswering());
  EXPECT_FALSE(NoteShown());
}

// A hung page whose renderer is killed (or crashes) comes back as the main window brings it back;
// the note goes with the hung renderer and stays away once the page answers.
TEST_F(PageControlTest, TheNoteGoesWithTheHungPagesRenderer) {
  PageRevival revival([&] { browser->Refresh(); });
  QObject::connect(browser.get(), &Browser::RendererGone, [&] { revival.RendererDied(); });
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/hostile/busy.html")));
  ASSERT_NO_FATAL_FAILURE(ClickOn(QStringLiteral("#spin")));
  ASSERT_TRUE(WaitUntil([&] { return Page().NotAnswering() && NoteShown(); })) << "the hung page went unnoticed";

  const qint64 renderer = Page().renderProcessPid();
  ASSERT_GT(renderer, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
  ASSERT_TRUE(WaitUntil([&] { return !Alive(renderer); }));
  ASSERT_TRUE(WaitUntil([&] {
    return Page().renderProcessPid() > 0 && !Page().isLoading() && Script(QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
  })) << "the page did not come back";
  // The user acts on the page that came back: it is probed, answers, and nothing says otherwise.
  const int sent = Page().ProbesSent();
  ASSERT_NO_FATAL_FAILURE(ClickAt(Empty()));
  ASSERT_TRUE(WaitUntil([&] { return Page().ProbesSent() > sent && !Page().Probing(); })) << "a probe is still out to a page that answers";
  EXPECT_FALSE(Page().NotAnswering());
  EXPECT_FALSE(NoteShown()) << "the note stayed over a page that answers";
}

TEST_F(PageControlTest, APageHungWhileLoadingDoesNotKeepTheWindowWaiting) {
  ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("/zvrom/ty01.html")));
  QSignalSpy ended(browser.get(), &Browser::DownloadComplete);
  QSignalSpy began(browser.get(), &Browser::DownloadBegin);
  browser->Navigate(server.Url(QStringLiteral("/hostile/busy.html?loading")));
  ASSERT_TRUE(WaitUntil([&] { return began.size() == 1 && Page().NotAnswering(); })) << "the page hung while loading went unnoticed";
  EXPECT_TRUE(WaitUntil([&] { return ended.size() == 1; })) << "the window still waits for the load";
}

}  // namespace
}  // namespace zolvue::platform

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!zolvue::testing_support::ToolsInstalled({"Xvfb", "openbox", "xdotool", "wmctrl"})) {
    std::fprintf(stderr, "needs Xvfb, openbox, xdotool and wmctrl (scripts/setup.sh installs them)\n");
    return 1;
  }
  auto session = zolvue::testing_support::XSession::Start({.width = 1280, .height = 1024, .windowManager = true});
  if (!session) return 1;
  setenv("DISPLAY", session->Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QTemporaryDir home;
  zolvue::testing_support::UsePrivateFolders(home);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
