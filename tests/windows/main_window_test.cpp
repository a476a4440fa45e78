// The main window with recording stand-ins for the browser and the desktop: its skin, every
// command and highlight, compact mode, the loading overlay, exit and the tray.
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include <cmath>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "core/page_table.h"
#include "core/tray_message.h"
#include "platform/engine/web_engine.h"
#include "tests/support/fakes/fake_browser.h"
#include "tests/support/fakes/recording_desktop.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/page_script.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/renderer.h"
#include "tests/support/tools/wait.h"
#include "windows/form1_skin.h"
#include "windows/program.h"

namespace zolvue::windows {
namespace {

using testing_support::DemoServer;
using testing_support::FakeBrowser;
using testing_support::FakeBrowserFactory;
using testing_support::RecordingDesktop;
using testing_support::Settle;
using testing_support::WaitUntil;

// The root the page table is built from in the tests with the fake browser. Expected calls are
// this string followed directly by a path such as /zvrom/zvplay.html, so it must not end in a
// slash.
const QString kRoot = QStringLiteral("http://service.test:8080");
const QString kUsageTip = QStringLiteral(u"提示：播放影片时，双击播放窗口全屏播放！");
const QString kExitQuestion = QStringLiteral(u"确定要退出Zolvue吗？");
// The pictures that light up under the pointer, used to check that none is left lit. They are the
// same seven as in the table of the highlights test below. A new highlight belongs in both, or the
// checks that the lights are out will not notice it.
constexpr std::string_view kLitPictures[] = {form1::Image5, form1::Image7, form1::Image8, form1::Image9, form1::Image17, form1::Image4, form1::Image6};

// A string_view need not end in a null character, so the length is passed along with the data.
QString Str(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The mouse on the main window's skin, as a person would use it: always at a point where the
// control is the front-most one.
QPoint PointOn(Form1& form, std::string_view control) {
  Skin& skin = form.Controls();
  const QRect rect = skin.PixelRect(control);
  // The centre is tried first. It fails for a control that has another one in front of its middle,
  // and then the rectangle is searched row by row from its top left corner for the first point
  // where the control is front-most. QRect's right() and bottom() are the last pixels inside,
  // hence the <= in both loops.
  if (skin.ControlAt(rect.center()) == control) return rect.center();
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (skin.ControlAt({x, y}) == control) return {x, y};
  // Marks the test as failed but lets it go on, because a function that returns a value cannot use
  // the ASSERT macros. The centre is then only a fallback, and a click there lands on whatever
  // covers the control.
  ADD_FAILURE() << "nothing of " << control << " can be reached";
  return rect.center();
}

// The widget that takes the mouse at a form point, and the point in its coordinates.
std::pair<QWidget*, QPoint> Target(Form1& form, std::string_view control) {
  const QPoint at = PointOn(form, control);
  // childAt gives null where no child widget lies, and then the form itself takes the event. The
  // point is found in form coordinates, but QTest and QMouseEvent want it in the receiving
  // widget's own, so it is mapped before it is returned.
  QWidget* child = form.childAt(at);
  QWidget* widget = child ? child : &form;
  return {widget, widget->mapFrom(&form, at)};
}

void Click(Form1& form, std::string_view control, Qt::MouseButton button = Qt::LeftButton) {
  const auto [widget, at] = Target(form, control);
  QTest::mouseClick(widget, button, {}, at);
}

void DoubleClick(Form1& form, std::string_view control) {
  // Widget and point are worked out once for the whole gesture. The double-click may switch the
  // mode and so move or cover the control, yet the closing release still has to go to the widget
  // that took the presses.
  const auto [widget, at] = Target(form, control);
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Sent straight to the widget: synthetic pointer moves through the window system are not
// delivered reliably on a virtual display.
void Hover(Form1& form, std::string_view control) {
  const auto [widget, at] = Target(form, control);
  // No button is given as pressed or held, so this is a plain hover and not a drag. sendEvent
  // delivers it before returning, which lets a test check a highlight on the very next line
  // without waiting.
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
  QApplication::sendEvent(widget, &move);
}

// Runs the program with recording fakes, so a test acts on the skin and then compares the recorded
// calls. The order of the members matters: desktop needs appDir's path, and program, declared
// last, is destroyed first while the desktop and browsers it was given still exist.
class MainWindowTest : public testing::Test {
 protected:
  // Starts the program and opens the main window as an up-to-date version page would.
  void Open() {
    // The new Program is built before the assignment destroys an old one. Tests that open more
    // than once therefore call program.reset() first, so that two programs are not alive at the
    // same time on one desktop.
    program = std::make_unique<Program>(desktop, browsers, core::PageTable(kRoot.toStdString()), Program::Options{});
    program->Start();
    program->Flow().OpenMain();
  }
  Form1& Main() { return program->Main(); }
  Skin& Controls() { return Main().Controls(); }
  // The cast holds because this fixture hands the program a FakeBrowserFactory. The browser is
  // looked up again at each call, since the one from before a program.reset() is gone.
  FakeBrowser& Browser() { return static_cast<FakeBrowser&>(Controls().BrowserControl(form1::WebBrowser1)); }

  // These three members hide the free functions of the same name inside the fixture, so the calls
  // need the windows:: prefix to reach them.
  void Click(std::string_view control, Qt::MouseButton button = Qt::LeftButton) { windows::Click(Main(), control, button); }
  void DoubleClick(std::string_view control) { windows::DoubleClick(Main(), control); }
  void Hover(std::string_view control) { windows::Hover(Main(), control); }

  QTemporaryDir appDir;
  RecordingDesktop desktop{appDir.path().toStdString()};
  FakeBrowserFactory browsers;
  std::unique_ptr<Program> program;
};

TEST_F(MainWindowTest, FirstLoadOpensTheLobbyTellsTheTipBeforeShowingAndAddsTheTrayIconLast) {
  // Both start as true so that the checks below also fail if the note is never shown and the
  // callback never runs.
  bool visibleDuringNote = true;
  bool trayDuringNote = true;
  desktop.whileNoteShows = [&] {
    visibleDuringNote = Main().isVisible();
    trayDuringNote = static_cast<bool>(desktop.tray);
  };
  Open();
  EXPECT_EQ(Browser().calls, QStringList{"Navigate " + kRoot + "/zvrom/zvplay.html"});
  // The whole list is compared, so it checks the order as well: caption, then note, then tray
  // icon, with nothing recorded between them.
  EXPECT_EQ(desktop.calls, (QStringList{"Caption Zolvue", "Note " + kUsageTip, "AddTrayIcon"}));
  EXPECT_FALSE(visibleDuringNote) << "the window appears only after the note is answered";
  EXPECT_FALSE(trayDuringNote) << "the tray icon comes after the note";
  EXPECT_TRUE(Main().isVisible());
  EXPECT_EQ(desktop.TipFile(), QByteArray("off\r\n"));

  // The next start finds the file and says nothing.
  program.reset();
  desktop.calls.clear();
  Open();
  EXPECT_EQ(desktop.calls, (QStringList{"Caption Zolvue", "AddTrayIcon"}));
  EXPECT_EQ(desktop.TipFile(), QByteArray("off\r\n"));
}

TEST_F(MainWindowTest, TheSkinFillsTheCentredWindow) {
  Open();
  // A pixel is 15 twips here (15360 / 1024). The size is 15165 / 15 = 1011 by 9975 / 15 = 665. The
  // left edge is (15360 - 15165) / 2 = 97 twips, which is pixel 6, and the top is (11520 - 9975) /
  // 2 = 772 twips, which is pixel 51; fractions are dropped at both steps.
  EXPECT_EQ(Main().geometry(), QRect(6, 51, 1011, 665)) << "15165 x 9975 twips at 97, 772 on 1024 x 768";
  EXPECT_TRUE(Main().windowFlags() & Qt::FramelessWindowHint);
  for (std::string_view stretched : {form1::Frame3, form1::Frame2, form1::WebBrowser1, form1::Image2, form1::Image13, form1::Image18})
    EXPECT_EQ(Controls().Geometry(stretched).width, 15165.0f) << stretched;

  // Pixel rectangles measured from the window's top left corner, rounded from twips. Frame1, for
  // example, is 15200 x 9000 twips at 0, 1560: 1013.3 gives 1013 wide, 600 high, and 1560 / 15 =
  // 104 down. It is two pixels wider than the window.
  const struct {
    std::string_view control;
    QRect pixels;
  } places[] = {
      {form1::Frame3, {0, 0, 1011, 81}},    {form1::Frame2, {0, 104, 1011, 533}}, {form1::Frame1, {0, 104, 1013, 600}},
      {form1::Image19, {104, 80, 50, 26}},  {form1::Image43, {944, 80, 50, 26}},  {form1::Image18, {0, 80, 1011, 26}},
      {form1::Image13, {0, 632, 1011, 35}}, {form1::Image3, {0, 0, 160, 77}},     {form1::Image16, {936, 14, 17, 17}},
  };
  for (const auto& p : places) EXPECT_EQ(Controls().PixelRect(p.control), p.pixels) << p.control;

  // What the pointer reaches at start: the overlay over the browser, the category bar between
  // the frames, plain icons in front of nothing lit.
  EXPECT_TRUE(Controls().Visible(form1::Frame1));
  EXPECT_FALSE(Controls().Visible(form1::Frame4));
  EXPECT_EQ(Controls().ControlAt({500, 460}), form1::Label1) << "the loading words lie over the browser";
  // The bar Image18 runs the full width behind the category buttons. x = 129 falls within Image19,
  // which covers 104 to 153, while x = 1000 is past Image43's last pixel, 993, so there the bar
  // itself answers.
  EXPECT_EQ(Controls().ControlAt({129, 92}), form1::Image19);
  EXPECT_EQ(Controls().ControlAt({1000, 92}), form1::Image18);
  for (std::string_view lit : kLitPictures) EXPECT_FALSE(Controls().Visible(lit)) << lit;
  EXPECT_EQ(Controls().ControlAt(Controls().PixelRect(form1::Image16).center()), form1::Image16);
}

TEST_F(MainWindowTest, EveryWordHighlightAndCategoryOpensItsPageInTheBrowser) {
  struct Link {
    std::string_view control;
    std::string_view hoverFirst;  // a highlight shows only under the pointer
    std::string_view path;
  };
  std::vector<Link> links = {
      {form1::Label2, {}, core::paths::kLobby},      {form1::Image5, form1::Label2, core::paths::kLobby},
      {form1::Label3, {}, core::paths::kSearch},     {form1::Image7, form1::Label3, core::paths::kSearch},
      {form1::Label4, {}, core::paths::kFavourites}, {form1::Image8, form1::Label4, core::paths::kFavourites},
  };
  // The category rows come from the program's own table, so a button added there is clicked here
  // without a change to this test.
  for (const auto& button : core::kCategoryButtons) links.push_back({button.control, {}, button.path});
  Open();
  for (const auto& link : links) {
    // A highlight is hidden until the pointer is over its word, and PointOn finds no point of a
    // hidden control. The calls are cleared after the hover, so what is recorded next comes from
    // the click alone.
    if (!link.hoverFirst.empty()) Hover(link.hoverFirst);
    Browser().calls.clear();
    Click(link.control);
    EXPECT_EQ(Browser().calls, QStringList{"Navigate " + kRoot + Str(link.path)}) << link.control;
  }
  EXPECT_EQ(desktop.calls.filter(QStringLiteral("Launch")), QStringList{}) << "nothing opens outside the window";
}

TEST_F(MainWindowTest, BrowserButtonsActInBothModes) {
  const struct {
    std::string_view control;
    bool compact;
    const char* call;
  } buttons[] = {
      {form1::Image10, false, "GoBack"}, {form1::Image11, false, "Refresh"}, {form1::Image12, false, "GoForward"},
      {form1::Image39, true, "GoBack"},  {form1::Image40, true, "Refresh"},  {form1::Image41, true, "GoForward"},
  };
  Open();
  for (const auto& b : buttons) {
    // The mode is switched only when a row needs the other one. As the three normal rows come
    // first, this happens once, before Image39, and the browser and its state carry over from row
    // to row.
    if (b.compact != Main().IsCompact()) DoubleClick(b.compact ? form1::Image2 : form1::Image38);
    ASSERT_EQ(Main().IsCompact(), b.compact);
    Browser().calls.clear();
    Click(b.control);
    EXPECT_EQ(Browser().calls, QStringList{b.call}) << b.control;
    EXPECT_TRUE(Main().isVisible()) << "nowhere to go changes nothing";
  }
}

TEST_F(MainWindowTest, HighlightsShowUnderThePointerAndGoOutOverTheTitleBar) {
  const struct {
    std::string_view under;
    std::string_view lit;
  } highlights[] = {{form1::Label2, form1::Image5},   {form1::Label3, form1::Image7},  {form1::Label4, form1::Image8}, {form1::Label5, form1::Image9},
                    {form1::Image16, form1::Image17}, {form1::Image14, form1::Image4}, {form1::Image15, form1::Image6}};
  Open();
  for (const auto& h : highlights) {
    Hover(h.under);
    EXPECT_TRUE(Controls().Visible(h.lit)) << h.under;
  }
  // Going straight from one to the next leaves every earlier one lit.
  for (std::string_view lit : kLitPictures) EXPECT_TRUE(Controls().Visible(lit)) << lit;
  // A lit icon lies in front of its plain twin and takes the pointer.
  EXPECT_EQ(Controls().ControlAt(Controls().PixelRect(form1::Image14).center()), form1::Image4);

  // One move over the title bar is enough to put out all seven at once.
  Hover(form1::Image2);
  for (std::string_view lit : kLitPictures) EXPECT_FALSE(Controls().Visible(lit)) << lit;
}

TEST_F(MainWindowTest, CompactModeShrinksToTheVideoAndComesBackCentred) {
  const struct {
    const char* name;
    core::ScreenSize screen;
    QPoint normal;
    QPoint compact;
  } screens[] = {
      {"1024 x 768", {15360, 11520}, {6, 51}, {136, 104}},  // 97, 772 and 2047, 1560 twips
      {"800 x 600", {12000, 9000}, {0, 0}, {24, 20}},       // too large: its title bar on the screen; 367, 300 twips
  };
  // Entered by a double-click on the title bar or its lit icon, left by either on the toolbar.
  const struct {
    std::string_view enter;
    std::string_view leave;
  } ways[] = {{form1::Image2, form1::Image38}, {form1::Image17, form1::Image35}};
  for (const auto& s : screens) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(s.name) + " by " + std::string(way.enter));
      // The screen size has to be set before Open, since the window is placed when it opens. For
      // compact mode on 800 x 600, (12000 - 11265) / 2 = 367 twips gives pixel 24 and (9000 -
      // 8400) / 2 = 300 gives pixel 20. The normal window is larger than that screen, so centring
      // would give negative values and 0, 0 is expected instead.
      desktop.screen = s.screen;
      Open();
      EXPECT_EQ(Main().geometry(), QRect(s.normal, QSize(1011, 665)));

      // The lit icon needs a hover before it exists for the mouse and then acts on one click,
      // while the bare title bar needs a double-click. The way back differs in the same manner:
      // one click on Image35, two on Image38.
      if (std::string_view(way.enter) == form1::Image17) {
        Hover(form1::Image16);
        Click(way.enter);
      } else {
        DoubleClick(way.enter);
      }
      ASSERT_TRUE(Main().IsCompact());
      EXPECT_EQ(Main().geometry(), QRect(s.compact, QSize(751, 560))) << "11265 x 8400 twips, centred";
      EXPECT_TRUE(Controls().Visible(form1::Frame4));
      EXPECT_EQ(Controls().PixelRect(form1::Frame4), QRect(0, 0, 751, 27));
      EXPECT_EQ(Controls().Geometry(form1::Image38).width, 11265.0f);
      EXPECT_EQ(Controls().Geometry(form1::Frame2).left, 0.0f);
      EXPECT_EQ(Controls().Geometry(form1::Frame2).top, 400.0f);
      // The overlay keeps its width, so it is moved left by half of what the window lost: (11265 -
      // 15165) / 2 = -1950 twips. Without the shift its words would sit right of the middle of the
      // compact window.
      EXPECT_EQ(Controls().Geometry(form1::Frame1).left, -1950.0f);
      EXPECT_EQ(Controls().Geometry(form1::Frame1).top, 400.0f);
      EXPECT_EQ(Controls().Geometry(form1::WebBrowser1).width, 15165.0f) << "the browser keeps its width";
      EXPECT_EQ(Controls().ControlAt({300, 13}), form1::Image38) << "the toolbar covers the title bar";

      // The window is put somewhere other than its centred place, so the check after leaving
      // compact mode proves that it is centred again and not simply left where it was.
      Main().move(300, 200);  // where the user dragged it
      if (std::string_view(way.leave) == form1::Image35)
        Click(way.leave);
      else
        DoubleClick(way.leave);
      ASSERT_FALSE(Main().IsCompact());
      EXPECT_EQ(Main().geometry(), QRect(s.normal, QSize(1011, 665)));
      EXPECT_FALSE(Controls().Visible(form1::Frame4));
      EXPECT_EQ(Controls().Geometry(form1::Frame2), (core::Rect{0, 1560, 15165, 8000}));
      EXPECT_EQ(Controls().Geometry(form1::Frame1), (core::Rect{0, 1560, 15200, 9000}));
      program.reset();
    }
  }
}

TEST_F(MainWindowTest, APressOfAnyButtonOnEitherBarHandsTheWindowToTheMove) {
  Open();
  for (const auto button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    desktop.calls.clear();
    Click(form1::Image2, button);
    EXPECT_EQ(desktop.calls, QStringList{"DragMove"}) << button;
  }
  DoubleClick(form1::Image2);
  ASSERT_TRUE(Main().IsCompact());
  // The presses of the double-click count as moves of the window too, so the calls recorded while
  // entering compact mode are dropped before the single press is tested.
  desktop.calls.clear();
  Click(form1::Image38, Qt::RightButton);
  EXPECT_EQ(desktop.calls, QStringList{"DragMove"});
  EXPECT_TRUE(Main().IsCompact()) << "a single press does not change the mode";
}

TEST_F(MainWindowTest, TheOverlayCoversTheBrowserWhileAPageDownloads) {
  Open();
  // The overlay is up from the start because the navigation begun by opening the window has not
  // ended. The fake loads nothing by itself; the test decides when a download begins and ends.
  EXPECT_TRUE(Controls().Visible(form1::Frame1));
  Browser().Complete(std::nullopt);  // a failed load ends the download too
  EXPECT_FALSE(Controls().Visible(form1::Frame1));
  emit Browser().DownloadBegin();
  EXPECT_TRUE(Controls().Visible(form1::Frame1));
  emit Browser().DownloadComplete();
  EXPECT_FALSE(Controls().Visible(form1::Frame1));

  DoubleClick(form1::Image2);
  emit Browser().DownloadBegin();
  // -1950 twips are -130 pixels, and 400 twips round to 27, the height of the compact toolbar, so
  // the overlay begins right below it.
  EXPECT_EQ(Controls().PixelRect(form1::Frame1).topLeft(), QPoint(-130, 27)) << "over the browser area, shifted by half";
  EXPECT_EQ(Controls().ControlAt({375, 380}), form1::Label1) << "its words stay in the middle";
}

TEST_F(MainWindowTest, APageWhoseRendererDiedIsLoadedAgainLaterEachTimeItDies) {
  using namespace std::chrono_literals;
  Open();
  Browser().Complete("<HTML><HEAD></HEAD><BODY></BODY></HTML>");
  Browser().calls.clear();
  EXPECT_EQ(Main().PendingReload(), std::nullopt);

  Browser().KillRenderer();
  EXPECT_EQ(Main().PendingReload(), std::optional(1000ms)) << "the first death reloads soon";
  EXPECT_TRUE(Browser().calls.isEmpty()) << "but not at once";
  // This really waits for the timer: one second is due, and five are allowed for a slow machine.
  ASSERT_TRUE(WaitUntil([&] { return Browser().calls.contains("Refresh"); }, 5000));
  EXPECT_EQ(Main().PendingReload(), std::nullopt);

  // Deaths that follow close on each other wait longer each time.
  for (const auto wait : {2000ms, 4000ms, 8000ms}) {
    // The deaths come without a pause, so each replaces the pending reload with one twice as far
    // off: 1000 ms the first time, then 2000, 4000 and 8000. The reload that ran in between did
    // not set the wait back to 1000, as no page has completed since.
    Browser().KillRenderer();
    EXPECT_EQ(Main().PendingReload(), std::optional(wait));
  }
  // A page the user opens meanwhile needs no reload.
  emit Browser().DownloadBegin();
  EXPECT_EQ(Main().PendingReload(), std::nullopt);
  // The one Refresh is that of the first death. The later reloads were still pending when they
  // were replaced or cancelled, so none of them reached the browser.
  EXPECT_EQ(Browser().calls, QStringList{"Refresh"});
}

TEST_F(MainWindowTest, ExitAsksFirstAndQuitsOnlyOnYes) {
  const struct {
    std::string_view button;
    bool compact;
    bool yes;
  } cases[] = {{form1::Image6, false, false}, {form1::Image6, false, true}, {form1::Image37, true, false}, {form1::Image37, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.yes ? " yes" : " no"));
    Open();
    if (c.compact) DoubleClick(form1::Image2);
    desktop.answerYes = c.yes;
    // Cleared after the mode switch, because the double-click on the title bar records its own
    // window moves.
    desktop.calls.clear();
    // Image6 is the lit twin of Image15 and shows only after a hover, while Image37 sits on the
    // compact toolbar and can be clicked directly.
    if (!c.compact) Hover(form1::Image15);
    Click(c.button);
    QStringList expected{"Ask " + kExitQuestion};
    if (c.yes) expected << QStringLiteral("QuitNow");
    EXPECT_EQ(desktop.calls, expected);
    EXPECT_TRUE(Main().isVisible()) << "QuitNow itself takes the windows away";
    EXPECT_EQ(Main().IsCompact(), c.compact);
    program.reset();
  }
}

