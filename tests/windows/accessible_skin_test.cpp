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
#include "windows/program.h"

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
  std::map<QString, QAccessibleInterface*> found;
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    if (!node || node->state().invisible) return;
    const auto role = node->role();
    if ((role == QAccessible::Button || role == QAccessible::Link) && !node->object()) {
      const QString prefix = role == QAccessible::Link ? QStringLiteral("link:") : QString();
      found[prefix + node->text(QAccessible::Name)] = node;
    }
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

QStringList Sorted(QStringList names) {
  names.sort();
  return names;
}

void Press(const std::map<QString, QAccessibleInterface*>& pressable, const QString& name) {
  const auto found = pressable.find(name);
  ASSERT_NE(found, pressable.end()) << name.toStdString();
  QAccessibleActionInterface* actions = found->second->actionInterface();
  ASSERT_NE(actions, nullptr) << name.toStdString();
  EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  actions->doAction(QAccessibleActionInterface::pressAction());
}

class AccessibleSkinTest : public testing::Test {
 protected:
  AccessibleSkinTest() {
    QAccessible::setActive(true);
    program = std::make_unique<Program>(desktop, browsers, core::PageTable(kRoot.toStdString()), Program::Options{});
  }

  FakeBrowser& MainBrowser() { return static_cast<FakeBrowser&>(program->Main().Controls().BrowserControl("WebBrowser1")); }

  QTemporaryDir appDir;
  RecordingDesktop desktop{appDir.path().toStdString()};
  FakeBrowserFactory browsers;
  std::unique_ptr<Program> program;
};

TEST_F(AccessibleSkinTest, TheMainWindowNamesEveryClickableControlAndEachPressDoesWhatAClickDoes) {
  program->Flow().OpenMain();
  QStringList expected = {QStringLiteral(u"link:返回大厅"), QStringLiteral(u"link:搜索电影"), QStringLiteral(u"link:我的收藏"),
                          QStringLiteral(u"关于程序"),      QStringLiteral(u"后退"),         QStringLiteral(u"刷新"),
                          QStringLiteral(u"前进"),          QStringLiteral(u"简洁模式"),     QStringLiteral(u"最小化到系统托盘"),
                          QStringLiteral(u"退出")};
  for (const auto& button : core::kCategoryButtons) expected << QStringLiteral("link:") + QString::fromUtf8(button.word.data(), static_cast<qsizetype>(button.word.size()));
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
  pressable = Pressable(program->Main());
  EXPECT_TRUE(pressable.contains(QStringLiteral(u"普通模式"))) << Names(pressable).join(' ').toStdString();
  EXPECT_FALSE(pressable.contains(QStringLiteral(u"简洁模式"))) << "a hidden control is not exposed";
  Press(pressable, QStringLiteral(u"普通模式"));
  EXPECT_TRUE(WaitUntil([&] { return !program->Main().IsCompact(); }));
}

TEST_F(AccessibleSkinTest, TheSmallWindowsNameTheirWordsAndPictures) {
  const struct {
    const char* window;
    void (*open)(Program&);
    QWidget& (*widget)(Program&);
    QStringList names;
    QString press;
    bool (*pressed)(Program&, RecordingDesktop&);
  } cases[] = {
      {"tray menu", [](Program& p) { p.Flow().TrayMenu(); }, [](Program& p) -> QWidget& { return p.TrayMenu(); },
       {QStringLiteral(u"link:主页"), QStringLiteral(u"还原"), QStringLiteral(u"关闭"), QStringLiteral(u"取消")}, QStringLiteral(u"取消"),
       [](Program& p, RecordingDesktop&) { return !p.TrayMenu().isVisible(); }},
      {"about", [](Program& p) { p.Flow().ShowAbout(); }, [](Program& p) -> QWidget& { return p.About(); },
       {QStringLiteral(u"确定"), QStringLiteral(u"link:") + kRoot}, QStringLiteral("link:") + kRoot,
       [](Program&, RecordingDesktop& d) { return d.calls.join(' ').contains(kRoot); }},
      {"tray tip", [](Program& p) { p.Flow().MinimizeToTray(); }, [](Program& p) -> QWidget& { return p.TrayTip(); },
       {QStringLiteral(u"知道了，以后不提示")}, QStringLiteral(u"知道了，以后不提示"), [](Program& p, RecordingDesktop&) { return !p.TrayTip().isVisible(); }},
  };
  program->Flow().OpenMain();
  for (const auto& c : cases) {
    c.open(*program);
    ASSERT_TRUE(c.widget(*program).isVisible()) << c.window;
    const auto pressable = Pressable(c.widget(*program));
    EXPECT_EQ(Names(pressable), Sorted(c.names)) << c.window;
    Press(pressable, c.press);
    EXPECT_TRUE(WaitUntil([&] { return c.pressed(*program, desktop); })) << c.window << ": " << c.press.toStdString();
  }
}

// The splash's action words come and go with what the check found.
TEST_F(AccessibleSkinTest, TheSplashExposesOnlyTheWordsItShows) {
  program->Start();
  FakeBrowser& version = static_cast<FakeBrowser&>(program->Splash().Controls().BrowserControl("WebBrowser1"));
  EXPECT_TRUE(Pressable(program->Splash()).empty()) << "nothing to press while connecting";
  version.Complete(std::nullopt);
  const auto pressable = Pressable(program->Splash());
  EXPECT_EQ(Names(pressable), Sorted({QStringLiteral(u"重试"), QStringLiteral(u"关闭")}));
  Press(pressable, QStringLiteral(u"重试"));
  EXPECT_TRUE(WaitUntil([&] { return version.calls.size() == 2; })) << version.calls.join(", ").toStdString();
}

}  // namespace
}  // namespace zolvue::windows
