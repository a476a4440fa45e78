/*
 * Drives the program's windows the way a screen reader or a keyboard user would, and checks what
 * they say and what a press sets off. The fixture builds a real Program on a fake browser factory
 * and a recording desktop, so a press is judged by the calls those fakes collect and by which
 * windows are visible. Helpers walk the tree from QAccessible and gather names, readable words or
 * listed windows. What they return is a snapshot, so a test has to walk again after a window
 * changes.
 */
#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/page_table.h"
#include "tests/support/fakes/fake_browser.h"
#include "tests/support/fakes/recording_desktop.h"
#include "tests/support/tools/wait.h"
#include "windows/form1_skin.h"
#include "windows/form2_skin.h"
#include "windows/form5_skin.h"
#include "windows/program.h"
#include "windows/skin_accessible.h"

namespace zolvue::windows {
namespace {

using testing_support::FakeBrowser;
using testing_support::FakeBrowserFactory;
using testing_support::RecordingDesktop;
using testing_support::WaitUntil;

const QString kRoot = QStringLiteral("http://service.test:8080");

// What a screen reader can press in a window: each button's and link's name, with "link:" before
// a link's, and the interface itself.
std::map<QString, QAccessibleInterface*> Pressable(QWidget& window) {
  // Keyed by name, so two visible controls with the same role and name would fill one entry, the
  // later one winning. The pointers stay the property of Qt's accessibility layer; nothing here
  // deletes them.
  std::map<QString, QAccessibleInterface*> found;
  // A std::function rather than auto, because the lambda has to call itself by name.
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    // An invisible node ends the walk for its whole subtree, so a hidden window yields an empty
    // map, which the tests for closed windows count on.
    if (!node || node->state().invisible) return;
    const auto role = node->role();
    // Only nodes without a QObject count: those are controls a window reports itself, not child
    // widgets. A node that has an object is left out of the result, but its children are still
    // walked.
    if ((role == QAccessible::Button || role == QAccessible::Link) && !node->object()) {
      const QString prefix = role == QAccessible::Link ? QStringLiteral("link:") : QString();
      found[prefix + node->text(QAccessible::Name)] = node;
    }
    // Children are visited even below a match, so a pressable control nested in another would be
    // found as well.
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(&window));
  return found;
}

QStringList Names(const std::map<QString, QAccessibleInterface*>& pressable) {
  QStringList names;
  for (const auto& [name, node] : pressable) names << name;
  names.sort();
  return names;
}

// Puts a list written in reading order into the same order as Names, so a comparison tests which
// names are there and not their sequence.
QStringList Sorted(QStringList names) {
  names.sort();
  return names;
}

// The ASSERTs leave only this helper, not the calling test: a missing name is reported as a
// failure and the test goes on to its next check.
void Press(const std::map<QString, QAccessibleInterface*>& pressable, const QString& name) {
  const auto found = pressable.find(name);
  ASSERT_NE(found, pressable.end()) << name.toStdString();
  QAccessibleActionInterface* actions = found->second->actionInterface();
  ASSERT_NE(actions, nullptr) << name.toStdString();
  // Exactly one action is expected; a control that also offered, say, a focus action would fail
  // here.
  EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  actions->doAction(QAccessibleActionInterface::pressAction());
}

class AccessibleSkinTest : public testing::Test {
 protected:
  AccessibleSkinTest() {
    // Switched on before Program is built, since no assistive technology is there to do it in a
    // test run and the windows should start with accessibility active.
    QAccessible::setActive(true);
    program = std::make_unique<Program>(desktop, browsers, core::PageTable(kRoot.toStdString()), Program::Options{});
  }

  // The cast is unchecked. It holds because Program gets its browsers from the FakeBrowserFactory
  // below.
  FakeBrowser& MainBrowser() { return static_cast<FakeBrowser&>(program->Main().Controls().BrowserControl(form1::WebBrowser1)); }

