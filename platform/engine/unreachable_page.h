#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "platform/page_revival.h"

class QLabel;
class QPushButton;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;

namespace zolvue::platform {

// Zolvue's own page for a page of the service that could not be loaded, in place of the engine's
// stock one: dark like the skin, the brand, one plain line saying what happened, the address
// the user wanted and a 重试 button. It tries again by itself, waiting longer each time, and at
// once when the network comes back; the wanted page replaces it as soon as it loads. A
// certificate the engine does not trust is refused, and nothing here offers a way past it.
class UnreachablePage : public QWidget {
  Q_OBJECT

 public:
  // Lies over `view`, which must show `page`; both outlive it.
  UnreachablePage(QWebEngineView* view, QWebEnginePage* page);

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
  void Cover();

  QWebEngineView* view_;
  QPointer<QWebEnginePage> page_;
  QLabel* sentence_;
  QLabel* address_;
  QPushButton* retryButton_;
  QUrl wanted_;
  PageRevival retry_;
  bool watchingNetwork_ = false;
};

}  // namespace zolvue::platform
