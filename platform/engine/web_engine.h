#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "platform/browser.h"
#include "platform/engine/profile.h"
#include "platform/engine/storage_guard.h"

class QWebEngineProfile;
class QWebEngineNewWindowRequest;
class QWidget;

namespace zolvue::platform {

class PopupWindow;

// Makes the browsers and pop-ups, all on the one persistent profile it owns. It must outlive
// every browser it creates: pages are released before the profile, so the engine can write
// cookies and storage.
class WebEngine : public BrowserFactory {
 public:
  // When the engine starts: as this is made, or only at Start() or whatever first needs it (the
  // profile, a browser with a view, the storage guard). Until then, a browser no one sees waits
  // with what it was asked to load, and loads it as the engine starts.
  enum class Starting { AtOnce, WhenAsked };

  // See Profile for `storageName` and `arguments`.
  explicit WebEngine(const QString& storageName = QStringLiteral("zolvue"), char** arguments = nullptr, Starting starting = Starting::AtOnce);
  ~WebEngine() override;
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;

  std::unique_ptr<Browser> CreateBrowser(QWidget* parent) override;
  std::unique_ptr<Browser> CreateUnseenBrowser() override;

  // Starts the engine if it has not started yet: the storage guard, then the pages of the
  // browsers that waited, in the order they were made.
  void Start() { profile_.Start(); }
  bool Started() const { return profile_.Started(); }

  // Asking for it starts the engine.
  QWebEngineProfile* Profile() const { return profile_.Engine(); }
  // What pages and browsers are built on.
  const platform::Profile& Pages() const { return profile_; }
  // Tells `hook` of every page made from now on, pop-ups included.
  void OnPageMade(platform::Profile::PageMade hook) { profile_.OnPageMade(std::move(hook)); }
  // See Profile::KeepToSite.
  void KeepToSite(const QUrl& siteRoot, platform::Profile::OpenElsewhere openElsewhere) { profile_.KeepToSite(siteRoot, std::move(openElsewhere)); }

  // A page asked for a new window (target=_blank, window.open): http and https addresses open
  // in a plain top-level browser window on the same profile, over `opener`, the window of the
  // page that asked; anything else is refused.
  void OpenPopup(QWebEngineNewWindowRequest& request, const QWidget* opener);

  // The pop-up windows still open, for tests.
  QList<PopupWindow*> Popups() const;

  // What keeps pages' storage off the user's disk; asking for it starts the engine.
  StorageGuard& Storage() {
    Start();
    return *storage_;
  }

 private:
  platform::Profile profile_;
  // Made as the engine starts and gone before the profile: its own pages are on the profile.
  std::unique_ptr<StorageGuard> storage_;
  QList<QPointer<PopupWindow>> popups_;
  int cascade_ = 0;  // pop-ups opened over the same window in a row
  QPointer<const QWidget> lastOpener_;
};

}  // namespace zolvue::platform
