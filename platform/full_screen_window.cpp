/*
 * Shows the home view's page in a frameless full-screen window by moving the page itself into a
 * second view. Construction takes the page and destruction hands it back, so the object's lifetime
 * bounds the loan.
 */
#include "platform/full_screen_window.h"

#include <QAction>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace zolvue::platform {

FullScreenWindow::FullScreenWindow(QWebEngineView* homeView)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), view_(new QWebEngineView(this)), homeView_(homeView) {
  // Closing only hides the window; the page stays here until the destructor runs.
  setAttribute(Qt::WA_DeleteOnClose, false);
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

FullScreenWindow::~FullScreenWindow() {
  // Runs before QWidget's destructor deletes the child view_, so its page can still be handed
  // over.
  if (homeView_) homeView_->setPage(view_->page());
}

}  // namespace zolvue::platform
