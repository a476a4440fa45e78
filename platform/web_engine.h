#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "platform/browser.h"
#include "platform/media_session.h"

class QWebEngineProfile;
class QWebEngineNewWindowRequest;
class QWidget;

namespace zolvue::platform {

class PopupWindow;

// Owns the one persistent web profile and everything made on it. It must outlive every browser
// it creates: pages are released before the profile, so the engine can write cookies and storage.
class WebEngine : public BrowserFactory {
 public:
  // `storageName` names the profile on disk, under the user's data directory. `arguments`, when
  // given, is the argument vector the application was made with: the engine names the program to
  // the desktop (keeping the screen awake during a film) by its first entry, so the application's
  // name stands there while the engine starts.
  explicit WebEngine(const QString& storageName = QStringLiteral("zolvue"), char** arguments = nullptr);
  ~WebEngine() override;
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;

  std::unique_ptr<Browser> CreateBrowser(QWidget* parent) override;
  std::unique_ptr<Browser> CreateUnseenBrowser() override;

  QWebEngineProfile* Profile() const { return profile_; }
  // The film playing in any of the profile's pages.
  MediaSession& Media() { return media_; }

  // A page asked for a new window (target=_blank, window.open): http and https addresses open
  // in a plain top-level browser window on the same profile, over `opener`, the window of the
  // page that asked; anything else is refused.
  void OpenPopup(QWebEngineNewWindowRequest& request, const QWidget* opener);

  // The pop-up windows still open, for tests.
  QList<PopupWindow*> Popups() const;

 private:
  MediaSession media_;
  QWebEngineProfile* profile_;
  QList<QPointer<PopupWindow>> popups_;
  int cascade_ = 0;  // pop-ups opened over the same window in a row
  QPointer<const QWidget> lastOpener_;
};

}  // namespace zolvue::platform
