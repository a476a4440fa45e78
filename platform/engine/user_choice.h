#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <utility>

#include "core/page_guard.h"

class QWebEnginePage;

namespace zolvue::platform {

class DialogGate;
class HangWatch;
class RendererProcess;

// The user's last choice of what a page shows next (a load, a reload, a step through the
// history), until a page has loaded after it: carried out at once, or, while the page is held by
// its dialog, by a script that no longer answers or by more dialogs as it is left, once its
// renderer has been ended.
class UserChoice : public QObject {
 public:
  UserChoice(QWebEnginePage& page, DialogGate& dialogs, HangWatch& watch, RendererProcess& renderer);

  // `target`: where it leads, when known, so that the new page's own dialogs are told apart.
  void Run(std::function<void()> command, const QUrl& target);
  // Carries out the choice still due, unless the renderer that held it is still being ended.
  void RunPending();

  // Asked before one of the page's dialogs shows: true when the page holds up the user's choice
  // with more questions as it is left, and its renderer is being ended instead.
  bool EndIfDialogsHoldItUp();
  // The page has just stopped answering.
  void EndIfItHoldsUpTheUsersChoice();
  // The page's renderer has gone; the choice it held up is carried out now, in a new one.
  void RendererEnded();

  // Whether the renderer that just ended was ended here to carry out the user's choice, which
  // then loads at once: nothing need bring the old page back. Reading it clears it.
  bool TakeEndedForUser() { return std::exchange(endedForUser_, false); }

 private:
  void EndRenderer();

  QWebEnginePage& page_;
  DialogGate& dialogs_;
  HangWatch& watch_;
  RendererProcess& renderer_;
  std::function<void()> command_;
  QUrl target_;
  bool due_ = false;              // not yet carried out
  bool endedForCommand_ = false;  // the renderer was ended once to carry it out
  bool rendererEnded_ = false;
  bool endedForUser_ = false;
  // When the user's command was last carried out, to tell a page that hung before it from one
  // the command itself loaded.
  core::GuardClock::time_point commandAt_;
};

}  // namespace zolvue::platform