TEST_F(MainWindowTest, AWindowManagersCloseAsksAsTheExitButtonDoes) {
  for (const bool yes : {false, true}) {
    Open();
    desktop.answerYes = yes;
    desktop.calls.clear();
    // close() delivers the close event before it returns, so the question and its answer are
    // already recorded on the next lines. The window turns the close down even after a yes, and
    // the fake QuitNow takes nothing away, so it must still be visible.
    Main().close();
    QStringList expected{"Ask " + kExitQuestion};
    if (yes) expected << QStringLiteral("QuitNow");
    EXPECT_EQ(desktop.calls, expected);
    EXPECT_TRUE(Main().isVisible()) << "only QuitNow takes the window away";
    program.reset();
  }
}

TEST_F(MainWindowTest, MinimiseToTrayShowsTheTipUntilItIsDismissedAndKeepsTheMode) {
  // The file's text decides whether the tray tip shows. "on" means it was dismissed, with or
  // without the line ending. The match is case-sensitive, so "ON" counts as not dismissed and the
  // tip shows, just as for "off".
  const struct {
    QByteArray file;
    bool tipShows;
  } cases[] = {{"on\r\n", false}, {"on", false}, {"off\r\n", true}, {"ON\r\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    desktop.WriteTipFile(c.file);
    Open();
    Hover(form1::Image14);
    Click(form1::Image4);
    EXPECT_FALSE(Main().isVisible());
    EXPECT_EQ(program->Flow().IsVisible(core::Form::TrayTip), c.tipShows);
    desktop.TrayEvent(core::kTrayLeftButtonUp);
    EXPECT_TRUE(Main().isVisible());
    program.reset();
  }

  // A compact window comes back compact, where it was.
  Open();
  DoubleClick(form1::Image2);
  // Taken before the window hides, to prove that coming back from the tray does not centre it
  // again as leaving compact mode does.
  const QRect compact = Main().geometry();
  Click(form1::Image36);
  EXPECT_FALSE(Main().isVisible());
  desktop.TrayEvent(core::kTrayLeftButtonUp);
  EXPECT_TRUE(Main().isVisible());
  EXPECT_TRUE(Main().IsCompact());
  EXPECT_EQ(Main().geometry(), compact);
}

TEST_F(MainWindowTest, ALitButtonGoesOutWhenItsWindowHidesOrThePointerLeavesTheWindow) {
  const struct {
    const char* name;
    std::string_view under;
    std::string_view lit;
    std::function<void()> away;  // takes the pointer off the button without crossing the title bar
  } cases[] = {
      {"minimise to tray, back from the icon", form1::Image14, form1::Image4,
       [this] {
         Click(form1::Image4);
         ASSERT_FALSE(Main().isVisible());
         desktop.TrayEvent(core::kTrayLeftButtonUp);
         ASSERT_TRUE(Main().isVisible());
       }},
      {"About opened, the pointer gone over it and About closed", form1::Label5, form1::Image9,
       [this] {
         Click(form1::Image9);
         ASSERT_TRUE(program->Flow().IsVisible(core::Form::About));
         // The real cursor is moved outside the window before the Leave event is sent by hand, so
         // that the event and the cursor's position agree, whichever of them is looked at.
         QCursor::setPos(Main().frameGeometry().bottomRight() + QPoint(40, 40));
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(&Main(), &leave);
         program->Flow().CloseAbout();
       }},
      {"compact mode from its lit icon, the pointer gone", form1::Image16, form1::Image17,
       [this] {
         QCursor::setPos(Main().frameGeometry().bottomRight() + QPoint(40, 40));
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(&Main(), &leave);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With "on" in the file neither the first-run note nor the tray tip opens, so no other window
    // comes into play when the pointer leaves or the main window returns.
    desktop.WriteTipFile("on\r\n");
    Open();
    Hover(c.under);
    ASSERT_TRUE(Controls().Visible(c.lit));
    c.away();
    for (std::string_view lit : kLitPictures) EXPECT_FALSE(Controls().Visible(lit)) << lit;
    program.reset();
  }
}

TEST_F(MainWindowTest, AnUndismissedTrayTipGoesWhenTheWindowComesBackAndShowsAtTheNextMinimise) {
  desktop.WriteTipFile("off\r\n");
  Open();
  const std::function<void()> restores[] = {[this] { desktop.TrayEvent(core::kTrayLeftButtonUp); }, [this] { program->BringForward(); }};
  for (const auto& restore : restores) {
    // Clicked without a hover, so the plain icon is front-most and PointOn can find it. The second
    // pass relies on the first leaving Image4 unlit and the file at "off", or the tip would not
    // show again.
    Click(form1::Image14);
    ASSERT_FALSE(Main().isVisible());
    ASSERT_TRUE(program->TrayTip().isVisible());
    restore();
    EXPECT_TRUE(Main().isVisible());
    EXPECT_FALSE(program->TrayTip().isVisible()) << "the tip would stand over the window it speaks of";
    EXPECT_EQ(desktop.TipFile(), QByteArray("off\r\n")) << "put away, not dismissed";
  }
}

TEST_F(MainWindowTest, TheFirstRunNoteOpensOverTheSplashUnderACaptionOfItsOwn) {
  QString splashCaption;
  // The splash's caption is read while the note is open, because that is the moment when both
  // windows would carry a caption side by side.
  desktop.whileNoteShows = [&] { splashCaption = program->Splash().windowTitle(); };
  Open();
  ASSERT_TRUE(desktop.calls.contains("Note " + kUsageTip));
  EXPECT_EQ(desktop.noteParent, &program->Splash());
  EXPECT_FALSE(desktop.noteCaption.isEmpty());
  EXPECT_NE(desktop.noteCaption, splashCaption) << "a window manager would caption it \"Zolvue <2>\"";
  EXPECT_NE(desktop.noteCaption, Main().windowTitle());
}

TEST_F(MainWindowTest, AboutOpensFromTheWordAndItsHighlight) {
  for (std::string_view control : {form1::Label5, form1::Image9}) {
    Open();
    // Both passes hover first, so for Label5 the click has to find a point where the word is still
    // front-most while its highlight is lit.
    Hover(form1::Label5);
    Click(control);
    EXPECT_TRUE(program->Flow().IsVisible(core::Form::About)) << control;
    EXPECT_TRUE(Main().isVisible());
    program.reset();
  }
}

// The keys and mouse buttons of a desktop browser, in both modes. Shortcuts act in the active
// window only, as a person's keys reach only that one.
class MainWindowHabitsTest : public MainWindowTest {
 protected:
  void OpenActive(bool compact) {
    Open();
    if (compact) DoubleClick(form1::Image2);
    ASSERT_EQ(Main().IsCompact(), compact);
    // Activation is only a request to the window system, so the test waits until it has taken
    // effect. Clearing comes last and drops the navigation, caption and moves of the opening. The
    // ASSERTs leave just this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    Browser().calls.clear();
    desktop.calls.clear();
  }
};

TEST_F(MainWindowHabitsTest, KeysRefreshGoBackAndForwardAndZoomInBothModes) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QStringList calls;  // from a page at its own size
  } keys[] = {
      {Qt::Key_F5, Qt::NoModifier, {"Refresh"}},
      {Qt::Key_Left, Qt::AltModifier, {"GoBack"}},
      {Qt::Key_Right, Qt::AltModifier, {"GoForward"}},
      {Qt::Key_Plus, Qt::ControlModifier, {"Zoom 1.1"}},
      {Qt::Key_Equal, Qt::ControlModifier, {"Zoom 1.1"}},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, {"Zoom 1.1"}},
      {Qt::Key_Minus, Qt::ControlModifier, {"Zoom 0.9"}},
      {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, {"Zoom 0.9"}},
      {Qt::Key_0, Qt::ControlModifier, {"Zoom 1"}},
      // Keys a desktop browser leaves to the page.
      {Qt::Key_Left, Qt::NoModifier, {}},
      {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, {}},
      {Qt::Key_Backspace, Qt::NoModifier, {}},
      {Qt::Key_Escape, Qt::NoModifier, {}},
  };
  for (const bool compact : {false, true}) {
    for (const auto& k : keys) {
      SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString() + (compact ? " compact" : " normal"));
      // Each key gets a new program, so the zoom starts at 1 in every row. In a shared one the
      // second Ctrl+Plus would give 1.25, not 1.1.
      ASSERT_NO_FATAL_FAILURE(OpenActive(compact));
      QTest::keyClick(&Main(), k.key, k.modifiers);
      EXPECT_EQ(Browser().calls, k.calls);
      EXPECT_EQ(desktop.calls, QStringList{});
      EXPECT_EQ(Main().IsCompact(), compact) << "no key changes the mode";
      program.reset();
    }
  }
}

