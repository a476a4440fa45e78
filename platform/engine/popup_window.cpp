#include "platform/engine/popup_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "assets/pictures.h"
#include "core/program_name.h"
#include "platform/engine/page_view.h"
#include "platform/engine/profile.h"
#include "platform/engine/site_gate.h"
#include "platform/engine/web_page.h"

namespace zolvue::platform {

PopupWindow::PopupWindow(const Profile& profile)
    : view_(new QWebEngineView(this)), page_(new WebPage(profile, this)), revival_([this] { page_->triggerAction(QWebEnginePage::Reload); }) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(assets::WindowIcon());
  setWindowTitle(QString::fromLatin1(core::kProgramName));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setPage(page_);
  page_->SetHomeView(view_);
  FitOutPageView(view_, page_);
  resize(1024, 720);

  // A page of another site says whose it is, from the moment it is asked for.
  const auto retitle = [this, &profile] {
    const QUrl shown = page_->url().isEmpty() ? page_->requestedUrl() : page_->url();
    setWindowTitle(PopupTitle(profile.Site(), shown, page_->title()));
  };
  connect(page_, &QWebEnginePage::titleChanged, this, retitle);
  connect(page_, &QWebEnginePage::urlChanged, this, retitle);
  connect(page_, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
  connect(page_, &WebPage::DialogEnded, this, [this] {
    if (closeAfterDialog_) close();
  });

  // A page whose renderer died comes back, as in the main window.
  connect(page_, &QWebEnginePage::loadStarted, this, [this] { revival_.Cancel(); });
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this](QWebEnginePage::RenderProcessTerminationStatus status) {
    if (status != QWebEnginePage::NormalTerminationStatus) revival_.RendererDied();
  });
}

// The page cannot go while one of its dialogs is up, the engine still waiting for the answer:
// the window goes from the screen at once and closes as soon as the dialog has gone.
void PopupWindow::closeEvent(QCloseEvent* event) {
  if (!page_->InDialog()) return event->accept();
  event->ignore();
  closeAfterDialog_ = true;
  hide();
  page_->DismissDialog();
}

}  // namespace zolvue::platform
