#include "platform/engine/user_choice.h"

#include <QWebEnginePage>

#include "platform/engine/dialog_gate.h"
#include "platform/engine/hang_watch.h"
#include "platform/engine/renderer_process.h"

namespace zolvue::platform {

UserChoice::UserChoice(QWebEnginePage& page, DialogGate& dialogs, HangWatch& watch, RendererProcess& renderer)
    : page_(page), dialogs_(dialogs), watch_(watch), renderer_(renderer) {
  // The user's choice is done once a page has loaded after it; not the load the ended renderer
  // cut short, which finishes (failed) before the choice is carried out again.
  connect(&page, &QWebEnginePage::loadFinished, this, [this] {
    if (!rendererEnded_ && !due_) command_ = nullptr;
  });
}

void UserChoice::Run(std::function<void()> command, const QUrl& target) {
  command_ = std::move(command);
  target_ = target;
  due_ = true;
  endedForCommand_ = false;
  if (dialogs_.InDialog()) return dialogs_.Dismiss();  // carried out once the dialog has returned
  if (watch_.NotAnswering()) return EndRenderer();     // carried out once the renderer has gone
  RunPending();
}

void UserChoice::RunPending() {
  if (rendererEnded_ || !std::exchange(due_, false) || !command_) return;
  auto command = command_;
  command();
  // A probe the renderer answers only once it is past the page the user left (a script that
  // never ends, a leave handler that never returns) counts as sent before the choice.
  watch_.ProbeBehindCommand();
  commandAt_ = core::GuardClock::now();
}

// The user has chosen another page and this one holds it up with more questions: it is ended.
bool UserChoice::EndIfDialogsHoldItUp() {
  if (!command_ || due_ || endedForCommand_ || (!target_.isEmpty() && page_.url() == target_)) return false;
  endedForCommand_ = true;
  EndRenderer();
  return true;
}

// The page stopped answering after the user's choice was carried out, but before a page loaded:
// when it was the page the user left that held it up (its renderer still runs the old page's
// script, or its leave handler, and the new page cannot take its place), the renderer is ended
// and the choice carried out again, once. A page the choice itself loaded that hangs is left to
// the user's next choice. A reload leads to the same address: the probe that went right behind
// it tells the two apart, as the old page answers it before the new one is even loaded.
void UserChoice::EndIfItHoldsUpTheUsersChoice() {
  if (!command_ || due_ || endedForCommand_) return;
  const bool heldBefore = target_.isEmpty() ? watch_.UnansweredSince() <= commandAt_ : page_.url() != target_;
  if (!heldBefore) return;
  endedForCommand_ = true;
  EndRenderer();
}

void UserChoice::RendererEnded() {
  endedForUser_ = std::exchange(rendererEnded_, false) && due_;
  QMetaObject::invokeMethod(
      this, [this] { RunPending(); }, Qt::QueuedConnection);
}

// Ends the process that draws the page, which a page in a script that never ends, or that keeps
// raising dialogs as it is left, holds; the engine starts a new one for the next page.
void UserChoice::EndRenderer() {
  if (rendererEnded_) return;
  if (!renderer_.End()) return RunPending();
  rendererEnded_ = true;
  due_ = command_ != nullptr;
}

}  // namespace zolvue::platform
