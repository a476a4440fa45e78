#include "platform/engine/dialog_gate.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>

namespace zolvue::platform {
namespace {

// The engine asks a leave-page question through javaScriptConfirm, with this text of its own.
QString LeaveQuestion() {
  return QCoreApplication::translate("QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

}  // namespace

DialogGate::DialogGate(QWebEnginePage& page, std::function<bool()> endsPageInstead) : page_(page), endsPageInstead_(std::move(endsPageInstead)) {}

// Puts the page's question to the user, unless the page has asked too often lately or there is
// no window of it on screen to ask from; then it goes unanswered at once.
PageDialog::Answer DialogGate::Run(PageDialog::Question question) {
  QWebEngineView* shownIn = QWebEngineView::forPage(&page_);
  if (!shownIn) {
    // No one can ever answer a page with no view; one that goes on asking all the same is in a
    // loop that holds up every page of its renderer.
    if (budget_.Ask(core::GuardClock::now()) == core::DialogBudget::Verdict::Answer) emit KeepsAskingUnseen();
    return {};
  }
  QWidget* window = shownIn->window();
  if (!window->isVisible()) return {};
  if (endsPageInstead_()) return {};
  const auto verdict = budget_.Ask(core::GuardClock::now());
  if (verdict == core::DialogBudget::Verdict::Answer) return {};
  question.last = verdict == core::DialogBudget::Verdict::ShowAsLast;

  QPointer<DialogGate> self(this);
  QPointer<PageDialog> dialog = new PageDialog(window, question);
  dialog_ = dialog;
  ++depth_;
  const PageDialog::Answer answer = dialog->Ask();
  delete dialog.data();
  if (!self) return answer;
  // From the event loop, once the engine has had the answer.
  if (--depth_ == 0) QMetaObject::invokeMethod(this, &DialogGate::Ended, Qt::QueuedConnection);
  return answer;
}

void DialogGate::Dismiss() {
  if (dialog_) dialog_->Dismiss();
}

void DialogGate::Alert(const QUrl& securityOrigin, const QString& msg) { Run({PageDialog::Kind::Alert, securityOrigin.host(), msg, {}, false}); }

bool DialogGate::Confirm(const QUrl& securityOrigin, const QString& msg) {
  if (msg == LeaveQuestion()) {
    // Only the user's own no keeps them on the page: a question that goes unanswered lets them go.
    return Run({PageDialog::Kind::Leave, securityOrigin.host(), {}, {}, false}).is != PageDialog::Answer::Is::No;
  }
  return Run({PageDialog::Kind::Confirm, securityOrigin.host(), msg, {}, false}).is == PageDialog::Answer::Is::Yes;
}

bool DialogGate::Prompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) {
  const PageDialog::Answer answer = Run({PageDialog::Kind::Prompt, securityOrigin.host(), msg, defaultValue, false});
  if (answer.is != PageDialog::Answer::Is::Yes) return false;
  *result = answer.text;
  return true;
}

}  // namespace zolvue::platform