TEST_F(MainWindowHabitsTest, ZoomStepsFromWhereThePageIsAndComesBackToItsOwnSize) {
  ASSERT_NO_FATAL_FAILURE(OpenActive(false));
  // One window takes all the presses, so each starts from the zoom the last one left: 1, 1.1,
  // 1.25, 1.1, 1, 0.9, 0.8, 1. The steps are fixed stops and not a constant factor, so a minus
  // after a plus lands exactly on the earlier value.
  const struct {
    Qt::Key key;
    const char* call;
  } presses[] = {{Qt::Key_Equal, "Zoom 1.1"}, {Qt::Key_Plus, "Zoom 1.25"}, {Qt::Key_Minus, "Zoom 1.1"}, {Qt::Key_0, "Zoom 1"},
                 {Qt::Key_Minus, "Zoom 0.9"}, {Qt::Key_Minus, "Zoom 0.8"}, {Qt::Key_0, "Zoom 1"}};
  QStringList expected;
  for (const auto& p : presses) {
    QTest::keyClick(&Main(), p.key, Qt::ControlModifier);
    expected << QString::fromLatin1(p.call);
  }
  EXPECT_EQ(Browser().calls, expected);
}

TEST_F(MainWindowHabitsTest, BackAndForwardButtonsStepOnceAnywhereOnTheWindowAndMoveNothing) {
  const struct {
    std::string_view control;
    bool compact;
    Qt::MouseButton button;
    const char* call;
  } presses[] = {
      {form1::Image2, false, Qt::BackButton, "GoBack"},  {form1::Image2, false, Qt::ForwardButton, "GoForward"},
      {form1::Label1, false, Qt::BackButton, "GoBack"},  {form1::Image29, false, Qt::ForwardButton, "GoForward"},
      {form1::Image13, false, Qt::BackButton, "GoBack"}, {form1::Image38, true, Qt::BackButton, "GoBack"},
      {form1::Image41, true, Qt::BackButton, "GoBack"},  {form1::Label1, true, Qt::ForwardButton, "GoForward"},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(std::string(p.control) + (p.button == Qt::BackButton ? " back" : " forward"));
    ASSERT_NO_FATAL_FAILURE(OpenActive(p.compact));
    Click(p.control, p.button);
    EXPECT_EQ(Browser().calls, QStringList{QString::fromLatin1(p.call)});
    EXPECT_EQ(desktop.calls, QStringList{}) << "the title bar does not take the window for a move";
    EXPECT_EQ(Main().IsCompact(), p.compact);
    // Two presses in quick succession are two steps, not one double-click.
    Browser().calls.clear();
    const auto [widget, at] = Target(Main(), p.control);
    // Qt reports the second press of a quick pair as a double-click event in place of a press. A
    // handler that listened for presses alone would miss it, and two quick presses would go back
    // just one page.
    QTest::mouseClick(widget, p.button, {}, at);
    QTest::mouseDClick(widget, p.button, {}, at);
    QTest::mouseRelease(widget, p.button, {}, at);
    EXPECT_EQ(Browser().calls, QStringList(2, QString::fromLatin1(p.call)));
    EXPECT_EQ(Main().IsCompact(), p.compact);
    program.reset();
  }
}