  // Declaration order matters: desktop reads appDir's path when it is constructed, and program,
  // declared last, is destroyed first, while the desktop and browsers it works with still exist.
  QTemporaryDir appDir;
  RecordingDesktop desktop{appDir.path().toStdString()};
  FakeBrowserFactory browsers;
  std::unique_ptr<Program> program;
};

TEST_F(AccessibleSkinTest, TheMainWindowNamesEveryClickableControlAndEachPressDoesWhatAClickDoes) {
  program->Flow().OpenMain();
  // The comparison is for equality, so an extra control fails as surely as a missing one, and a
  // control without a name would show up as an empty entry or a bare "link:".
  QStringList expected = {QStringLiteral(u"link:返回大厅"), QStringLiteral(u"link:搜索电影"), QStringLiteral(u"link:我的收藏"),
                          QStringLiteral(u"关于程序"),      QStringLiteral(u"后退"),          QStringLiteral(u"刷新"),
                          QStringLiteral(u"前进"),          QStringLiteral(u"简洁模式"),      QStringLiteral(u"最小化到系统托盘"),
                          QStringLiteral(u"退出")};
  // The category words come from the core table, so a category added there is expected here
  // without an edit. Each word is passed with its length and needs no terminating zero.
  for (const auto& button : core::kCategoryButtons)
    expected << QStringLiteral("link:") + QString::fromUtf8(button.word.data(), static_cast<qsizetype>(button.word.size()));
  auto pressable = Pressable(program->Main());
  EXPECT_EQ(Names(pressable), Sorted(expected));
  for (const auto& [name, node] : pressable) EXPECT_FALSE(node->rect().isEmpty()) << name.toStdString();

  Press(pressable, QStringLiteral(u"link:喜剧片"));
  EXPECT_TRUE(WaitUntil([&] { return MainBrowser().navigated == kRoot + QStringLiteral("/zvrom/ty02.html"); }));
  Press(pressable, QStringLiteral(u"刷新"));
  EXPECT_TRUE(WaitUntil([&] { return MainBrowser().calls.contains(QStringLiteral("Refresh")); }));

  // The title bar's compact-mode button: the compact toolbar's own come, the title bar's go.
  Press(pressable, QStringLiteral(u"简洁模式"));
  ASSERT_TRUE(WaitUntil([&] { return program->Main().IsCompact(); }));
  // Collected afresh, because the earlier map still holds the controls that compact mode has
  // hidden.
  pressable = Pressable(program->Main());
  EXPECT_TRUE(pressable.contains(QStringLiteral(u"普通模式"))) << Names(pressable).join(' ').toStdString();
  EXPECT_FALSE(pressable.contains(QStringLiteral(u"简洁模式"))) << "a hidden control is not exposed";
  Press(pressable, QStringLiteral(u"普通模式"));
  EXPECT_TRUE(WaitUntil([&] { return !program->Main().IsCompact(); }));
}

TEST_F(AccessibleSkinTest, TheSmallWindowsNameTheirWordsAndPictures) {
  // One row for each window: how to open it, where to find it, the names it must expose, the one
  // to press, and how to tell that the press worked. The lambdas capture nothing, which is what
  // lets them become plain function pointers.
  const struct {
    const char* window;
    void (*open)(Program&);
    QWidget& (*widget)(Program&);
    QStringList names;
    QString press;
    bool (*pressed)(Program&, RecordingDesktop&);
  } cases[] = {
      {"tray menu",
       [](Program& p) { p.Flow().TrayMenu(); },
       [](Program& p) -> QWidget& { return p.TrayMenu(); },
       {QStringLiteral(u"link:主页"), QStringLiteral(u"还原"), QStringLiteral(u"关闭"), QStringLiteral(u"取消")},
       QStringLiteral(u"取消"),
       [](Program& p, RecordingDesktop&) { return !p.TrayMenu().isVisible(); }},
      {"about",
       [](Program& p) { p.Flow().ShowAbout(); },
       [](Program& p) -> QWidget& { return p.About(); },
       {QStringLiteral(u"确定"), QStringLiteral(u"link:") + kRoot},
       QStringLiteral("link:") + kRoot,
       [](Program&, RecordingDesktop& d) { return d.calls.join(' ').contains(kRoot); }},
      {"tray tip",
       [](Program& p) { p.Flow().MinimizeToTray(); },
       [](Program& p) -> QWidget& { return p.TrayTip(); },
       {QStringLiteral(u"知道了，以后不提示")},
       QStringLiteral(u"知道了，以后不提示"),
       [](Program& p, RecordingDesktop&) { return !p.TrayTip().isVisible(); }},
  };
  program->Flow().OpenMain();
  for (const auto& c : cases) {
    c.open(*program);
    ASSERT_TRUE(c.widget(*program).isVisible()) << c.window;
    const auto pressable = Pressable(c.widget(*program));
    EXPECT_EQ(Names(pressable), Sorted(c.names)) << c.window;
    Press(pressable, c.press);
    // Polled rather than checked once, so an effect that only arrives through the event loop still
    // counts.
    EXPECT_TRUE(WaitUntil([&] { return c.pressed(*program, desktop); })) << c.window << ": " << c.press.toStdString();
  }
}

// The splash's action words come and go with what the check found.
TEST_F(AccessibleSkinTest, TheSplashExposesOnlyTheWordsItShows) {
  program->Start();
  FakeBrowser& version = static_cast<FakeBrowser&>(program->Splash().Controls().BrowserControl(form2::WebBrowser1));
  EXPECT_TRUE(Pressable(program->Splash()).empty()) << "nothing to press while connecting";
  // Completing with nullopt stands for a version check that brought no answer, and that puts the
  // splash into its failed state with 重试 and 关闭.
  version.Complete(std::nullopt);
  const auto pressable = Pressable(program->Splash());
  EXPECT_EQ(Names(pressable), Sorted({QStringLiteral(u"重试"), QStringLiteral(u"关闭")}));
  Press(pressable, QStringLiteral(u"重试"));
  // The count covers this browser's whole life: one call from the check that Start began and one
  // from 重试 make 2.
  EXPECT_TRUE(WaitUntil([&] { return version.calls.size() == 2; })) << version.calls.join(", ").toStdString();
}

// Every word a screen reader can read in a window, pressable or not.
QStringList Read(QWidget& window) {
  QStringList found;
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    if (!node || node->state().invisible) return;
    // Keeps tree order and repeats, unlike Pressable, and again takes only nodes without a
    // QObject.
    if (node->role() == QAccessible::StaticText && !node->object()) found << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(&window));
  return found;
}

