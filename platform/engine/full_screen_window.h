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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWebEngineView* view_;
  QPointer<QWebEngineView> homeView_;
};

}  // namespace zolvue::platform
