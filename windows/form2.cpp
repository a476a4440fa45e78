#include "windows/form2.h"

#include <QCloseEvent>
#include <QUrl>

#include "core/page_table.h"
#include "platform/browser.h"
#include "platform/desktop.h"
#include "platform/web_address.h"
#include "windows/form2_skin.h"
#include "windows/window_placement.h"

namespace zolvue::windows {
namespace {

// Where the splash says what happened, and the room above its action words, in twips.
constexpr float kFailureTop = 1960;
constexpr float kLineGap = 30;

}  // namespace

Form2::Form2(core::WindowFlow& flow, platform::Desktop& desktop, platform::BrowserFactory& browsers, const core::PageTable& pages, Options options)
    : SkinnedWindow(Taskbar::Unlisted, kForm2Skin, desktop, &browsers), flow_(flow), pages_(pages) {
  // The user never sees these pages and never asked them for a file; a version page that turns
  // out to be one (or redirects to one) must not land in the download folder.
  skin_.BrowserControl(form2::WebBrowser1).RefuseDownloads();
  skin_.BrowserControl(form2::WebBrowser2).RefuseDownloads();
  versionTimeout_.setSingleShot(true);
  versionTimeout_.setInterval(options.versionTimeout);

  connect(&versionTimeout_, &QTimer::timeout, this, [this] {
    skin_.BrowserControl(form2::WebBrowser1).Stop();
    Act(core::UpdateVerdict::ConnectionFailed);
  });
  connect(&skin_.BrowserControl(form2::WebBrowser1), &platform::Browser::DocumentComplete, this, &Form2::OnVersionPageComplete);
  // A check whose renderer died will get no answer.
  connect(&skin_.BrowserControl(form2::WebBrowser1), &platform::Browser::RendererGone, this, [this] {
    if (!versionTimeout_.isActive()) return;
    versionTimeout_.stop();
    Act(core::UpdateVerdict::ConnectionFailed);
  });

  skin_.OnClick(form2::Label2, [this] { CheckVersion(); });
  skin_.OnClick(form2::Label3, [this] { flow_.QuitNow(); });
  skin_.OnClick(form2::Label4, [this] {
    desktop_.LaunchExternal(QString::fromStdString(pages_.DownloadPage()));
    flow_.QuitNow();
  });
  skin_.OnClick(form2::Label5, [this] { OpenMain(); });
  // Esc on the update question is its no, as in any question box: 不更新.
  skin_.OnKey(Qt::Key_Escape, [this] {
    if (skin_.Visible(form2::Label5)) OpenMain();
  });
}

void Form2::Load() {
  const core::Rect picture = skin_.Geometry(form2::Image1);
  SizeAndCentre(*this, picture.width, picture.height, desktop_.UsableAreaTwips(this));
  CheckVersion();
  skin_.BrowserControl(form2::WebBrowser2).Navigate(QString::fromStdString(pages_.StatisticsPage()));
}

// The splash has no close button, but a window manager can still close it (Alt+F4). Hidden,
// it would leave the program running with no window and no tray icon; take it as "关闭".
void Form2::closeEvent(QCloseEvent* event) {
  event->ignore();
  flow_.QuitNow();
}

void Form2::CheckVersion() {
  skin_.BrowserControl(form2::WebBrowser1).Navigate(QString::fromStdString(pages_.VersionPage()));
  versionTimeout_.start();
}

// The splash never shows again once the main window is open, so its pages and their renderers go.
void Form2::OpenMain() {
  flow_.OpenMain();
  for (const std::string_view browser : {form2::WebBrowser1, form2::WebBrowser2}) skin_.BrowserControl(browser).Release();
}

void Form2::OnVersionPageComplete() {
  versionTimeout_.stop();
  const platform::Browser& browser = skin_.BrowserControl(form2::WebBrowser1);
  const auto markup = browser.RootMarkup();
  // A document without a root element (a non-HTML answer) is not the service either. Nor is an
  // answer from another site that a redirect led to: it could open the program or offer its own
  // download in the service's name.
  const bool fromService = platform::IsSiteAddress(QUrl(browser.DocumentAddress()), QUrl(QString::fromStdString(pages_.VersionPage())));
  Act(markup && fromService ? core::ClassifyVersionPage(*markup) : core::UpdateVerdict::ConnectionFailed);
}

void Form2::Act(core::UpdateVerdict verdict) {
  switch (verdict) {
    case core::UpdateVerdict::ConnectionFailed: {
      // The proxy the user set, where it is what failed, is named: that is what to check.
      // Its longer line goes a line higher, clear of 关闭 and 重试.
      const QString proxy = skin_.BrowserControl(form2::WebBrowser1).ProxyFailure();
      skin_.SetText(form2::Label1, proxy.isEmpty() ? QStringLiteral("服务器连接失败") : proxy);
      core::Rect place = skin_.Geometry(form2::Label1);
      place.top = proxy.isEmpty() ? kFailureTop : kFailureTop - place.height - kLineGap;
      skin_.SetGeometry(form2::Label1, place);
      skin_.SetVisible(form2::Label2, true);
      skin_.SetVisible(form2::Label3, true);
      break;
    }
    case core::UpdateVerdict::UpToDate:
      OpenMain();
      break;
    case core::UpdateVerdict::UpdateAvailable:
      skin_.SetText(form2::Label1, QStringLiteral("发现有更新"));
      skin_.SetVisible(form2::Label4, true);
      skin_.SetVisible(form2::Label5, true);
      break;
  }
}

}  // namespace zolvue::windows