// Calls back, as it happens, each time a widget gets one kind of event.
class OnEvent : public QObject {
 public:
  OnEvent(QObject& watched, QEvent::Type type, std::function<void()> then) : type_(type), then_(std::move(then)) { watched.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) then_();
    // False lets the event travel on to the widget, so watching does not change what is watched.
    return false;
  }

 private:
  QEvent::Type type_;
  std::function<void()> then_;
};

// The main window against the demo service, through the real browser engine.
class MainWindowEndToEndTest : public testing::Test {
 protected:
  // Starting the engine once for a suite saves doing it for each test. MainWindowKeysEndToEndTest
  // inherits these two functions, so they run again for that suite on the same static pointer;
  // exchange leaves it null in between.
  static void SetUpTestSuite() { engine = new platform::WebEngine(QStringLiteral("main-window-test")); }
  static void TearDownTestSuite() { delete std::exchange(engine, nullptr); }

  void SetUp() override {
    program = std::make_unique<Program>(desktop, *engine, core::PageTable(server.Root().toStdString()), Program::Options{});
    program->Start();
    // OpenMain is not called here: the program gets from its splash to the main window by itself,
    // with the demo server answering, so the test has to wait for the window.
    ASSERT_TRUE(WaitUntil([&] { return Main().isVisible(); }));
    ASSERT_TRUE(Shows(core::paths::kLobby));
  }
  // The program goes while the engine, server and desktop it uses still exist; the engine is
  // deleted only after the suite's last test.
  void TearDown() override { program.reset(); }

