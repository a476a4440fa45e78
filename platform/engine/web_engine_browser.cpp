#include "platform/engine/web_engine_browser.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <utility>

#include "core/geometry.h"
#include "core/update_verdict.h"
#include "platform/engine/page_note.h"
#include "platform/engine/page_script.h"
#include "platform/engine/page_view.h"
#include "platform/engine/profile.h"
#include "platform/engine/unreachable_page.h"
#include "platform/engine/web_page.h"

namespace zolvue::platform {
namespace {

// Only the start leaves the engine: a page of many megabytes is not copied whole into the program.
QString RootMarkupScript() {
  static const QString script = PageScript("root_markup").arg(Browser::kRootMarkupLength);
  return script;
}

// Asks again until the page's scripts are off; the engine applies a page's settings a little
// later, in no set order with the scripts it is sent.
void DeleteOnceScriptsAreOff(const QPointer<QWebEnginePage>& page) {
  static const QString script = PageScript("scripts_off");
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [page](const QVariant& off) {
    if (!page) return;
    if (off.toBool()) return page->deleteLater();
    QTimer::singleShot(20, page, [page] { DeleteOnceScriptsAreOff(page); });
  });
}

// A page's renderer is shared with the site's other pages, the main window's among them. One
// deleted outright can have a script of its own start in the renderer at that moment, with no
// page left to answer it: a loop of dialogs then runs on there, unseen, and holds up every page
// in it. So the page's scripts are switched off first, and it goes once the renderer has them
// off, or once it has no renderer. Until then its dialogs still reach it, and one that keeps
// asking has its renderer ended (see DialogGate).
void LetGo(WebPage* page) {
  if (page->renderProcessPid() == 0) return page->deleteLater();  // nothing of it runs anywhere
  page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page, &QObject::deleteLater);
  DeleteOnceScriptsAreOff(page);
}

}  // namespace

WebEngineBrowser::WebEngineBrowser(const Profile& profile, QWidget* parent) : profile_(profile), view_(parent ? new QWebEngineView(parent) : nullptr) {
  // A view shows its page from the start; a page no one sees can wait for the engine.
  if (view_ || profile.Started()) {
    MakePage();
    return;
  }
  waiting_ = true;
  profile.WhenStarted(this, [this] {
    if (waiting_) MakePage();
  });
}

void WebEngineBrowser::MakePage() {
  waiting_ = false;
  page_ = new WebPage(profile_, this);
  page_->KeepToSite();
  if (downloadsRefused_) page_->RefuseDownloads();
  if (view_) {
    view_->setPage(page_);
    page_->SetHomeView(view_);
    FitOutPageView(view_, page_);
    width_ = static_cast<float>(view_->width()) * core::kTwipsPerPixel;
  }
  // Black behind the page, like the frames around it, so no white flashes between loads; a
  // document that paints no background of its own gets the engine's white once it has loaded
  // (see OnLoadFinished), so a plain page such as a server's error page is not black on black.
  page_->setBackgroundColor(Qt::black);

  // Before the load's end reaches the window: what the proxy did to it.
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return proxyFailure_.clear();
    const auto failure = info.status() == QWebEngineLoadingInfo::LoadFailedStatus ? LoadFailureOf(info) : std::nullopt;
    proxyFailure_ = failure && core::IsProxyFailure(*failure) ? FailureLine(*failure, info.url()) : QString();
  });
  // Queued, so that every event reaches the window after the call that caused it has returned.
  connect(page_, &QWebEnginePage::loadStarted, this, &WebEngineBrowser::OnLoadStarted, Qt::QueuedConnection);
  connect(page_, &QWebEnginePage::loadFinished, this, &WebEngineBrowser::OnLoadFinished, Qt::QueuedConnection);
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, &WebEngineBrowser::OnRendererTerminated, Qt::QueuedConnection);
  // A page held by a script that never ends may never finish loading: the window is told the
  // load is over, so nothing waits on it, and the user's next choice ends the page.
  connect(page_, &WebPage::StoppedAnswering, this, [this] {
    ShowNotAnswering(true);
    if (!loading_) return;
    loading_ = false;
    loadEndedEarly_ = true;
    emit DownloadComplete();
  });
  connect(page_, &WebPage::AnsweringAgain, this, [this] { ShowNotAnswering(false); });
}

// Tells the user why the page does nothing, and what ends it. Clicks go on to the page under the
// note: a click is one way out.
void WebEngineBrowser::ShowNotAnswering(bool show) {
  if (!view_) return;
  const QString name = QStringLiteral("notAnswering");
  if (show)
    ShowPageNote(view_, name, QStringLiteral(u"网页没有响应：按 F5 重新载入，或选择其他页面。"), 0);
  else if (auto* note = view_->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly))
    note->hide();
}

WebEngineBrowser::~WebEngineBrowser() {
  // A markup read still under way is answered while the page is destroyed; let it find nothing.
  ++loadGeneration_;
  // The view lets go of the page first; the page, and any full-screen window it has, follow,
  // all long before the profile.
  delete view_;
  delete page_;
}

bool WebEngineBrowser::ShowsLoadFailure() const {
  const auto* failure = view_ ? view_->findChild<UnreachablePage*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  return failure && !failure->isHidden();
}

