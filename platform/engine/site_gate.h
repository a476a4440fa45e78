#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QWidget;

namespace zolvue::platform {

class Profile;

// What becomes of a main-frame navigation in one of the program's own windows, which show only the
// service's site (its host and the others of its registrable domain): the site's pages, the
// program's own loads and steps through the history go on; a page of another site goes to the
// user's browser when the user has just clicked or pressed a key in the page; anything else that
// would take the window elsewhere (a script, a redirect, a form, a pop-up through window.opener)
// is refused.
enum class SiteStep { Go, OpenElsewhere, Refuse };
// `takeUserInput` is asked only for a page of another site, and uses up the user's input.
SiteStep JudgeSiteStep(const QUrl& siteRoot, const QUrl& url, QWebEnginePage::NavigationType type, const std::function<bool()>& takeUserInput);

// Carries out the judgement for a page on `profile`: opens the user's browser, or tells the user
// in a note over `view` that the page was kept from leaving. Whether the page may go.
bool KeepToSite(const Profile& profile, QWidget* view, const QUrl& url, QWebEnginePage::NavigationType type, const std::function<bool()>& takeUserInput);

// The line that tells the user a page was kept from taking the window to `url`.
QString LeftSiteRefusedText(const QUrl& url);

// A pop-up's title: the page's own, and before it the host of a page of another site, so that
// such a page cannot pass for the program's.
QString PopupTitle(const QUrl& siteRoot, const QUrl& page, const QString& pageTitle);

}  // namespace zolvue::platform
