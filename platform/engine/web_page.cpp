#include "platform/engine/web_page.h"

#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>

#include "platform/engine/profile.h"
#include "platform/engine/site_gate.h"
#include "platform/web_address.h"

namespace zolvue::platform {
namespace {

core::GuardClock::time_point Now() { return core::GuardClock::now(); }

}  // namespace

WebPage::WebPage(const Profile& profile, QObject* parent)
    : QWebEnginePage(profile.Engine(), parent),
      profile_(profile),
      input_(*this, [this](core::UserActivation::Input input) { UserInput(input); }),
      fullScreen_(*this, activation_),
      permissions_(*this),
      history_(*this),
      renderer_(*this),
      dialogs_(*this, [this] { return choice_.EndIfDialogsHoldItUp(); }),
      hangWatch_(*this, [this] { return dialogs_.InDialog(); }),
      choice_(*this, dialogs_, hangWatch_, renderer_) {
  connect(this, &QWebEnginePage::newWindowRequested, this, [this, &profile](QWebEngineNewWindowRequest& request) {
    // The click that opens a window is spent on it: the new window's page cannot use it to send
    // this one to another site through window.opener.
    activation_.TakeForLink(Now());
    profile.AskNewWindow(request, homeView_.data());
  });
  profile.TellPageMade(*this);

  // A dialog of a page that has gone (a renderer that died) waits for nothing; the user's choice
  // that had to end it is carried out now, in a new renderer.
  connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
    dialogs_.Dismiss();
    hangWatch_.RendererEnded();
    choice_.RendererEnded();
  });
  connect(&dialogs_, &DialogGate::Ended, this, [this] {
    hangWatch_.DialogEnded();
    choice_.RunPending();
    emit DialogEnded();
  });
  connect(&hangWatch_, &HangWatch::StoppedAnswering, this, [this] {
    emit StoppedAnswering();
    choice_.EndIfItHoldsUpTheUsersChoice();
  });
  connect(&hangWatch_, &HangWatch::AnsweringAgain, this, &WebPage::AnsweringAgain);
  connect(&dialogs_, &DialogGate::KeepsAskingUnseen, this, [this] { renderer_.End(); });
}

void WebPage::SetHomeView(QWebEngineView* view) {
  homeView_ = view;
  fullScreen_.SetHomeView(view);
  hangWatch_.Watch(view);
}

WebPage::~WebPage() = default;

// Asked before anything is loaded into the page or one of its frames, and before an address
// would go to the desktop. An empty page (about:blank) is made without asking; it starts nothing.
bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!MayNavigate(url, isMainFrame)) return false;
  if (!isMainFrame || !keepsToSite_) return true;
  return platform::KeepToSite(profile_, homeView_, url, type, [this] { return activation_.TakeForLink(Now()); });
}

void WebPage::UserInput(core::UserActivation::Input input) {
  activation_.UserInput(input, Now());
  dialogs_.UserActed();
  history_.UserActed();
  hangWatch_.UserActed();
}

void WebPage::UserNavigated(Navigation navigation, const QUrl& url) {
  dialogs_.UserActed();
  if (navigation != Navigation::Load) return;
  history_.UserActed();
  userLoad_ = url;
}

void WebPage::GoToEntry(int index) {
  UserNavigated(Navigation::Traverse);
  QWebEngineHistory* entries = history();
  if (index < 0 || index >= entries->count()) return;
  RunUserCommand(
      [this, index] {
        QWebEngineHistory* now = history();
        if (index < 0 || index >= now->count() || index == now->currentItemIndex()) return;
        history_.Traversing();
        now->goToItem(now->itemAt(index));
      },
      entries->itemAt(index).url());
}

bool WebPage::TakeDownloadPermission(const QUrl& url) {
  if (refusesDownloads_) return false;
  // An address the user chose that turns out to be a file is theirs to save.
  if (!url.isEmpty() && url == std::exchange(userLoad_, {})) return true;
  return activation_.TakeForDownload(Now());
}

// A choice of page is when a hung page matters: the watch looks, before and right behind it.
void WebPage::RunUserCommand(std::function<void()> command, const QUrl& target) {
  hangWatch_.UserActed();
  choice_.Run(std::move(command), target);
}

void WebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) { dialogs_.Alert(securityOrigin, msg); }

bool WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) { return dialogs_.Confirm(securityOrigin, msg); }

bool WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) {
  return dialogs_.Prompt(securityOrigin, msg, defaultValue, result);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line, const QString& source) {
  if (!drawn_.TakeReport(message)) QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

}  // namespace zolvue::platform
