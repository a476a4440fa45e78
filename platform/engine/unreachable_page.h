#pragma once

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>

#include "core/load_failure.h"
#include "platform/page_revival.h"

class QLabel;
class QPushButton;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;

namespace zolvue::platform {

// The failure a load that ended so stands for, the proxy's told apart where one was used; none for
// a load that was only interrupted or got a page of its own to show.
std::optional<core::LoadFailure> LoadFailureOf(const QWebEngineLoadingInfo& info);
// The line that says so, naming the proxy for a failure of the proxy that `url` went to.
QString FailureLine(core::LoadFailure failure, const QUrl& url);

// Zolvue's own page for a page of the service that could not be loaded, in place of the engine's
// stock one: dark like the skin, the brand, one plain line saying what happened, the address
// the user chose last and a 重试 button. It tries again by itself, waiting longer each time, and
// at once when the network comes back, until the wanted page loads or the user chooses another.
// A load that goes a time limit without progress is stopped and counts as timed out; while a
// page loads, what the page being left plays is paused. A certificate the engine does not trust
// is refused, and nothing here offers a way past it.
class UnreachablePage : public QWidget {
  Q_OBJECT

 public:
  // Lies over `view`, which must show `page`; both outlive it.
  UnreachablePage(QWebEngineView* view, QWebEnginePage* page);

  // The load time limit and the retry schedule for the pages made from now on; tests shorten them.
  struct Timing {
    std::chrono::milliseconds loadLimit;
    core::ReloadBackoff::Policy retries;
  };
  static void SetTiming(const Timing& timing);
  static Timing DefaultTiming();

  QUrl Wanted() const { return wanted_; }
  QString Sentence() const;
  // The wait before the next try, while one is due.
  std::optional<std::chrono::milliseconds> PendingRetry() const { return retry_.Pending(); }

  // Tries the wanted page again now.
  void Retry();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnLoading(const QWebEngineLoadingInfo& info);
  void OnProgress();
  void OnTimeLimit();
  void ShowFailure(core::LoadFailure failure);
  // A load ended without the page and without a failure of its own (it was stopped) while this
  // page is up: the next try is still due.
  void ResumeIfStillShown();
  void KeepTrying();
  void Cover();

  QWebEngineView* view_;
  QPointer<QWebEnginePage> page_;
  QLabel* sentence_;
  QLabel* address_;
  QPushButton* retryButton_;
  QUrl wanted_;
  PageRevival retry_;
  QTimer loadLimit_;
  bool watchingNetwork_ = false;
};

}  // namespace zolvue::platform
