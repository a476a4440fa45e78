#include "platform/engine/full_screen_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace zolvue::platform {

FullScreenWindow::FullScreenWindow(QWebEngineView* homeView)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), view_(new QWebEngineView(this)), homeView_(homeView) {
  setWindowTitle(homeView->window()->windowTitle());
  setWindowIcon(homeView->window()->windowIcon());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  // Esc always leaves full screen, whatever the page does with its keys.
  auto* exit = new QAction(this);
  exit->setShortcut(Qt::Key_Escape);
  connect(exit, &QAction::triggered, this, [this] { view_->triggerPageAction(QWebEnginePage::ExitFullScreen); });
  addAction(exit);

  view_->setPage(homeView->page());
  showFullScreen();
  activateWindow();
}

// Closed by the window manager (Alt+F4): leave full screen properly, so the page returns home.
void FullScreenWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  view_->triggerPageAction(QWebEnginePage::ExitFullScreen);
}

FullScreenWindow::~FullScreenWindow() {
  if (homeView_) homeView_->setPage(view_->page());
}

}  // namespace zolvue::platform
