#include "platform/engine/site_gate.h"

#include "core/program_name.h"
#include "core/same_site.h"
#include "platform/engine/page_note.h"
#include "platform/engine/profile.h"
#include "platform/web_address.h"

namespace zolvue::platform {
namespace {

// An international name is shown as it is sent (xn--…): its letters could pass for the site's.
QString HostOf(const QUrl& url) { return url.host(QUrl::FullyEncoded); }

bool OnSite(const QUrl& siteRoot, const QUrl& url) { return IsWebAddress(url) && core::IsSameSite(HostOf(url).toStdString(), HostOf(siteRoot).toStdString()); }

constexpr int kNoteMs = 6000;

}  // namespace

SiteStep JudgeSiteStep(const QUrl& siteRoot, const QUrl& url, QWebEnginePage::NavigationType type, const std::function<bool()>& takeUserInput) {
  if (!IsWebAddress(siteRoot) || OnSite(siteRoot, url)) return SiteStep::Go;
  switch (type) {
    // The program's own load, a reload and the history hold only what was let in already.
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeReload:
    case QWebEnginePage::NavigationTypeBackForward:
      return SiteStep::Go;
    // What the form would send cannot go with the address to the browser.
    case QWebEnginePage::NavigationTypeFormSubmitted:
      return SiteStep::Refuse;
    // A link, a script or a redirect after it: the user's browser, only at the user's word.
    default:
      return takeUserInput() ? SiteStep::OpenElsewhere : SiteStep::Refuse;
  }
}

bool KeepToSite(const Profile& profile, QWidget* view, const QUrl& url, QWebEnginePage::NavigationType type, const std::function<bool()>& takeUserInput) {
  switch (JudgeSiteStep(profile.Site(), url, type, takeUserInput)) {
    case SiteStep::Go:
      return true;
    case SiteStep::OpenElsewhere:
      profile.OpenElsewhereAt(url);
      return false;
    case SiteStep::Refuse:
      ShowPageNote(view, QStringLiteral("leftSiteRefused"), LeftSiteRefusedText(url), kNoteMs);
      return false;
  }
  return false;
}

QString LeftSiteRefusedText(const QUrl& url) { return QStringLiteral(u"已阻止网页转到其他网站：%1").arg(HostOf(url)); }

QString PopupTitle(const QUrl& siteRoot, const QUrl& page, const QString& pageTitle) {
  const QString program = QString::fromLatin1(core::kProgramName);
  if (IsWebAddress(siteRoot) && IsWebAddress(page) && !OnSite(siteRoot, page)) {
    const QString host = HostOf(page);
    // A title that is only the page's address would name the host twice.
    if (pageTitle.isEmpty() || pageTitle.contains(host)) return host;
    return host + QStringLiteral(u" — ") + pageTitle;
  }
  return pageTitle.isEmpty() ? program : pageTitle + QStringLiteral(" - ") + program;
}

}  // namespace zolvue::platform
