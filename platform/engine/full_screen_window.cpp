#include "platform/engine/full_screen_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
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

  // Read before the page moves here: the view it leaves then holds a blank page of its own.
  const QString host = homeView->page()->url().host();
  view_->setPage(homeView->page());
  showFullScreen();
  activateWindow();
  ShowNotice(host);
}

// A page on the whole screen could draw anything, a desktop or another program's window: a note
// says whose page it is and how to leave. Clicks go through it to the page.
void FullScreenWindow::ShowNotice(const QString& host) {
  auto* notice = new QLabel(view_);
  notice->setObjectName(QStringLiteral("fullScreenNotice"));
  notice->setText(host.isEmpty() ? QStringLiteral(u"按 Esc 退出全屏") : QStringLiteral(u"%1 已进入全屏 · 按 Esc 退出全屏").arg(host));
  notice->setStyleSheet(QStringLiteral("QLabel { background: rgba(20, 20, 20, 230); color: white; padding: 10px 20px; border-radius: 4px; font-size: 15px; }"));
  notice->setAttribute(Qt::WA_TransparentForMouseEvents);
  notice->adjustSize();
  // Placed by the screen's width: the window may reach its full size only later.
  notice->move((screen()->geometry().width() - notice->width()) / 2, 24);
  notice->show();
  notice->raise();
  QTimer::singleShot(kNoticeMs, notice, &QWidget::hide);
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