  Form1& Main() { return program->Main(); }
  QUrl PageUrl() { return static_cast<QWebEngineView*>(Main().Controls().Widget(form1::WebBrowser1))->url(); }
  // The page has loaded in the browser and the overlay has gone.
  bool Shows(std::string_view path) {
    // Both conditions are needed. Right after a click the overlay may still be hidden from the
    // page before, and the address alone can change before the new page is drawn.
    return WaitUntil([&] { return PageUrl().path() == Str(path) && !Main().Controls().Visible(form1::Frame1); });
  }
  std::uint64_t Hits(std::string_view path) { return server.Site().Hits(std::string(path)); }

  QWebEngineView& View() { return *static_cast<QWebEngineView*>(Main().Controls().Widget(form1::WebBrowser1)); }
  // The widget that takes the page's keys and clicks.
  QWidget& PageWidget() { return *View().focusProxy(); }

  QVariant RunScript(const QString& script) { return testing_support::RunScript(*View().page(), script); }

  // Gives the page the keyboard, with the search box focused, and makes it swallow every key it
  // is given; checks that it does get ordinary keys.
  void GiveThePageTheKeyboardAndSwallowKeys() {
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    PageWidget().setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == &PageWidget(); }));
    // The listener runs in the capture phase, ahead of the page's own, and cancels each key so
    // that nothing is typed. The script ends with the focused element's name, which proves that
    // the search box was found and has the focus. A reload throws the listener away, so this must
    // be called again for a new page.
    ASSERT_EQ(RunScript(QStringLiteral("window.swallowed = 0;"
                                       "document.addEventListener('keydown', e => { e.preventDefault(); e.stopImmediatePropagation();"
                                       " ++window.swallowed; }, true);"
                                       "document.querySelector('input[name=q]').focus();"
                                       "document.activeElement.name")),
              QVariant(QStringLiteral("q")));
    // A key pressed before the page is ready for keys goes nowhere; one is pressed until it arrives.
    ASSERT_TRUE(WaitUntil([&] {
      // A key is sent at every poll, so several may arrive. The count is therefore checked for
      // more than zero, not for one.
      QTest::keyClick(&PageWidget(), Qt::Key_A);
      return RunScript(QStringLiteral("window.swallowed")).toInt() > 0;
    })) << "the page never got a key";
    ASSERT_EQ(RunScript(QStringLiteral("document.activeElement.value")), QVariant(QString())) << "the page did not swallow it";
  }

  static platform::WebEngine* engine;
  DemoServer server;
  QTemporaryDir appDir;
  RecordingDesktop desktop{appDir.path().toStdString()};
  std::unique_ptr<Program> program;
};

