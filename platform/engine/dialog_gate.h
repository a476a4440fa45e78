#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "core/page_guard.h"
#include "platform/engine/page_dialog.h"

class QUrl;
class QWebEnginePage;

namespace zolvue::platform {

// A page's dialogs (alert, confirm, prompt, leave-page) as the program's own, holding only the
// page: at most three in ten seconds (core::DialogBudget), and none without a window of the page
// on screen to ask from.
class DialogGate : public QObject {
  Q_OBJECT

 public:
  // `endsPageInstead`: asked before each dialog shows; true when the page is being ended rather
  // than heard, and the dialog goes unanswered.
  DialogGate(QWebEnginePage& page, std::function<bool()> endsPageInstead);

  void Alert(const QUrl& securityOrigin, const QString& msg);
  bool Confirm(const QUrl& securityOrigin, const QString& msg);
  bool Prompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result);

  // The user clicked in the page, or chose to go elsewhere: dialogs may show again.
  void UserActed() { budget_.UserActed(); }

  // While one of the page's dialogs is up, the page can do nothing.
  bool InDialog() const { return depth_ > 0; }
  // Takes the dialog down without the user's answer.
  void Dismiss();

 signals:
  // The last of the page's dialogs has gone, and the engine has had its answer.
  void Ended();
  // A page with no view has raised more dialogs than a page on screen may show.
  void KeepsAskingUnseen();

 private:
  PageDialog::Answer Run(PageDialog::Question question);

  QWebEnginePage& page_;
  std::function<bool()> endsPageInstead_;
  core::DialogBudget budget_;
  QPointer<PageDialog> dialog_;
  int depth_ = 0;
};

}  // namespace zolvue::platform