// The windows the program lists to assistive technology.
std::vector<QObject*> Listed() {
  std::vector<QObject*> listed;
  QAccessibleInterface* app = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  // Gives the objects behind the application's direct children, so a caller can compare them with
  // its windows by address.
  for (int i = 0; i < app->childCount(); ++i) listed.push_back(app->child(i)->object());
  return listed;
}

TEST_F(AccessibleSkinTest, EachWindowReadsItsWordsAndTheMainWindowIsAFrameWithItsTitle) {
  program->Start();
  FakeBrowser& version = static_cast<FakeBrowser&>(program->Splash().Controls().BrowserControl(form2::WebBrowser1));
  version.Complete(std::nullopt);
  EXPECT_TRUE(Read(program->Splash()).contains(QStringLiteral(u"服务器连接失败"))) << Read(program->Splash()).join(' ').toStdString();
  EXPECT_FALSE(Read(program->Splash()).contains(QStringLiteral(u"重试"))) << "a word that can be pressed is a button, not text";

  program->Flow().OpenMain();
  QAccessibleInterface* main = QAccessible::queryAccessibleInterface(&program->Main());
  EXPECT_EQ(main->role(), QAccessible::Window);
  EXPECT_EQ(main->text(QAccessible::Name), QStringLiteral("Zolvue"));

  program->Flow().ShowAbout();
  const QStringList about = Read(program->About());
  for (const auto* word : {u"关于程序", u"Zolvue V1.1", u"本程序播放的影片均来自Zolvue视频点播网站"})
    EXPECT_TRUE(about.contains(QString::fromUtf16(word))) << about.join(' ').toStdString();
  program->Flow().CloseAbout();
  program->Flow().MinimizeToTray();
  ASSERT_TRUE(program->TrayTip().isVisible());
  // Joined first, so the phrase may be part of a longer text; contains on the list itself would
  // need an entry equal to it.
  EXPECT_TRUE(Read(program->TrayTip()).join(' ').contains(QStringLiteral(u"最小化到系统托盘")));
}