platform::WebEngine* MainWindowEndToEndTest::engine = nullptr;

TEST_F(MainWindowEndToEndTest, TheLobbyLoadsUnderTheOverlayWhichThenGoes) {
  EXPECT_EQ(PageUrl().toString(), server.Url(Str(core::paths::kLobby)));
  EXPECT_EQ(Hits(core::paths::kLobby), 1u);
  EXPECT_FALSE(Main().Controls().Visible(form1::Frame1));
}

TEST_F(MainWindowEndToEndTest, ThePageComesBackEachTimeItsRendererIsKilled) {
  for (const std::uint64_t loads : {2u, 3u}) {
    ASSERT_TRUE(testing_support::KillRenderer(*View().page()));
    // SetUp already loaded the lobby once, so the kills bring the count to 2 and then 3. The
    // address stays the same throughout, so the server's count is what tells a reload from the
    // dead page.
    ASSERT_TRUE(WaitUntil([&] { return Hits(core::paths::kLobby) == loads; })) << loads;
    EXPECT_TRUE(Shows(core::paths::kLobby)) << loads;
    EXPECT_EQ(RunScript(QStringLiteral("document.querySelectorAll('a[href^=\"/zvrom/play/\"]').length > 0")), QVariant(true)) << "a live page again: " << loads;
  }
}

