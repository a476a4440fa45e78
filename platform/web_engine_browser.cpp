#include "platform/web_engine_browser.h"

#include <QWebEngineHistory>
#include <QWebEngineScript>

#include <utility>

#include "core/geometry.h"
#include "core/update_verdict.h"
#include "platform/download_saver.h"
#include "platform/web_page.h"

namespace zolvue::platform {
namespace {

// Only the start leaves the engine: a page of many megabytes is not copied whole into the program.
constexpr auto kRootMarkupScript =
    "(() => { const root = document.documentElement; return root ? root.outerHTML.substring(0, %1) : null; })()";

}  // namespace

WebEngineBrowser::WebEngineBrowser(WebEngine& engine, QWidget* parent)
    : view_(new QWebEngineView(parent)), page_(new WebPage(engine, this)) {
  view_->setPage(page_);
  page_->SetHomeView(view_);
  // Black behind the page, like the frames around it, so no white flashes between loads.
  page_->setBackgroundColor(Qt::black);
  width_ = static_cast<float>(view_->width()) * core::kTwipsPerPixel;

  // Queued, so that every event reaches the window after the call that caused it has returned.
  connect(page_, &QWebEnginePage::loadStarted, this, &WebEngineBrowser::OnLoadStarted, Qt::QueuedConnection);
  connect(page_, &QWebEnginePage::loadFinished, this, &WebEngineBrowser::OnLoadFinished, Qt::QueuedConnection);
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, &WebEngineBrowser::OnRendererTerminated, Qt::QueuedConnection);
}

WebEngineBrowser::~WebEngineBrowser() {
  // A markup read still under way is answered while the page is destroyed; let it find nothing.
  ++loadGeneration_;
  // The view lets go of the page first; the page, and any full-screen window it has, follow,
  // all long before the profile.
  delete view_;
  delete page_;
}

void WebEngineBrowser::Navigate(const QString& address) { page_->load(QUrl(address)); }

bool WebEngineBrowser::GoBack() {
  if (!page_->history()->canGoBack()) return false;
  page_->history()->back();
  return true;
}

bool WebEngineBrowser::GoForward() {
  if (!page_->history()->canGoForward()) return false;
  page_->history()->forward();
  return true;
}

void WebEngineBrowser::Refresh() { page_->triggerAction(QWebEnginePage::Reload); }

void WebEngineBrowser::Stop() { page_->triggerAction(QWebEnginePage::Stop); }

void WebEngineBrowser::RefuseDownloads() { page_->setProperty(kRefusesDownloads, true); }

double WebEngineBrowser::ZoomFactor() const { return page_->zoomFactor(); }
void WebEngineBrowser::SetZoomFactor(double factor) { page_->setZoomFactor(factor); }

void WebEngineBrowser::SetWidth(float twips) {
  width_ = twips;
  view_->resize(core::TwipsToPixels(twips), view_->height());
}

void WebEngineBrowser::OnLoadStarted() {
  ++loadGeneration_;
  loading_ = true;
  documentOwed_ = true;
  deadLoadFinish_ = false;
  emit DownloadBegin();
}

void WebEngineBrowser::OnLoadFinished(bool ok) {
  // The load was ended already, when its renderer died.
  if (std::exchange(deadLoadFinish_, false)) return;
  loading_ = false;
  emit DownloadComplete();
  if (!ok) {
    markup_.reset();
    address_.clear();
    documentOwed_ = false;
    emit DocumentComplete();
    return;
  }
  const quint64 generation = loadGeneration_;
  const QString address = page_->url().toString();
  // Read in the application's own script world, where the page's scripts cannot interfere.
  const QString script = QString::fromLatin1(kRootMarkupScript).arg(kRootMarkupLength);
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [this, generation, address](const QVariant& result) {
    if (generation != loadGeneration_) return;
    if (result.typeId() == QMetaType::QString)
      markup_ = core::NormalizeRootMarkup(result.toString().toStdString());
    else
      markup_.reset();
    address_ = address;
    // The answer comes inside one of the engine's own tasks, which runs no other engine work
    // until it returns; a handler that opens a modal box there (the first run's note) would
    // stall every page. So the event goes out from the application's event loop.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
          if (generation != loadGeneration_) return;
          documentOwed_ = false;
          emit DocumentComplete();
        },
        Qt::QueuedConnection);
  });
}

void WebEngineBrowser::OnRendererTerminated(QWebEnginePage::RenderProcessTerminationStatus status) {
  if (status == QWebEnginePage::NormalTerminationStatus) return;
  // A markup read the dead renderer was answering never returns, and a load it was drawing may
  // or may not be finished by the engine; either way the window is told now, once.
  if (documentOwed_) {
    ++loadGeneration_;
    if (loading_) {
      loading_ = false;
      deadLoadFinish_ = true;
      emit DownloadComplete();
    }
    markup_.reset();
    address_.clear();
    documentOwed_ = false;
    emit DocumentComplete();
  }
  emit RendererGone();
}

}  // namespace zolvue::platform
