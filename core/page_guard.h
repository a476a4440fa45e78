#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace zolvue::core {

using GuardClock = std::chrono::steady_clock;

// How many of a page's own dialogs reach the user. A page may show three in ten seconds; the
// third says that it is the last, and from then on every dialog the page raises is answered at
// once, unseen, until the user clicks in the page or goes to another page.
class DialogBudget {
 public:
  enum class Verdict {
    Show,
    ShowAsLast,  // show it, with a line saying the page's next dialogs will not be shown
    Answer,      // answer it at once without showing it
  };

  static constexpr std::size_t kShown = 3;
  static constexpr std::chrono::seconds kWindow{10};

  // The page raises a dialog at `now`.
  Verdict Ask(GuardClock::time_point now);
  // The user clicked in the page, or chose to go elsewhere: dialogs may show again.
  void UserActed();

 private:
  std::deque<GuardClock::time_point> shown_;
  bool muted_ = false;
};

// What a page may do only because the user just did something in it: go full screen, save a
// file, hand a page of another site to the user's browser. Each click or key press the user makes
// in the page allows one of each within a few seconds, as in a browser. Events the engine makes
// up never come here, so they allow nothing. Once the user has left full screen, only a click
// allows it again, so that a page answering every key press cannot pull the user straight back.
class UserActivation {
 public:
  static constexpr std::chrono::seconds kFresh{5};

  enum class Input { Click, Key };
  void UserInput(Input input, GuardClock::time_point now);

  // Each true answer uses up the input that allowed it.
  bool TakeForFullScreen(GuardClock::time_point now);
  bool TakeForDownload(GuardClock::time_point now);
  // For a page of another site, which opens in the user's browser.
  bool TakeForLink(GuardClock::time_point now);

  void LeftFullScreen();

 private:
  struct Grant {
    std::optional<GuardClock::time_point> at;
    bool Take(GuardClock::time_point now);
  };
  Grant fullScreen_;
  Grant download_;
  Grant link_;
  bool needsClickForFullScreen_ = false;
};

// Which history entries back passes over. An entry made without the user's action (a page that
// pushes history entries or moves itself on by script) is passed over, and so is the entry that
// made it: a page that adds an entry whenever the user goes back then holds no one. An entry the
// user left by their own action (a click on a link in it) counts again. When nothing else is
// left, back goes to the first entry.
class HistoryMarks {
 public:
  // The history now has `count` entries and the page stands at `current`.
  // `userAction`: the user did something since the last new entry.
  // Returns true when this was a new entry (not a step through the history). Telling it the same
  // again changes nothing.
  bool Observe(int current, int count, bool userAction);
  // A step back or forward the program or the page itself took: the next change is no new entry.
  void Traversing() { traversing_ = true; }

  // Where back goes from `current`; -1 when there is nowhere to go.
  int BackTarget(int current) const;

 private:
  std::vector<bool> skip_;
  int current_ = -1;
  bool traversing_ = false;
};

}  // namespace zolvue::core
