#include "platform/popup_window.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include "assets/pictures.h"
#include "platform/web_page.h"

namespace zolvue::platform {

PopupWindow::PopupWindow(WebEngine& engine) : view_(new QWebEngineView(this)), page_(new WebPage(engine, this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(assets::WindowIcon());
  setWindowTitle(QStringLiteral("Zolvue"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setPage(page_);
  page_->SetHomeView(view_);
  resize(1024, 720);

  connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
    setWindowTitle(title.isEmpty() ? QStringLiteral("Zolvue") : title + QStringLiteral(" - Zolvue"));
  });
  connect(page_, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);

  // A page whose renderer died stays blank: load it again, waiting longer while it keeps dying,
  // as the main window does. A load the user starts meanwhile makes the reload moot.
  reload_.setSingleShot(true);
  connect(&reload_, &QTimer::timeout, page_, [this] { page_->triggerAction(QWebEnginePage::Reload); });
  connect(page_, &QWebEnginePage::loadStarted, &reload_, &QTimer::stop);
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this](QWebEnginePage::RenderProcessTerminationStatus status) {
    if (status != QWebEnginePage::NormalTerminationStatus) reload_.start(reloadBackoff_.DelayAfterDeath(core::ReloadBackoff::Clock::now()));
  });
}

}  // namespace zolvue::platform