// A window that has closed is gone from the tree, and what a screen reader still holds of it
// does nothing: the splash's 关闭 would otherwise end the program from under the main window.
TEST_F(AccessibleSkinTest, ClosedWindowsLeaveTheTreeAndTheirControlsDoNothing) {
  program->Start();
  FakeBrowser& version = static_cast<FakeBrowser&>(program->Splash().Controls().BrowserControl(form2::WebBrowser1));
  version.Complete(std::nullopt);
  // Taken while the splash is open and kept past its closing, as a screen reader would keep it.
  // The node pointers are used again below, so they have to stay valid after the window closes.
  const auto splash = Pressable(program->Splash());
  ASSERT_TRUE(splash.contains(QStringLiteral(u"关闭")));
  program->Flow().OpenMain();
  ASSERT_TRUE(WaitUntil([&] { return !program->Splash().isVisible(); }));

  program->Flow().ShowAbout();
  const auto about = Pressable(program->About());
  ASSERT_TRUE(about.contains(QStringLiteral(u"确定")));
  program->Flow().CloseAbout();

  // The casts give both windows one type, which the braced list needs.
  for (QWidget* closed : {static_cast<QWidget*>(&program->Splash()), static_cast<QWidget*>(&program->About())}) {
    EXPECT_TRUE(Pressable(*closed).empty());
    EXPECT_TRUE(Read(*closed).empty());
    const auto listed = Listed();
    EXPECT_EQ(std::ranges::count(listed, closed), 0);
  }
  // The counterpart to the zero counts above: without it, a list that was always empty would pass.
  EXPECT_EQ(std::ranges::count(Listed(), &program->Main()), 1);
  for (const auto& [name, node] : splash) EXPECT_TRUE(node->state().invisible) << name.toStdString();

  // Pressed both ways: refused as asked (a hidden control offers no action), and refused when it
  // arrives had it been let through.
  for (const auto& held : {splash.at(QStringLiteral(u"关闭")), about.at(QStringLiteral(u"link:") + kRoot)})
    if (auto* actions = held->actionInterface()) actions->doAction(QAccessibleActionInterface::pressAction());
  // Lets anything a press may have queued run now; otherwise the checks for absent calls could
  // pass merely by being early.
  QCoreApplication::processEvents();
  // Goes straight to the surface and past the accessible node, so the surface's own refusal is
  // tested and not just the missing action. A null cast would crash here, so the splash's surface
  // has to be a SpokenSurface.
  dynamic_cast<SpokenSurface*>(program->Splash().Controls().Widget(kFormSurface))->PressControl(form2::Label3);
  QCoreApplication::processEvents();
  EXPECT_FALSE(desktop.calls.contains(QStringLiteral("QuitNow"))) << desktop.calls.join(", ").toStdString();
  // Joined, so that "Launch" is found even when an address follows it in the same entry.
  EXPECT_FALSE(desktop.calls.join(' ').contains(QStringLiteral("Launch"))) << desktop.calls.join(", ").toStdString();
}

