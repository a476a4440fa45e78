#pragma once

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

#include "core/page_guard.h"
#include "platform/engine/dialog_gate.h"
#include "platform/engine/drawn_watch.h"
#include "platform/engine/full_screen_gate.h"
#include "platform/engine/hang_watch.h"
#include "platform/engine/history_marks.h"
#include "platform/engine/page_permissions.h"
#include "platform/engine/renderer_process.h"
#include "platform/engine/user_choice.h"
#include "platform/engine/user_input_watch.h"

namespace zolvue::platform {

class Profile;

// A page with the policies every Zolvue browser shares: new windows open as our own pop-ups,
// HTML5 full screen fills the screen, the page goes only to web addresses (in a window of the
// program's skin, only to the service's site), and whatever a page may ask of the user's machine
// (camera, microphone, location, notifications, files, storage, protocol handlers, credentials)
// is denied. What a page may do only at the user's word (full
// screen, a download, a history entry back stops at) it may do only after a click or key press
// of the user's own in it; its dialogs are the program's own and hold only this page.
//
// Each of these is a part of its own, which the page owns and puts together.
class WebPage : public QWebEnginePage {
  Q_OBJECT

 public:
  WebPage(const Profile& profile, QObject* parent);
  ~WebPage() override;

  // The view the page returns to when full screen ends. A page in a view is watched for a
  // script that keeps it from answering, while it is shown.
  void SetHomeView(QWebEngineView* view);
  bool IsFullScreen() const { return fullScreen_.IsFullScreen(); }

  // The user clicked or pressed a key in the page (never an event the engine made up).
  void UserInput(core::UserActivation::Input input);
  // The program loads a page (`url`), reloads it or steps through the history at the user's word.
  enum class Navigation { Load, Reload, Traverse };
  void UserNavigated(Navigation navigation, const QUrl& url = {});
  // The page offers the file at `url`: it may be saved once for each input of the user's soon
  // before, or when it is the very address the user chose.
  bool TakeDownloadPermission(const QUrl& url);
  // Nothing the page offers is saved: for a page no one sees, which cannot have been asked.
  void RefuseDownloads() { refusesDownloads_ = true; }
  // The page shows only the service's site (see KeepToSite): for the windows of the program's skin.
  void KeepToSite() { keepsToSite_ = true; }

  // The history entry back goes to, passing over those the page made by itself; -1: none.
  int BackTarget() const { return history_.BackTarget(); }
  // Steps to the history entry at `index`, at the user's word.
  void GoToEntry(int index);

  // While one of the page's dialogs is up, the page can do nothing: a user's command for it
  // waits until the dialog has gone, which this makes it do at once.
  bool InDialog() const { return dialogs_.InDialog(); }
  void DismissDialog() { dialogs_.Dismiss(); }

  // Carries out the user's choice of what the page shows next (a load, a reload, a step through
  // the history): at once, or, while the page is held by its dialog, by a script that no longer
  // answers or by more dialogs as it is left, once its renderer has been ended.
  // `target`: where it leads, when known, so that the new page's own dialogs are told apart.
  void RunUserCommand(std::function<void()> command, const QUrl& target = {});

  // Calls `then` once the page has drawn a frame of what it shows now (see DrawnWatch).
  void WhenDrawn(std::function<void()> then) { drawn_.WhenDrawn(std::move(then)); }

  // A script has kept the page from answering for a while.
  bool NotAnswering() const { return hangWatch_.NotAnswering(); }
  // Whether the renderer that just ended was ended here to carry out the user's choice, which
  // then loads at once: nothing need bring the old page back. Reading it clears it.
  bool TakeEndedForUser() { return choice_.TakeEndedForUser(); }
  static constexpr int kAnswerWithinMs = HangWatch::kAnswerWithinMs;
  // For tests: how many probes the hang watch has sent, and whether it sends more without the user.
  int ProbesSent() const { return hangWatch_.ProbesSent(); }
  bool Probing() const { return hangWatch_.Probing(); }

 signals:
  void DialogEnded();
  // The page has stopped answering; it may come back by itself.
  void StoppedAnswering();
  // A page that had stopped answering answers again, or its renderer has gone.
  void AnsweringAgain();

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line, const QString& source) override;

 private:
  const Profile& profile_;
  bool keepsToSite_ = false;
  QPointer<QWebEngineView> homeView_;
  core::UserActivation activation_;
  bool refusesDownloads_ = false;
  QUrl userLoad_;  // the first page is the one the program opened

  // The parts, in the order they are made.
  UserInputWatch input_;
  FullScreenGate fullScreen_;
  PagePermissions permissions_;
  PageHistoryMarks history_;
  RendererProcess renderer_;
  DialogGate dialogs_;
  HangWatch hangWatch_;
  UserChoice choice_;
  DrawnWatch drawn_{*this};
};

}  // namespace zolvue::platform
