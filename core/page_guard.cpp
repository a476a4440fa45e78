/*
 * Limits what a page can do without the user: repeated dialogs, actions that need a fresh input,
 * and history entries that would hold up Back. The three classes share no state, and the caller
 * supplies the times and history positions they judge by.
 */
#include "core/page_guard.h"

#include <algorithm>
#include <utility>

namespace zolvue::core {

DialogBudget::Verdict DialogBudget::Ask(GuardClock::time_point now) {
  if (muted_) return Verdict::Answer;
  while (!shown_.empty() && now - shown_.front() >= kWindow) shown_.pop_front();
  // The dialog that brings the window's count to `kShown` is still shown, but as the last; later
  // ones are answered unseen until the user acts.
  shown_.push_back(now);
  if (shown_.size() < kShown) return Verdict::Show;
  muted_ = true;
  return Verdict::ShowAsLast;
}

void DialogBudget::UserActed() {
  muted_ = false;
  shown_.clear();
}

bool UserActivation::Grant::Take(GuardClock::time_point now) {
  const bool fresh = at && now >= *at && now - *at <= kFresh;
  // Cleared even when stale, so one input pays for at most one action of each kind.
  at.reset();
  return fresh;
}

void UserActivation::UserInput(Input input, GuardClock::time_point now) {
  download_.at = now;
  link_.at = now;
  // Comes before the check below, so the click that lifts the block also grants full screen.
  if (input == Input::Click) needsClickForFullScreen_ = false;
  if (!needsClickForFullScreen_) fullScreen_.at = now;
}

bool UserActivation::TakeForFullScreen(GuardClock::time_point now) { return fullScreen_.Take(now); }

bool UserActivation::TakeForDownload(GuardClock::time_point now) { return download_.Take(now); }

bool UserActivation::TakeForLink(GuardClock::time_point now) { return link_.Take(now); }

void UserActivation::LeftFullScreen() {
  fullScreen_.at.reset();
  needsClickForFullScreen_ = true;
}

bool HistoryMarks::Observe(int current, int count, bool userAction) {
  if (count <= 0 || current < 0 || current >= count) return false;
  const int before = current_;
  const int entriesBefore = static_cast<int>(skip_.size());
  if (current == before && count == entriesBefore) return false;
  // Spent only once something has changed; an unchanged report above leaves it set.
  const bool traversal = std::exchange(traversing_, false);
  current_ = current;
  // A new entry takes the place after the one the page stood on and drops every entry after it.
  const bool added = !traversal && before >= 0 && current == before + 1 && current == count - 1 && (count > entriesBefore || before < entriesBefore - 1);
  // Shrinking drops the marks of vanished entries. Going from index 2 of 5 entries to index 3 of 4
  // still counts as an addition.
  skip_.resize(static_cast<std::size_t>(count), false);
  if (!added) return false;
  // The user acting on the entry they left shows it was a page they used, whoever made it.
  skip_[static_cast<std::size_t>(current)] = !userAction;
  skip_[static_cast<std::size_t>(before)] = !userAction;
  return true;
}

int HistoryMarks::BackTarget(int current) const {
  if (current <= 0) return -1;
  // The clamp keeps the index inside `skip_` when `current` lies beyond the entries observed. If
  // all earlier ones are marked, the first is the target.
  for (int i = std::min(current, static_cast<int>(skip_.size())) - 1; i >= 0; --i)
    if (!skip_[static_cast<std::size_t>(i)]) return i;
  return 0;
}

}  // namespace zolvue::core
