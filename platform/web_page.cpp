#include "platform/web_page.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

#include "platform/full_screen_window.h"
#include "platform/page_dialog.h"
#include "platform/web_address.h"
#include "platform/web_engine.h"

namespace zolvue::platform {
namespace {

using Input = core::UserActivation::Input;

core::GuardClock::time_point Now() { return core::GuardClock::now(); }

// The engine asks a leave-page question through javaScriptConfirm, with this text of its own.
QString LeaveQuestion() {
  return QCoreApplication::translate("QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

bool IsModifier(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
         key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_unknown;
}

// Tells a page about every press of a mouse button or key the user makes in its view. Only input
// that comes through the application reaches here; the events the engine makes up inside the
// page (a Tab as full screen starts and ends) never do.
class UserInputWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    Input input;
    if (event->type() == QEvent::MouseButtonPress) {
      const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
      if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) return false;
      input = Input::Click;
    } else if (event->type() == QEvent::KeyPress) {
      if (IsModifier(static_cast<QKeyEvent*>(event)->key())) return false;
      input = Input::Key;
    } else {
      return false;
    }
    if (!watched->isWidgetType()) return false;
    for (QObject* object = watched; object; object = object->parent()) {
      if (auto* view = qobject_cast<QWebEngineView*>(object)) {
        if (auto* page = qobject_cast<WebPage*>(view->page())) page->UserInput(input);
        break;
      }
    }
    return false;
  }
};

void WatchUserInput() {
  static QPointer<UserInputWatch> watch;
  if (watch || !qApp) return;
  watch = new UserInputWatch(qApp);
  qApp->installEventFilter(watch);
}

}  // namespace

WebPage::WebPage(WebEngine& engine, QObject* parent) : QWebEnginePage(engine.Profile(), parent) {
  WatchUserInput();
  settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);

  connect(this, &QWebEnginePage::newWindowRequested, this,
          [this, &engine](QWebEngineNewWindowRequest& request) { engine.OpenPopup(request, homeView_.data()); });
  connect(this, &QWebEnginePage::fullScreenRequested, this, &WebPage::HandleFullScreen);
  engine.Media().Watch(*this);

  // A video site needs none of what a page may ask of the user's machine, so every such request
  // is refused without asking the user.
  connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
    setFeaturePermission(origin, feature, PermissionDeniedByUser);
  });
  connect(this, &QWebEnginePage::fileSystemAccessRequested, this, [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
          [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
  connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
  // No password box: a page could raise one for any server to fish for the user's passwords.
  connect(this, &QWebEnginePage::authenticationRequired, this, [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });

  // Every change of address may be a new history entry; whether the user asked for it decides
  // whether back stops there.
  connect(this, &QWebEnginePage::urlChanged, this, &WebPage::ObserveHistory);
  connect(this, &QWebEnginePage::loadFinished, this, &WebPage::ObserveHistory);
  // A dialog of a page that has gone (a renderer that died) waits for nothing.
  connect(this, &QWebEnginePage::renderProcessTerminated, this, &WebPage::DismissDialog);
}

WebPage::~WebPage() { delete fullScreen_; }

// Asked before anything is loaded into the page or one of its frames, and before an address
// would go to the desktop. An empty page (about:blank) is made without asking; it starts nothing.
bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) { return MayNavigate(url, isMainFrame); }

void WebPage::UserInput(Input input) {
  activation_.UserInput(input, Now());
  dialogBudget_.UserActed();
  userActedSinceEntry_ = true;
}

void WebPage::UserNavigated(Navigation navigation) {
  dialogBudget_.UserActed();
  if (navigation == Navigation::Traverse) return;
  // What the page the user chose offers at once is theirs to save.
  activation_.UserNavigated(Now());
  if (navigation == Navigation::Load) userActedSinceEntry_ = true;
}

void WebPage::GoToEntry(int index) {
  UserNavigated(Navigation::Traverse);
  AfterDialog([this, index] {
    QWebEngineHistory* entries = history();
    if (index < 0 || index >= entries->count() || index == entries->currentItemIndex()) return;
    history_.Traversing();
    entries->goToItem(entries->itemAt(index));
  });
}

bool WebPage::TakeDownloadPermission() { return activation_.TakeForDownload(Now()); }

int WebPage::BackTarget() const { return history_.BackTarget(history()->currentItemIndex()); }

void WebPage::ObserveHistory() {
  const QWebEngineHistory* entries = history();
  if (history_.Observe(entries->currentItemIndex(), entries->count(), userActedSinceEntry_)) userActedSinceEntry_ = false;
}

void WebPage::HandleFullScreen(QWebEngineFullScreenRequest request) {
  if (request.toggleOn()) {
    // Only the user's own click or key press in the page lets it fill the screen; a page that
    // keeps asking is refused without a word.
    if (fullScreen_ || !homeView_ || !activation_.TakeForFullScreen(Now())) return request.reject();
    request.accept();
    fullScreen_ = new FullScreenWindow(homeView_);
  } else {
    request.accept();
    activation_.LeftFullScreen();
    delete std::exchange(fullScreen_, nullptr);
    if (homeView_) homeView_->window()->activateWindow();
  }
}

// Puts the page's question to the user, unless the page has asked too often lately or there is
// no window of it on screen to ask from; then it goes unanswered at once.
PageDialog::Answer WebPage::RunDialog(PageDialog::Question question) {
  QWebEngineView* shownIn = QWebEngineView::forPage(this);
  QWidget* window = shownIn ? shownIn->window() : nullptr;
  if (!window || !window->isVisible()) return {};
  const auto verdict = dialogBudget_.Ask(Now());
  if (verdict == core::DialogBudget::Verdict::Answer) return {};
  question.last = verdict == core::DialogBudget::Verdict::ShowAsLast;

  QPointer<WebPage> self(this);
  QPointer<PageDialog> dialog = new PageDialog(window, question);
  dialog_ = dialog;
  ++dialogDepth_;
  const PageDialog::Answer answer = dialog->Ask();
  delete dialog.data();
  if (!self) return answer;
  if (--dialogDepth_ == 0) {
    // From the event loop, once the engine has had the answer.
    for (auto& command : std::exchange(afterDialog_, {})) QMetaObject::invokeMethod(this, std::move(command), Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &WebPage::DialogEnded, Qt::QueuedConnection);
  }
  return answer;
}

void WebPage::DismissDialog() {
  if (dialog_) dialog_->Dismiss();
}

void WebPage::AfterDialog(std::function<void()> command) {
  if (!InDialog()) return command();
  afterDialog_.append(std::move(command));
  DismissDialog();
}

void WebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
  RunDialog({PageDialog::Kind::Alert, securityOrigin.host(), msg, {}, false});
}

bool WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
  if (msg == LeaveQuestion()) {
    // Only the user's own no keeps them on the page: a question that goes unanswered lets them go.
    return RunDialog({PageDialog::Kind::Leave, securityOrigin.host(), {}, {}, false}).is != PageDialog::Answer::Is::No;
  }
  return RunDialog({PageDialog::Kind::Confirm, securityOrigin.host(), msg, {}, false}).is == PageDialog::Answer::Is::Yes;
}

bool WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) {
  const PageDialog::Answer answer = RunDialog({PageDialog::Kind::Prompt, securityOrigin.host(), msg, defaultValue, false});
  if (answer.is != PageDialog::Answer::Is::Yes) return false;
  *result = answer.text;
  return true;
}

}  // namespace zolvue::platform
