/*
 * Drives WindowFlow with five recording windows in place of real ones and checks which calls it
 * makes and in what order. Windows of one test write to one journal; a test acts on the flow, then
 * compares the entries since the journal was last emptied. Attach comes before any other call on
 * the flow, with the windows in the order main, splash, about, tip, menu, which the journal names
 * Form1 to Form5. The tip flag is a real file in a temporary directory, so what one call writes
 * decides what a later MinimizeToTray shows.
 */
#include "core/window_flow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/tip_flag.h"
#include "temp_dir.h"

namespace zolvue::core {
namespace {

using testing_support::TempDir;

// Records every call in one shared journal, so tests can check the order across windows.
class RecordingWindow : public FlowWindow {
 public:
  // The journal is kept by reference and must outlive the window.
  RecordingWindow(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

  void Load() override {
    // Recorded before the hook runs, so whatever the hook triggers comes after the Load entry.
    journal_.push_back(name_ + ".Load");
    if (onLoad) onLoad();
  }
  void Show() override {
    // Recorded even when the window is already visible, which is how the tests see a window being
    // merely activated again.
    journal_.push_back(name_ + ".Show");
    visible_ = true;
  }
  void Hide() override {
    journal_.push_back(name_ + ".Hide");
    visible_ = false;
  }
  bool IsVisible() const override { return visible_; }

  // Optional hook that runs inside Load, letting a test look at the windows or call back into the
  // flow while loading is under way.
  std::function<void()> onLoad;

 private:
  std::string name_;
  std::vector<std::string>& journal_;
  bool visible_ = false;
};

class WindowFlowTest : public testing::Test {
 protected:
  // The quit callback only adds an entry, so a test can quit without ending the process.
  WindowFlowTest() : flow(dir.path(), [this] { journal.push_back("QuitNow"); }) { flow.Attach({&main, &splash, &about, &tip, &menu}); }

  // The journal since the last call.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }

