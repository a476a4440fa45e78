#include "platform/engine/web_engine.h"

#include <QWebEngineNewWindowRequest>

#include <utility>

#include "platform/engine/popup_place.h"
#include "platform/engine/popup_window.h"
#include "platform/engine/web_engine_browser.h"
#include "platform/engine/web_page.h"
#include "platform/web_address.h"

namespace zolvue::platform {

WebEngine::WebEngine(const QString& storageName, char** arguments, Starting starting) : profile_(storageName, arguments) {
  profile_.OnNewWindow([this](QWebEngineNewWindowRequest& request, const QWidget* opener) { OpenPopup(request, opener); });
  // First of all that waits on the start: it must see every page made.
  profile_.WhenStarted(nullptr, [this] { storage_ = std::make_unique<StorageGuard>(profile_); });
  if (starting == Starting::AtOnce) Start();
}

WebEngine::~WebEngine() {
  // Every page must be gone before its profile, or the engine cannot flush the profile's data.
  for (const auto& popup : popups_) delete popup.data();
}

std::unique_ptr<Browser> WebEngine::CreateBrowser(QWidget* parent) { return std::make_unique<WebEngineBrowser>(profile_, parent); }
std::unique_ptr<Browser> WebEngine::CreateUnseenBrowser() { return std::make_unique<WebEngineBrowser>(profile_, nullptr); }

void WebEngine::OpenPopup(QWebEngineNewWindowRequest& request, const QWidget* opener) {
  if (!IsWebAddress(request.requestedUrl())) return;
  auto* popup = new PopupWindow(profile_);
  popups_.removeAll(nullptr);
  popups_.append(popup);
  const QWidget* over = opener ? opener->window() : nullptr;
  cascade_ = (over && over == lastOpener_) ? cascade_ + 1 : 0;
  lastOpener_ = over;
  PlacePopup(*popup, over, request.requestedGeometry(), cascade_);
  // The window opened at the user's click: what it offers at once is theirs to save.
  if (request.isUserInitiated()) popup->Page()->UserNavigated(WebPage::Navigation::Load, request.requestedUrl());
  request.openIn(popup->Page());
  popup->show();
}

QList<PopupWindow*> WebEngine::Popups() const {
  QList<PopupWindow*> open;
  for (const auto& popup : popups_)
    if (popup) open.append(popup.data());
  return open;
}

}  // namespace zolvue::platform
