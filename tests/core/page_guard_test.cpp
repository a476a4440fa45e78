#include "core/page_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvue::core {
namespace {

using namespace std::chrono_literals;
using Verdict = DialogBudget::Verdict;

const GuardClock::time_point kStart{};

TEST(DialogBudget, ShowsThreeInTenSecondsThenAnswersUntilTheUserActs) {
  enum Step { Dialog, UserActs };
  const struct {
    const char* name;
    std::vector<std::pair<std::chrono::milliseconds, Step>> steps;  // when, what
    std::vector<Verdict> verdicts;                                  // one per dialog
  } cases[] = {
      {"a flood",
       {{0ms, Dialog}, {1ms, Dialog}, {2ms, Dialog}, {3ms, Dialog}, {20s, Dialog}},
       {Verdict::Show, Verdict::Show, Verdict::ShowAsLast, Verdict::Answer, Verdict::Answer}},
      {"spread out over more than ten seconds",
       {{0s, Dialog}, {6s, Dialog}, {11s, Dialog}, {17s, Dialog}, {22s, Dialog}},
       {Verdict::Show, Verdict::Show, Verdict::Show, Verdict::Show, Verdict::Show}},
      {"the third within ten seconds of the first",
       {{0s, Dialog}, {5s, Dialog}, {9999ms, Dialog}, {10s, Dialog}},
       {Verdict::Show, Verdict::Show, Verdict::ShowAsLast, Verdict::Answer}},
      {"a click lets three more show",
       {{0s, Dialog}, {0s, Dialog}, {0s, Dialog}, {0s, Dialog}, {1s, UserActs}, {1s, Dialog}, {1s, Dialog}, {1s, Dialog}, {1s, Dialog}},
       {Verdict::Show, Verdict::Show, Verdict::ShowAsLast, Verdict::Answer, Verdict::Show, Verdict::Show, Verdict::ShowAsLast, Verdict::Answer}},
  };
  for (const auto& c : cases) {
    DialogBudget budget;
    std::vector<Verdict> verdicts;
    for (const auto& [at, step] : c.steps) {
      if (step == UserActs)
        budget.UserActed();
      else
        verdicts.push_back(budget.Ask(kStart + at));
    }
    EXPECT_EQ(verdicts, c.verdicts) << c.name;
  }
}

TEST(UserActivation, EachFreshInputAllowsOneFullScreenOneDownloadAndOneLink) {
  using Input = UserActivation::Input;
  enum Step { Click, Key, Left, FullScreen, Download, Link };
  const struct {
    const char* name;
    std::vector<std::pair<std::chrono::milliseconds, Step>> steps;
    std::vector<bool> answers;  // one per FullScreen, Download or Link
  } cases[] = {
      {"nothing the user did allows nothing", {{0s, FullScreen}, {0s, Download}}, {false, false}},
      {"a click allows one of each", {{0s, Click}, {1s, FullScreen}, {1s, FullScreen}, {2s, Download}, {2s, Download}}, {true, false, true, false}},
      {"a key press allows one of each", {{0s, Key}, {1s, FullScreen}, {1s, Download}}, {true, true}},
      {"an old click allows nothing", {{0s, Click}, {5001ms, FullScreen}, {5001ms, Download}}, {false, false}},
      {"after leaving full screen a key press is not enough",
       {{0s, Click}, {0s, FullScreen}, {1s, Left}, {2s, Key}, {2s, FullScreen}, {2s, Download}},
       {true, false, true}},
      {"after leaving full screen a click is",
       {{0s, Click}, {0s, FullScreen}, {1s, Left}, {2s, Key}, {3s, Click}, {3s, FullScreen}, {4s, Left}, {5s, Key}, {5s, FullScreen}},
       {true, true, false}},
      {"a click before leaving does not count after", {{0s, Click}, {0s, FullScreen}, {1s, Click}, {1s, Left}, {1s, FullScreen}}, {true, false}},
      {"nothing the user did allows no link", {{0s, Link}}, {false}},
      {"a click allows one link", {{0s, Click}, {1s, Link}, {1s, Link}, {2s, Download}}, {true, false, true}},
      {"a key press allows one link", {{0s, Key}, {1s, Download}, {1s, Link}}, {true, true}},
      {"an old click allows no link", {{0s, Click}, {5001ms, Link}}, {false}},
  };
  for (const auto& c : cases) {
    UserActivation activation;
    std::vector<bool> answers;
    for (const auto& [at, step] : c.steps) {
      const auto now = kStart + 1h + at;
      switch (step) {
        case Click:
          activation.UserInput(Input::Click, now);
          break;
        case Key:
          activation.UserInput(Input::Key, now);
          break;
        case Left:
          activation.LeftFullScreen();
          break;
        case FullScreen:
          answers.push_back(activation.TakeForFullScreen(now));
          break;
        case Download:
          answers.push_back(activation.TakeForDownload(now));
          break;
        case Link:
          answers.push_back(activation.TakeForLink(now));
          break;
      }
    }
    EXPECT_EQ(answers, c.answers) << c.name;
  }
}

TEST(HistoryMarks, BackPassesOverEntriesAPageMadeByItselfAndTheirMakers) {
  struct Change {
    int current;
    int count;
    bool userAction;
    bool traversal = false;
  };
  const struct {
    const char* name;
    std::vector<Change> changes;
    int backTarget;  // from the last change's entry
  } cases[] = {
      {"ordinary clicks", {{0, 1, true}, {1, 2, true}, {2, 3, true}}, 1},
      {"the first page", {{0, 1, true}}, -1},
      {"a page that pushes an entry by itself", {{0, 1, true}, {1, 2, true}, {2, 3, false}}, 0},
      {"a page that pushes many", {{0, 1, true}, {1, 2, true}, {2, 3, false}, {3, 4, false}, {4, 5, false}}, 0},
      // Back went to the lobby; the listing's page pushes again on the way: the lobby stays reachable.
      {"pushing again after back", {{0, 1, true}, {1, 2, true}, {2, 3, false}, {0, 3, false, true}, {1, 3, true, true}, {2, 3, false}}, 0},
      {"a page moving on by script, then a click", {{0, 1, true}, {1, 2, true}, {2, 3, false}, {3, 4, true}}, 2},
      {"a first page that pushes still has the first entry behind it", {{0, 1, true}, {1, 2, false}, {2, 3, false}}, 0},
      {"a step back is no new entry", {{0, 1, true}, {1, 2, true}, {2, 3, true}, {1, 3, false, true}}, 0},
      {"a new entry after back drops those ahead", {{0, 1, true}, {1, 2, false}, {0, 2, false, true}, {1, 2, true}}, 0},
      {"a click after back to a pushed entry makes it count again",
       {{0, 1, true}, {1, 2, true}, {2, 3, false}, {0, 3, true, true}, {1, 2, true}, {2, 3, true}},
       1},
  };
  for (const auto& c : cases) {
    HistoryMarks marks;
    for (const auto& change : c.changes) {
      if (change.traversal) marks.Traversing();
      marks.Observe(change.current, change.count, change.userAction);
    }
    EXPECT_EQ(marks.BackTarget(c.changes.back().current), c.backTarget) << c.name;
  }
}

}  // namespace
}  // namespace zolvue::core
