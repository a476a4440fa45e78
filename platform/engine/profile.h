#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QWebEngineNewWindowRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWidget;

namespace zolvue::platform {

class CookieKeeper;

// Whether the engine tells assistive technology of its pages (their text, links, focus). It costs
// the engine work on every page, so it is on only while a screen reader or the like is at work.
// Chosen before the first profile is made: the engine reads it as it starts.
void ExposePagesToAssistiveTechnology(bool on);

// Whether pages' JavaScript runs without V8's optimizing compiler (TurboFan), the part of the
// engine most attacks on it go through; WebAssembly still works. Scripts heavy in computation run
// slower. Chosen before the first profile is made, like the above.
void RunScriptsWithoutOptimizer(bool on);

// The one persistent web profile every page is built on, with the hooks that reach beyond a page:
// what is told of each page made, and where a page's request for a new window goes. Pages know
// only this, never the factory that made them.
//
// Making it starts nothing: the browser engine starts with the profile it keeps, made when first
// needed (Engine) or asked for (Start). The engine's start is the heaviest part of the program's,
// and a window can be on the screen before it.
class Profile {
 public:
  using PageMade = std::function<void(QWebEnginePage& page)>;
  // `opener`: the window of the page that asked, or null.
  using NewWindow = std::function<void(QWebEngineNewWindowRequest& request, const QWidget* opener)>;

  // `storageName` names the profile on disk, under the user's data directory. `arguments`, when
  // given, is the argument vector the application was made with: the engine names the program to
  // the desktop (keeping the screen awake during a film) by its first entry, so the application's
  // name stands there while the engine starts; it must outlive the start.
  Profile(const QString& storageName, char** arguments);
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // Starts the engine with this profile, if it has not started yet.
  void Start() const { Engine(); }
  bool Started() const { return profile_ != nullptr; }
  // The engine's profile, started if need be.
  QWebEngineProfile* Engine() const;
  // Runs `hook` right after the engine has started (at once if it has), in the order asked,
  // unless `receiver`, when given, is gone by then.
  void WhenStarted(const QObject* receiver, std::function<void()> hook) const;

  void OnPageMade(PageMade hook) { pageMade_.push_back(std::move(hook)); }
  void OnNewWindow(NewWindow handler) { newWindow_ = std::move(handler); }

  // The service's own site, by its root address: the program's windows show only its pages, and a
  // link the user clicks there to another site goes to `openElsewhere` (the user's browser). With
  // none set, pages are not held to a site.
  using OpenElsewhere = std::function<void(const QUrl& address)>;
  void KeepToSite(const QUrl& siteRoot, OpenElsewhere openElsewhere) {
    site_ = siteRoot;
    openElsewhere_ = std::move(openElsewhere);
  }
  const QUrl& Site() const { return site_; }
  void OpenElsewhereAt(const QUrl& address) const {
    if (openElsewhere_) openElsewhere_(address);
  }

  // Called by each page as it is made, and when it asks for a new window.
  void TellPageMade(QWebEnginePage& page) const;
  void AskNewWindow(QWebEngineNewWindowRequest& request, const QWidget* opener) const;

 private:
  // Made on the first need, from const callers too: pages hold the profile const.
  QString storageName_;
  char** arguments_;
  mutable QWebEngineProfile* profile_ = nullptr;
  mutable std::unique_ptr<CookieKeeper> cookieKeeper_;
  struct StartHook {
    bool bound;  // to a receiver, which may have gone
    QPointer<const QObject> receiver;
    std::function<void()> hook;
  };
  mutable std::vector<StartHook> whenStarted_;
  std::vector<PageMade> pageMade_;
  NewWindow newWindow_;
  QUrl site_;
  OpenElsewhere openElsewhere_;
};

}  // namespace zolvue::platform