TEST_F(MainWindowEndToEndTest, CategoriesWordsAndHighlightsLoadTheirPages) {
  Click(Main(), form1::Image29);
  EXPECT_TRUE(Shows("/zvrom/ty02.html"));
  Click(Main(), form1::Label3);
  EXPECT_TRUE(Shows(core::paths::kSearch));
  Hover(Main(), form1::Label4);
  Click(Main(), form1::Image8);
  EXPECT_TRUE(Shows(core::paths::kFavourites));
  EXPECT_EQ(Hits(core::paths::kFavourites), 1u);
}

// The overlay gives way to the new page once it is drawn, never to the old page, not even for a frame.
TEST_F(MainWindowEndToEndTest, TheOverlayGivesWayToTheNewPageNeverToTheOld) {
  QWidget& overlay = *Main().Controls().Widget(form1::Frame1);
  const QColor old(255, 0, 255);
  const auto centre = [&] {
    const QImage drawn = View().grab().toImage();
    return drawn.pixelColor(drawn.rect().center());
  };
  std::optional<QColor> atHide;
  // The pixel is taken while the Hide event is being delivered, before any later frame can replace
  // it. spy is declared after the variables its callback uses, so it is destroyed, and its filter
  // removed, before they are.
  OnEvent spy(overlay, QEvent::Hide, [&] { atHide = centre(); });
  for (std::string_view category : {form1::Image19, form1::Image29, form1::Image28}) {
    SCOPED_TRACE(category);
    Click(Main(), form1::Label2);
    ASSERT_TRUE(Shows(core::paths::kLobby));
    // The lobby in one colour all over, so that any sight of it shows.
    RunScript(
        QStringLiteral("document.body.insertAdjacentHTML('beforeend',"
                       " '<div style=\"position:fixed;inset:0;z-index:2147483647;background:#f0f\"></div>'); 0"));
    // Waits until the colour is really on the screen. If the click came earlier, the old page
    // could show through unnoticed in its normal colours and the test would pass.
    ASSERT_TRUE(WaitUntil([&] { return centre() == old; }));
    // Loading the lobby hid the overlay too and filled this in, so it is emptied to record only
    // the hide that belongs to the category's page.
    atHide.reset();
    Click(Main(), category);
    ASSERT_TRUE(WaitUntil([&] { return atHide.has_value(); }));
    EXPECT_NE(atHide->name().toStdString(), old.name().toStdString()) << "the old page showed as the overlay went";
  }
}

