#pragma once

#include <QList>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

#include "core/page_guard.h"
#include "platform/page_dialog.h"


namespace zolvue::platform {

class FullScreenWindow;
class WebEngine;

// A page with the policies every Zolvue browser shares: new windows open as our own pop-ups,
// HTML5 full screen fills the screen, the page goes only to web addresses, and whatever a page
// may ask of the user's machine (camera, microphone, location, notifications, files, storage,
// protocol handlers, credentials) is denied. What a page may do only at the user's word (full
// screen, a download, a history entry back stops at) it may do only after a click or key press
// of the user's own in it; its dialogs are the program's own and hold only this page.
class WebPage : public QWebEnginePage {
  Q_OBJECT

 public:
  WebPage(WebEngine& engine, QObject* parent);
  ~WebPage() override;

  // The view the page returns to when full screen ends.
  void SetHomeView(QWebEngineView* view) { homeView_ = view; }
  bool IsFullScreen() const { return fullScreen_ != nullptr; }

  // The user clicked or pressed a key in the page (never an event the engine made up).
  void UserInput(core::UserActivation::Input input);
  // The program loads a page, reloads it or steps through the history at the user's word.
  enum class Navigation { Load, Reload, Traverse };
  void UserNavigated(Navigation navigation);
  // One file the page offers may be saved for each user input or navigation, soon after it.
  bool TakeDownloadPermission();

  // The history entry back goes to, passing over those the page made by itself; -1: none.
  int BackTarget() const;
  // Steps to the history entry at `index`, at the user's word.
  void GoToEntry(int index);

  // While one of the page's dialogs is up, the page can do nothing: a user's command for it
  // waits until the dialog has gone, which this makes it do at once.
  bool InDialog() const { return dialogDepth_ > 0; }
  void DismissDialog();
  // Runs `command` now, or once the dialog has gone.
  void AfterDialog(std::function<void()> command);

 signals:
  void DialogEnded();

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) override;

 private:
  void HandleFullScreen(QWebEngineFullScreenRequest request);
  void ObserveHistory();
  PageDialog::Answer RunDialog(PageDialog::Question question);

  QPointer<QWebEngineView> homeView_;
  FullScreenWindow* fullScreen_ = nullptr;
  core::UserActivation activation_;
  core::DialogBudget dialogBudget_;
  core::HistoryMarks history_;
  bool userActedSinceEntry_ = true;  // the first page is the one the program opened
  QPointer<PageDialog> dialog_;
  int dialogDepth_ = 0;
  QList<std::function<void()>> afterDialog_;
};

}  // namespace zolvue::platform