// The keyboard's way through the main window: Tab along the title bar, then the category bar,
// Shift+Tab back; Enter presses; a click never shows the ring.
TEST_F(AccessibleSkinTest, TabWalksTheTitleBarAndTheCategoryBarAndEnterPresses) {
  program->Flow().OpenMain();
  Form1& window = program->Main();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    // Looked up for each key, since Tab can move the focus to another widget; with no focus widget
    // the window itself gets the key.
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(to, k, modifiers);
  };
  std::vector<std::string> expected;
  for (std::string_view control : {form1::Label2, form1::Label3, form1::Label4, form1::Label5, form1::Image10, form1::Image11, form1::Image16, form1::Image12,
                                   form1::Image14, form1::Image15})
    expected.emplace_back(control);
  std::vector<core::CategoryButton> categories(core::kCategoryButtons.begin(), core::kCategoryButtons.end());
  // Tab is expected to follow the categories from left to right on screen, whatever their order in
  // the table.
  std::ranges::sort(categories, {}, &core::CategoryButton::left);
  for (const auto& button : categories) expected.emplace_back(button.control);
  std::vector<std::string> walked;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    key(Qt::Key_Tab);
    walked.emplace_back(window.Controls().KeyFocus());
  }
  EXPECT_EQ(walked, expected);
  key(Qt::Key_Tab, Qt::ShiftModifier);
  // After one Tab for each control the focus is on the last, at size - 1, so one step back is size
  // - 2. With ten title bar controls and n categories that is index 8 + n, which is a category as
  // long as n is at least 2; the lookup below depends on that, as it dereferences its result
  // unchecked.
  EXPECT_EQ(window.Controls().KeyFocus(), expected[expected.size() - 2]);
  key(Qt::Key_Return);
  const auto& pressed = *std::ranges::find(categories, expected[expected.size() - 2], [](const auto& b) { return std::string(b.control); });
  EXPECT_TRUE(WaitUntil([&] { return MainBrowser().navigated == QString::fromStdString(program->Pages().Address(pressed.path)); }))
      << MainBrowser().navigated.toStdString();

  // A click puts the ring away; Space on nothing shown presses nothing.
  const QRect logo = window.Controls().PixelRect(form1::Image3);
  QTest::mouseClick(window.Controls().Widget(form1::Frame3), Qt::LeftButton, {}, logo.center());
  EXPECT_TRUE(window.Controls().KeyFocus().empty());
  // Counted after the click, so that only a call caused by Space could change it.
  const auto calls = MainBrowser().calls.size();
  key(Qt::Key_Space);
  QCoreApplication::processEvents();
  EXPECT_EQ(MainBrowser().calls.size(), calls);
}

// Esc closes the small windows, and the menu key on the main window opens the tray menu.
TEST_F(AccessibleSkinTest, TheKeyboardOpensTheTrayMenuAndEscClosesTheSmallWindows) {
  program->Flow().OpenMain();
  const struct {
    const char* window;
    void (*open)(Program&);
    QWidget& (*widget)(Program&);
  } cases[] = {
      {"about", [](Program& p) { p.Flow().ShowAbout(); }, [](Program& p) -> QWidget& { return p.About(); }},
      {"tray tip", [](Program& p) { p.Flow().MinimizeToTray(); }, [](Program& p) -> QWidget& { return p.TrayTip(); }},
      {"tray menu", [](Program& p) { QTest::keyClick(&p.Main(), Qt::Key_F10, Qt::ShiftModifier); }, [](Program& p) -> QWidget& { return p.TrayMenu(); }},
  };
  for (const auto& c : cases) {
    c.open(*program);
    QWidget& window = c.widget(*program);
    ASSERT_TRUE(window.isVisible()) << c.window;
    QTest::keyClick(&window, Qt::Key_Escape);
    // Checked without waiting: Esc has to hide the window while the key event is being handled.
    EXPECT_FALSE(window.isVisible()) << c.window;
  }
  QTest::keyClick(&program->Main(), Qt::Key_Menu);
  EXPECT_TRUE(program->TrayMenu().isVisible());
  // Made active first, because the keys below go to QApplication::focusWidget(), which is null
  // while no window of the program has the focus.
  program->TrayMenu().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program->TrayMenu()));
  // Tab reaches the menu's entries; Enter on 取消 cancels it.
  for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // The menu has four entries, so the fourth Tab lands on the last of them.
  EXPECT_EQ(program->TrayMenu().Controls().KeyFocus(), form5::Image5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(program->TrayMenu().isVisible());
}

}  // namespace
}  // namespace zolvue::windows