TEST_F(MainWindowEndToEndTest, BackRefreshAndForwardActOnThePage) {
  Click(Main(), form1::Image43);
  ASSERT_TRUE(Shows(core::paths::kLiveTv));
  Click(Main(), form1::Image10);
  EXPECT_TRUE(Shows(core::paths::kLobby));
  Click(Main(), form1::Image12);
  EXPECT_TRUE(Shows(core::paths::kLiveTv));
  const auto before = Hits(core::paths::kLiveTv);
  Click(Main(), form1::Image11);
  // A refresh keeps the address, so Shows alone could succeed on the page from before it. The
  // extra hit at the server proves the reload. The count is taken just before the click because
  // going back and forward may fetch the page again.
  EXPECT_TRUE(WaitUntil([&] { return Hits(core::paths::kLiveTv) == before + 1; }));
  EXPECT_TRUE(Shows(core::paths::kLiveTv));

  // With nowhere further to go, forward leaves the page as it is.
  Click(Main(), form1::Image12);
  // There is no event to wait for when nothing should happen, so an unwanted navigation is given a
  // moment to show itself.
  Settle(300);
  EXPECT_TRUE(Shows(core::paths::kLiveTv));
}

// Keys reach only the active window; these tests need it to be theirs.
class MainWindowKeysEndToEndTest : public MainWindowEndToEndTest {};

TEST_F(MainWindowKeysEndToEndTest, RefreshAndBackKeysActWhileThePageHasTheKeyboardAndSwallowsKeys) {
  // Two pages are opened after the lobby, so that Alt+Left from the search page has Live TV to
  // return to and Alt+Right has the search page ahead of it.
  Click(Main(), form1::Image43);
  ASSERT_TRUE(Shows(core::paths::kLiveTv));
  Click(Main(), form1::Label3);
  ASSERT_TRUE(Shows(core::paths::kSearch));
  ASSERT_NO_FATAL_FAILURE(GiveThePageTheKeyboardAndSwallowKeys());

  const auto before = Hits(core::paths::kSearch);
  QTest::keyClick(&PageWidget(), Qt::Key_F5);
  EXPECT_TRUE(WaitUntil([&] { return Hits(core::paths::kSearch) == before + 1; })) << "F5 did not reload";
  ASSERT_TRUE(Shows(core::paths::kSearch));

  // The reload brought a fresh document without the key listener, so it is installed again before
  // the next shortcut is tried.
  ASSERT_NO_FATAL_FAILURE(GiveThePageTheKeyboardAndSwallowKeys());
  QTest::keyClick(&PageWidget(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(Shows(core::paths::kLiveTv)) << "Alt+Left did not go back";
  Main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  PageWidget().setFocus();
  QTest::keyClick(&PageWidget(), Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(Shows(core::paths::kSearch)) << "Alt+Right did not go forward";
}

TEST_F(MainWindowKeysEndToEndTest, ZoomKeysZoomThePage) {
  Click(Main(), form1::Label3);
  ASSERT_TRUE(Shows(core::paths::kSearch));
  ASSERT_NO_FATAL_FAILURE(GiveThePageTheKeyboardAndSwallowKeys());
  const auto zoom = [&] { return View().page()->zoomFactor(); };
  const struct {
    Qt::Key key;
    double factor;
  } presses[] = {{Qt::Key_Equal, 1.1}, {Qt::Key_Plus, 1.25}, {Qt::Key_Minus, 1.1}, {Qt::Key_0, 1.0}, {Qt::Key_Minus, 0.9}, {Qt::Key_0, 1.0}};
  for (const auto& p : presses) {
    QTest::keyClick(&PageWidget(), p.key, Qt::ControlModifier);
    // The engine applies the zoom in its own time and holds it as a floating-point number, so the
    // factor is polled and compared within 0.001, far less than the gap between two steps.
    EXPECT_TRUE(WaitUntil([&] { return std::abs(zoom() - p.factor) < 0.001; })) << "at " << zoom() << " for " << p.factor;
  }
}

// Counts the mouse's back and forward buttons that reach a widget.
class SideButtonCounter : public QObject {
 public:
  int seen = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Press and release are both counted, so a button that got through even halfway would show.
    // The type is checked before the cast, which is valid for mouse events alone.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
      const auto button = static_cast<QMouseEvent*>(event)->button();
      if (button == Qt::BackButton || button == Qt::ForwardButton) ++seen;
    }
    return false;
  }
};

TEST_F(MainWindowEndToEndTest, BackAndForwardButtonsOverThePageStepOnceAndNeverReachIt) {
  Click(Main(), form1::Image29);
  ASSERT_TRUE(Shows("/zvrom/ty02.html"));
  Click(Main(), form1::Image43);
  ASSERT_TRUE(Shows(core::paths::kLiveTv));
  SideButtonCounter counter;
  // Qt runs the filter installed last first, so the counter sees a button before filters put on
  // this widget earlier. It stays at 0 only if the buttons are stopped before they are handed to
  // the widget at all.
  PageWidget().installEventFilter(&counter);
  const QPoint middle = PageWidget().rect().center();

  QTest::mouseClick(&PageWidget(), Qt::BackButton, {}, middle);
  EXPECT_TRUE(Shows("/zvrom/ty02.html"));
  QTest::mouseClick(&PageWidget(), Qt::ForwardButton, {}, middle);
  EXPECT_TRUE(Shows(core::paths::kLiveTv));
  EXPECT_EQ(counter.seen, 0) << "the engine could have stepped a second time";
  // The history holds the lobby at 0, the category at 1 and Live TV at 2. One step back and one
  // forward end at 2 again, with no entry added.
  EXPECT_EQ(View().history()->currentItemIndex(), 2);
}

}  // namespace
}  // namespace zolvue::windows
