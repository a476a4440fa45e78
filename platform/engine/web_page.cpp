#include "platform/engine/web_page.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <utility>

#include "platform/engine/full_screen_window.h"
#include "platform/engine/page_dialog.h"
#include "platform/web_address.h"
#include "platform/engine/profile.h"

namespace zolvue::platform {
namespace {

using Input = core::UserActivation::Input;

core::GuardClock::time_point Now() { return core::GuardClock::now(); }

// The engine asks a leave-page question through javaScriptConfirm, with this text of its own.
QString LeaveQuestion() {
  return QCoreApplication::translate("QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

QByteArray CommandLine(qint64 pid) {
  if (pid <= 0) return {};
  QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
  return commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll() : QByteArray();
}

bool IsEngineProcess(qint64 pid, const char* type) {
  const QByteArray arguments = CommandLine(pid);
  return arguments.contains("QtWebEngineProcess") && arguments.contains(QByteArray("--type=") + type);
}

qint64 ParentOf(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  // "pid (name) state ppid ...": the name may hold spaces, so the fields are read after it.
  const QByteArray line = stat.readAll();
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// Whether the process the engine names as its renderer `pid` is one, of this program's engine (a
// number the renderer once had may have gone to another program). A renderer forked from the
// engine's zygote keeps the zygote's command line; the zygotes themselves are this program's own
// children, a renderer is not.
bool IsOurRenderer(qint64 pid) {
  if (IsEngineProcess(pid, "renderer")) return true;
  if (!IsEngineProcess(pid, "zygote")) return false;
  const qint64 parent = ParentOf(pid);
  if (parent <= 0 || parent == static_cast<qint64>(::getpid())) return false;
  // The zygote that forked it is an engine process of ours.
  return IsEngineProcess(parent, "zygote");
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

// A cheap script in the program's own world, sent while none is outstanding: a page whose
// scripts run on without end never answers it.
struct WebPage::Pulse {
  bool outstanding = false;
  core::GuardClock::time_point sent;
};

WebPage::WebPage(const Profile& profile, QObject* parent) : QWebEnginePage(profile.Engine(), parent), pulse_(std::make_shared<Pulse>()) {
  WatchUserInput();
  settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);

  connect(this, &QWebEnginePage::newWindowRequested, this,
          [this, &profile](QWebEngineNewWindowRequest& request) { profile.AskNewWindow(request, homeView_.data()); });
  connect(this, &QWebEnginePage::fullScreenRequested, this, &WebPage::HandleFullScreen);
  profile.TellPageMade(*this);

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
  // A dialog of a page that has gone (a renderer that died) waits for nothing; the user's choice
  // that had to end it is carried out now, in a new renderer.
  connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
    DismissDialog();
    pulse_ = std::make_shared<Pulse>();
    notAnswering_ = false;
    endedForUser_ = std::exchange(rendererEnded_, false) && commandDue_;
    QMetaObject::invokeMethod(this, &WebPage::RunPendingCommand, Qt::QueuedConnection);
  });
  // The user's choice is done once a page has loaded after it; not the load the ended renderer
  // cut short, which finishes (failed) before the choice is carried out again.
  connect(this, &QWebEnginePage::loadFinished, this, [this] {
    if (!rendererEnded_ && !commandDue_) userCommand_ = nullptr;
  });
  connect(&heartbeat_, &QTimer::timeout, this, &WebPage::Heartbeat);
  connect(this, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
    if (pid > 0) lastRendererPid_ = pid;
  });
}

void WebPage::SetHomeView(QWebEngineView* view) {
  homeView_ = view;
  heartbeat_.start(500);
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

void WebPage::UserNavigated(Navigation navigation, const QUrl& url) {
  dialogBudget_.UserActed();
  if (navigation != Navigation::Load) return;
  userActedSinceEntry_ = true;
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

int WebPage::BackTarget() const { return history_.BackTarget(history()->currentItemIndex()); }

void WebPage::ObserveHistory() {
  const QWebEngineHistory* entries = history();
  if (history_.Observe(entries->currentItemIndex(), entries->count(), userActedSinceEntry_)) userActedSinceEntry_ = false;
}

void WebPage::HandleFullScreen(QWebEngineFullScreenRequest request) {
  if (request.toggleOn()) {
    // Only the user's own click or key press in the page lets it fill the screen; a page that
    // keeps asking is refused without a word.
    if (fullScreen_ || !homeView_ || !activation_.TakeForFullScreen(Now())) {
      if (fullScreen_) return request.reject();
      // Refused, the engine would hold the page's request open for good and take no other, the
      // user's included: it is let through inside the page's own view and ended straight away.
      request.accept();
      EndRefusedFullScreen(kRefusedFullScreenChecks);
      return;
    }
    request.accept();
    fullScreen_ = new FullScreenWindow(homeView_);
  } else {
    request.accept();
    if (!fullScreen_) return;
    activation_.LeftFullScreen();
    delete std::exchange(fullScreen_, nullptr);
    if (homeView_) homeView_->window()->activateWindow();
  }
}

// Ends full screen let through inside the view, once the page is in it: an end that reaches the
// page while it is still going in leaves its request, and every later one, waiting for good.
void WebPage::EndRefusedFullScreen(int checksLeft) {
  QPointer<WebPage> self(this);
  runJavaScript(QStringLiteral("document.fullscreenElement !== null"), QWebEngineScript::ApplicationWorld, [self, checksLeft](const QVariant& in) {
    if (!self) return;
    if (in.toBool() || checksLeft <= 0) return self->triggerAction(ExitFullScreen);
    QTimer::singleShot(kRefusedFullScreenCheckMs, self, [self, checksLeft] {
      if (self) self->EndRefusedFullScreen(checksLeft - 1);
    });
  });
}

// Puts the page's question to the user, unless the page has asked too often lately or there is
// no window of it on screen to ask from; then it goes unanswered at once.
PageDialog::Answer WebPage::RunDialog(PageDialog::Question question) {
  QWebEngineView* shownIn = QWebEngineView::forPage(this);
  QWidget* window = shownIn ? shownIn->window() : nullptr;
  if (!window || !window->isVisible()) return {};
  // The user has chosen another page and this one holds it up with more questions: it is ended.
  if (userCommand_ && !commandDue_ && !endedForCommand_ && (commandTarget_.isEmpty() || url() != commandTarget_)) {
    endedForCommand_ = true;
    EndRenderer();
    return {};
  }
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
    QMetaObject::invokeMethod(this, &WebPage::RunPendingCommand, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &WebPage::DialogEnded, Qt::QueuedConnection);
  }
  return answer;
}

void WebPage::DismissDialog() {
  if (dialog_) dialog_->Dismiss();
}

void WebPage::RunUserCommand(std::function<void()> command, const QUrl& target) {
  userCommand_ = std::move(command);
  commandTarget_ = target;
  commandDue_ = true;
  endedForCommand_ = false;
  if (InDialog()) return DismissDialog();  // carried out once the dialog has returned
  if (notAnswering_) return EndRenderer();  // carried out once the renderer has gone
  RunPendingCommand();
}

void WebPage::RunPendingCommand() {
  if (rendererEnded_ || !std::exchange(commandDue_, false) || !userCommand_) return;
  commandAt_ = Now();
  auto command = userCommand_;
  command();
}

// The page stopped answering after the user's choice was carried out, but before a page loaded:
// when it was the page the user left that held it up (its renderer still runs the old page's
// script, and the new page cannot take its place), the renderer is ended and the choice carried
// out again, once. A page the choice itself loaded that hangs is left to the user's next choice.
void WebPage::EndIfItHoldsUpTheUsersChoice() {
  if (!userCommand_ || commandDue_ || endedForCommand_) return;
  const bool heldBefore = commandTarget_.isEmpty() ? pulse_->sent <= commandAt_ : url() != commandTarget_;
  if (!heldBefore) return;
  endedForCommand_ = true;
  EndRenderer();
}

// Ends the process that draws the page, which a page in a script that never ends, or that keeps
// raising dialogs as it is left, holds; the engine starts a new one for the next page.
void WebPage::EndRenderer() {
  if (rendererEnded_) return;
  qint64 renderer = renderProcessPid();
  if (!IsOurRenderer(renderer)) renderer = lastRendererPid_;
  if (!IsOurRenderer(renderer)) return RunPendingCommand();
  rendererEnded_ = true;
  commandDue_ = userCommand_ != nullptr;
  ::kill(static_cast<pid_t>(renderer), SIGKILL);
}

void WebPage::Heartbeat() {
  if (InDialog() || !homeView_ || !homeView_->isVisible()) {
    // A page waiting on its dialog, or not shown, is not one to judge.
    if (pulse_->outstanding) pulse_->sent = Now();
    return;
  }
  if (pulse_->outstanding) {
    if (!notAnswering_ && Now() - pulse_->sent >= std::chrono::milliseconds(kAnswerWithinMs)) {
      notAnswering_ = true;
      emit StoppedAnswering();
      EndIfItHoldsUpTheUsersChoice();
    }
    return;
  }
  pulse_->outstanding = true;
  pulse_->sent = Now();
  QPointer<WebPage> self(this);
  // Answered also as the page is destroyed: only the shared pulse is touched then.
  runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [pulse = pulse_, self](const QVariant&) {
    pulse->outstanding = false;
    if (!self) return;
    QMetaObject::invokeMethod(
        self,
        [self] {
          if (self && std::exchange(self->notAnswering_, false)) emit self->AnsweringAgain();
        },
        Qt::QueuedConnection);
  });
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
