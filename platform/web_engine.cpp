#include "platform/web_engine.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>

#include "platform/popup_window.h"
#include "platform/web_address.h"
#include "platform/web_engine_browser.h"
#include "platform/web_page.h"

namespace zolvue::platform {
WebEngine::WebEngine(const QString& storageName) : profile_(new QWebEngineProfile(storageName)) {
  // Qt's default profile forgets everything on exit; a video service's users expect to stay
  // logged in, session cookies included.
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  profile_->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
}

WebEngine::~WebEngine() {
  // Every page must be gone before its profile, or the engine cannot flush the profile's data.
  for (const auto& popup : popups_) delete popup.data();
  delete profile_;
}

std::unique_ptr<Browser> WebEngine::CreateBrowser(QWidget* parent) { return std::make_unique<WebEngineBrowser>(*this, parent); }

void WebEngine::OpenPopup(QWebEngineNewWindowRequest& request) {
  if (!IsWebAddress(request.requestedUrl())) return;
  auto* popup = new PopupWindow(*this);
  popups_.removeAll(nullptr);
  popups_.append(popup);
  const QRect geometry = request.requestedGeometry();
  if (geometry.width() > 100 && geometry.height() > 100) popup->resize(geometry.size());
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