void WebEngineBrowser::Navigate(const QString& address) {
  if (!page_ && !waiting_) return;
  asked_ = true;
  if (view_) {
    const QUrl url(address);
    page_->UserNavigated(WebPage::Navigation::Load, url);
    page_->RunUserCommand(
        [this, url] {
          if (page_) page_->load(url);
        },
        url);
    return;
  }
  // Unseen, the page is made ready from the event loop, so that a window shown in the same breath
  // reaches the screen first; or, waiting, as the engine starts, after every waiting page has
  // been made, in the order the loads were asked for. Any other call meanwhile starts it at once,
  // so calls keep their order.
  StartPendingLoad();
  pendingLoad_ = QUrl(address);
  if (waiting_)
    profile_.WhenStarted(this, [this] { StartPendingLoad(); });
  else
    QMetaObject::invokeMethod(this, &WebEngineBrowser::StartPendingLoad, Qt::QueuedConnection);
}

void WebEngineBrowser::StartPendingLoad() {
  if (!pendingLoad_) return;
  // The load goes as the engine starts, which makes the page first.
  if (waiting_) {
    profile_.Start();
    return;
  }
  if (!page_) return;
  page_->load(*std::exchange(pendingLoad_, std::nullopt));
  // Drawn nowhere, but to its scripts as shown as a page in a window. The engine takes this only
  // once the page is under way.
  page_->setVisible(true);
}

// Back passes over the entries a page made by itself, so that it reaches the page the user came from.
bool WebEngineBrowser::GoBack() {
  StartPendingLoad();
  if (!page_) return false;
  const int target = page_->BackTarget();
  if (target < 0) return false;
  page_->GoToEntry(target);
  return true;
}

bool WebEngineBrowser::GoForward() {
  StartPendingLoad();
  if (!page_ || !page_->history()->canGoForward()) return false;
  page_->GoToEntry(page_->history()->currentItemIndex() + 1);
  return true;
}

void WebEngineBrowser::Refresh() {
  StartPendingLoad();
  if (!page_) return;
  page_->UserNavigated(WebPage::Navigation::Reload);
  page_->RunUserCommand([this] {
    if (page_) page_->triggerAction(QWebEnginePage::Reload);
  });
}

void WebEngineBrowser::Stop() {
  StartPendingLoad();
  if (!page_) return;
  page_->DismissDialog();
  page_->triggerAction(QWebEnginePage::Stop);
}

void WebEngineBrowser::RefuseDownloads() {
  downloadsRefused_ = true;
  if (page_) page_->RefuseDownloads();
}

double WebEngineBrowser::ZoomFactor() const { return page_ ? page_->zoomFactor() : 1.0; }
void WebEngineBrowser::SetZoomFactor(double factor) {
  if (waiting_) profile_.Start();
  if (page_) page_->setZoomFactor(factor);
}

void WebEngineBrowser::SetWidth(float twips) {
  width_ = twips;
  if (view_) view_->resize(core::TwipsToPixels(twips), view_->height());
}

void WebEngineBrowser::Release() {
  if (view_ || (!page_ && !waiting_)) return;
  if (asked_ || documentOwed_) {
    releaseWhenDone_ = true;
    return;
  }
  // Asked for nothing while it waited: it never needs a page.
  if (std::exchange(waiting_, false)) return;
  ++loadGeneration_;
  WebPage* page = std::exchange(page_, nullptr);
  page->disconnect(this);
  LetGo(page);
}

void WebEngineBrowser::CompleteDocument() {
  documentOwed_ = false;
  emit DocumentComplete();
  if (releaseWhenDone_) Release();
}

void WebEngineBrowser::OnLoadStarted() {
  if (!page_) return;
  asked_ = false;
  ++loadGeneration_;
  loading_ = true;
  documentOwed_ = true;
  deadLoadFinish_ = false;
  loadEndedEarly_ = false;
  emit DownloadBegin();
}

void WebEngineBrowser::OnLoadFinished(bool ok) {
  // The load was ended already, when its renderer died.
  if (std::exchange(deadLoadFinish_, false) || !page_) return;
  // The window uncovers the page when the load is over; until the new page has drawn, the one
  // it replaced would show through for a frame or two.
  if (view_ && view_->isVisible()) {
    const quint64 generation = loadGeneration_;
    page_->WhenDrawn([this, generation, ok] {
      if (generation == loadGeneration_ && page_) FinishLoad(ok);
    });
    return;
  }
  FinishLoad(ok);
}

void WebEngineBrowser::FinishLoad(bool ok) {
  loading_ = false;
  if (!std::exchange(loadEndedEarly_, false)) emit DownloadComplete();
  // Also after an HTTP error, which the engine counts as a failed load though it shows the
  // server's page.
  FitBackground();
  if (!ok) {
    markup_.reset();
    address_.clear();
    CompleteDocument();
    return;
  }
  const quint64 generation = loadGeneration_;
  const QString address = page_->url().toString();

  // Read in the application's own script world, where the page's scripts cannot interfere.
  page_->runJavaScript(RootMarkupScript(), QWebEngineScript::ApplicationWorld, [this, generation, address](const QVariant& result) {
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
          if (generation == loadGeneration_) CompleteDocument();
        },
        Qt::QueuedConnection);
  });
}

void WebEngineBrowser::FitBackground() {
  const quint64 generation = loadGeneration_;
  page_->runJavaScript(PageScript("page_background"), QWebEngineScript::ApplicationWorld, [this, generation](const QVariant& paintsItsOwn) {
    // Black stays under a page that paints its own, so the next one does not flash white.
    if (generation == loadGeneration_ && page_) page_->setBackgroundColor(paintsItsOwn.toBool() ? Qt::black : Qt::white);
  });
}

void WebEngineBrowser::OnRendererTerminated(QWebEnginePage::RenderProcessTerminationStatus status) {
  if (status == QWebEnginePage::NormalTerminationStatus || !page_) return;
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
    CompleteDocument();
  }
  // Ended here to carry out the user's choice, which is loading already: nothing to bring back.
  if (page_->TakeEndedForUser()) return;
  emit RendererGone();
}

}  // namespace zolvue::platform
