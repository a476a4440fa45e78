#pragma once

#include <QPointer>
#include <QWidget>

class QWebEngineView;

namespace zolvue::platform {

// Takes a page out of its view, shows it on the whole screen, and gives it back when destroyed.
class FullScreenWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FullScreenWindow(QWebEngineView* homeView);
  ~FullScreenWindow() override;

  // How long the note naming the site and the way out stays on entering.
  static constexpr int kNoticeMs = 4000;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowNotice(const QString& host);

  QWebEngineView* view_;
  QPointer<QWebEngineView> homeView_;
};

}  // namespace zolvue::platform