  // The order of these members matters: they are built from top to bottom, the windows bind to the
  // journal, and the flow takes the directory's path and then pointers to the windows. Destruction
  // runs the other way, so the flow goes first.
  TempDir dir;
  std::vector<std::string> journal;
  RecordingWindow main{"Form1", journal}, splash{"Form2", journal}, about{"Form3", journal}, tip{"Form4", journal}, menu{"Form5", journal};
  WindowFlow flow;
};

using Journal = std::vector<std::string>;

TEST_F(WindowFlowTest, StartShowsTheSplashThenOpenMainSwapsInOrder) {
  flow.Start();
  EXPECT_EQ(Take(), (Journal{"Form2.Load", "Form2.Show"}));
  flow.OpenMain();
  // The main window is shown before the splash is hidden, so at no point in the swap are both out
  // of sight.
  EXPECT_EQ(Take(), (Journal{"Form1.Load", "Form1.Show", "Form2.Hide"}));
  EXPECT_TRUE(flow.IsLoaded(Form::Splash));
  EXPECT_FALSE(flow.IsVisible(Form::Splash));
  flow.OpenMain();
  EXPECT_EQ(Take(), (Journal{"Form1.Show"})) << "loads once; hiding a hidden window does nothing";
}

TEST_F(WindowFlowTest, MainWindowLoadRunsBeforeItIsShownAndWhileTheSplashIsUp) {
  flow.Start();
  bool splashVisibleDuringLoad = false;
  main.onLoad = [&] { splashVisibleDuringLoad = splash.IsVisible() && !main.IsVisible(); };
  flow.OpenMain();
  EXPECT_TRUE(splashVisibleDuringLoad);
}

TEST_F(WindowFlowTest, ShowDuringLoadDoesNotLoadAgain) {
  // OpenMain is called again from inside the Load it started. A flow that marked the window as
  // loaded only once Load returned would recurse here without end.
  main.onLoad = [&] { flow.OpenMain(); };
  flow.Start();
  Take();
  flow.OpenMain();
  const auto calls = Take();
  // Counts Loads instead of comparing the journal, which leaves open how often the window is
  // shown.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Form1.Load"), 1);
}

TEST_F(WindowFlowTest, MinimizeToTrayConsultsTheTipFlagEachTime) {
  flow.Start();
  flow.OpenMain();
  // Creates the flag as "off", so the first trip to the tray shows the tip.
  EnsureTipFile(dir.path());
  Take();

  flow.MinimizeToTray();
  EXPECT_EQ(Take(), (Journal{"Form1.Hide", "Form4.Load", "Form4.Show"}));
  flow.DismissTip();
  EXPECT_EQ(Take(), (Journal{"Form4.Hide"}));
  EXPECT_EQ(dir.Read("data.dat"), "on\r\n");

  flow.TrayRestore();
  flow.MinimizeToTray();
  // The flag is now "on", so Form4 stays away, and as the tip is already hidden the restore adds
  // no Form4.Hide.
  EXPECT_EQ(Take(), (Journal{"Form1.Show", "Form1.Hide"}));
}

TEST(WindowFlowRestore, TheMainWindowBackFromTheTrayPutsAnUndismissedTipAway) {
  const struct {
    const char* name;
    std::function<void(WindowFlow&)> restore;
    Journal expected;
  } ways[] = {
      {"the icon", [](WindowFlow& f) { f.TrayRestore(); }, {"Form1.Show", "Form4.Hide"}},
      {"the menu",
       [](WindowFlow& f) {
         f.TrayMenu();
         f.MenuRestore();
       },
       {"Form5.Load", "Form5.Show", "Form1.Show", "Form4.Hide", "Form5.Hide"}},
      {"another start", [](WindowFlow& f) { f.BringForward(); }, {"Form1.Show", "Form4.Hide"}},
  };
  for (const auto& way : ways) {
    TempDir caseDir;
    Journal calls;
    RecordingWindow w1{"Form1", calls}, w2{"Form2", calls}, w3{"Form3", calls}, w4{"Form4", calls}, w5{"Form5", calls};
    WindowFlow flow(caseDir.path(), [] {});
    flow.Attach({&w1, &w2, &w3, &w4, &w5});
    flow.Start();
    flow.OpenMain();
    // No flag file has been made here, and a missing one counts as not dismissed, so the tip comes
    // up.
    flow.MinimizeToTray();
    ASSERT_TRUE(w4.IsVisible()) << way.name;
    calls.clear();
    way.restore(flow);
    EXPECT_EQ(calls, way.expected) << way.name;
    EXPECT_FALSE(TipDismissed(ReadTipFlag(caseDir.path()))) << way.name << ": put away, not dismissed";
    calls.clear();
    flow.MinimizeToTray();
    // Form4 is shown without a second Load, because putting it away only hid it.
    EXPECT_EQ(calls, (Journal{"Form1.Hide", "Form4.Show"})) << way.name << ": the tip shows again";
  }
}

TEST_F(WindowFlowTest, TipShowsWhenTheFileIsUnusable) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> prepare;
  } cases[] = {
      {"missing", [](const TempDir&) {}},
      {"empty", [](const TempDir& d) { d.Write("data.dat", ""); }},
      {"line break only", [](const TempDir& d) { d.Write("data.dat", "\r\n"); }},
      {"fifo", [](const TempDir& d) { mkfifo((d.path() / "data.dat").c_str(), 0600); }},
      {"directory", [](const TempDir& d) { std::filesystem::create_directory(d.path() / "data.dat"); }},
      {"upper case", [](const TempDir& d) { d.Write("data.dat", "ON\r\n"); }},
  };
  for (const auto& c : cases) {
    // Each row has its own directory, windows and flow, so a window loaded or a flag written for
    // one row cannot affect the next.
    TempDir caseDir;
    c.prepare(caseDir);
    std::vector<std::string> calls;
    RecordingWindow w1{"Form1", calls}, w2{"Form2", calls}, w3{"Form3", calls}, w4{"Form4", calls}, w5{"Form5", calls};
    WindowFlow caseFlow(caseDir.path(), [] {});
    caseFlow.Attach({&w1, &w2, &w3, &w4, &w5});
    caseFlow.OpenMain();
    caseFlow.MinimizeToTray();
    EXPECT_TRUE(w4.IsVisible()) << c.name;
    EXPECT_FALSE(w1.IsVisible()) << c.name;
  }
}

TEST_F(WindowFlowTest, TrayEventsDecodeFromTheMouseMoveCoordinate) {
  flow.OpenMain();
  flow.MinimizeToTray();
  // Without this the first restore below would also record Form4.Hide.
  flow.DismissTip();
  Take();

  // The code is x divided by 15 and rounded: 7710 / 15 = 514 restores and 7755 / 15 = 517 opens
  // the menu. The rows share one flow and depend on their order, since only the first 517 loads
  // Form5.
  const struct {
    float x;
    Journal expected;
  } cases[] = {
      {513 * 15.0f, {}},          // left button pressed
      {515 * 15.0f, {}},          // left double-click
      {516 * 15.0f, {}},          // right button pressed
      {512 * 15.0f, {}},          // a plain mouse move
      {7732.5f, {}},              // 515.5 rounds to 516
      {7717.0f, {"Form1.Show"}},  // 514.47 rounds to 514
      {7717.5f, {"Form1.Show"}},  // 514.5 rounds to the even 514
      {517 * 15.0f, {"Form5.Load", "Form5.Show"}},
      {517 * 15.0f, {"Form5.Show"}},  // already up: neither reloaded nor moved
      {514 * 15.0f, {"Form1.Show"}},  // restoring a visible window only activates it
  };
  for (const auto& c : cases) {
    flow.MainFormMouseMove(c.x);
    EXPECT_EQ(Take(), c.expected) << "x = " << c.x;
  }
}

TEST(DecodeTrayCode, RoundsInSinglePrecisionHalvesToEven) {
  // Halves go to the even neighbour: 7.5 / 15 = 0.5 gives 0, while 22.5 / 15 = 1.5 gives 2. So
  // 514.5 still restores, but 517.5 becomes 518 and misses the menu.
  const struct {
    float x;
    int code;
  } cases[] = {{7717.0f, 514}, {7717.5f, 514}, {7732.5f, 516}, {7762.5f, 518}, {0.0f, 0}, {7.5f, 0}, {22.5f, 2}, {-7.5f, 0}};
  for (const auto& c : cases) EXPECT_EQ(TrayCodeFromTwips(c.x), c.code) << c.x;
  EXPECT_EQ(DecodeTrayCode(7717.5f), TrayAction::Restore);
  EXPECT_EQ(DecodeTrayCode(517 * 15.0f), TrayAction::Menu);
  EXPECT_EQ(DecodeTrayCode(7732.5f), std::nullopt);
}

TEST_F(WindowFlowTest, MenuAboutAndQuitTransitions) {
  flow.OpenMain();
  Take();
  flow.ShowAbout();
  flow.ShowAbout();
  EXPECT_EQ(Take(), (Journal{"Form3.Load", "Form3.Show", "Form3.Show"}));

  // Hidden directly, behind the flow's back, so the Form1.Show below must come from CloseAbout
  // itself.
  main.Hide();
  Take();
  flow.CloseAbout();
  EXPECT_EQ(Take(), (Journal{"Form3.Hide", "Form1.Show"})) << "the main window comes back even if it was hidden";

  flow.TrayMenu();
  flow.MenuCancel();
  EXPECT_EQ(Take(), (Journal{"Form5.Load", "Form5.Show", "Form5.Hide"}));
  flow.TrayMenu();
  flow.MenuRestore();
  // The tip was never shown in this test, so unlike a restore with the tip up there is no
  // Form4.Hide.
  EXPECT_EQ(Take(), (Journal{"Form5.Show", "Form1.Show", "Form5.Hide"}));

  flow.QuitNow();
  EXPECT_EQ(Take(), (Journal{"QuitNow"})) << "no window is hidden or unloaded on the way out";
}

TEST(WindowFlowBringForward, ShowsWhatIsOpenAndBringsTheMainWindowBackFromTheTray) {
  const struct {
    const char* name;
    std::function<void(WindowFlow&)> before;
    // The main window comes first and an open menu or About after it, so those end up in front. A
    // tip is hidden instead, and before the main window has been opened only the splash is shown.
    Journal expected;
  } cases[] = {
      {"not started", [](WindowFlow&) {}, {}},
      {"the splash checking", [](WindowFlow& f) { f.Start(); }, {"Form2.Show"}},
      {"the main window up",
       [](WindowFlow& f) {
         f.Start();
         f.OpenMain();
       },
       {"Form1.Show"}},
      {"in the tray",
       [](WindowFlow& f) {
         f.Start();
         f.OpenMain();
         f.MinimizeToTray();
         f.DismissTip();
       },
       {"Form1.Show"}},
      {"in the tray with the tip up",
       [](WindowFlow& f) {
         f.Start();
         f.OpenMain();
         f.MinimizeToTray();
       },
       {"Form1.Show", "Form4.Hide"}},
      {"the tray menu up",
       [](WindowFlow& f) {
         f.Start();
         f.OpenMain();
         f.MinimizeToTray();
         f.DismissTip();
         f.TrayMenu();
       },
       {"Form1.Show", "Form5.Show"}},
      {"About open",
       [](WindowFlow& f) {
         f.Start();
         f.OpenMain();
         f.ShowAbout();
       },
       {"Form1.Show", "Form3.Show"}},
  };
  for (const auto& c : cases) {
    TempDir caseDir;
    Journal calls;
    RecordingWindow w1{"Form1", calls}, w2{"Form2", calls}, w3{"Form3", calls}, w4{"Form4", calls}, w5{"Form5", calls};
    WindowFlow flow(caseDir.path(), [] {});
    flow.Attach({&w1, &w2, &w3, &w4, &w5});
    c.before(flow);
    // Drops the entries made while setting up, leaving only those of BringForward.
    calls.clear();
    flow.BringForward();
    EXPECT_EQ(calls, c.expected) << c.name;
  }
}

TEST_F(WindowFlowTest, BringingForwardWhileTheMainWindowLoadsShowsOnlyTheSplash) {
  flow.Start();
  Journal duringLoad;
  main.onLoad = [&] {
    // Discards the Form1.Load entry, so duringLoad holds only what BringForward did and the last
    // check starts at Form1.Show.
    Take();
    flow.BringForward();
    duringLoad = Take();
  };
  flow.OpenMain();
  EXPECT_EQ(duringLoad, (Journal{"Form2.Show"})) << "the main window waits for its own Load to end";
  EXPECT_EQ(Take(), (Journal{"Form1.Show", "Form2.Hide"}));
}

}  // namespace
}  // namespace zolvue::core
