#include "platform/engine/profile.h"

#include <QCoreApplication>
#include <QObject>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <array>
#include <string>
#include <utility>

#include "core/engine_switches.h"
#include "platform/engine/cookie_keeper.h"
#include "platform/engine/desktop_proxy.h"
#include "platform/engine/graphics.h"
#include "platform/engine/language.h"
#include "platform/engine/page_script.h"

namespace zolvue::platform {
namespace {

constexpr char kEngineSwitches[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kEngineAccessibility[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

bool& PagesExposed() {
  static bool exposed = false;
  return exposed;
}

bool& OptimizerOff() {
  static bool off = false;
  return off;
}

// V8's flags that keep pages' scripts out of TurboFan: --no-opt stops it optimizing JavaScript, and
// --no-validate-asm runs asm.js as the plain JavaScript it also is, where V8 would otherwise
// compile it through WebAssembly's pipeline straight with TurboFan. WebAssembly itself is left as
// it is: players decode with it, and --jitless, the one flag that would take TurboFan from it too,
// takes WebAssembly away altogether.
constexpr std::array kNoOptimizerFlags = {"--no-opt", "--no-validate-asm"};

// Pages of one site share one renderer, so the main window's lobby goes into the renderer that
// the version page has already started rather than waiting for one of its own. The engine reads
// its switches from the environment as it starts, with the first profile; the variable is put
// back straight after, so that programs started from here (the user's browser) never see it.
// The engine's language is fixed there too: left alone, it follows the system's locale.
//
// The engine's own media player on the session bus is switched off: it names no desktop entry and
// cannot raise the window, and Zolvue's stands in its place, so the desktop sees one.
//
// The desktop's proxy where the engine cannot read it itself, and WebRTC kept to the proxy: see
// desktop_proxy.h.
//
// The File System Access pickers (showOpenFilePicker, showSaveFilePicker, showDirectoryPicker) are
// taken from pages altogether: the engine opens, and on a save truncates, the file the user picks
// before it asks the program whether the page may write it. A page that wants a file from the user
// has <input type=file>, which only reads. Older engines name the interface FileSystemAccess.
QWebEngineProfile* MakeProfile(const QString& storageName, char** arguments) {
  ChooseDrawing();  // the engine takes its way of drawing as it starts
  SpeakChinese();
  SpeakChineseInTheEngine();
  const bool wasSet = qEnvironmentVariableIsSet(kEngineSwitches);
  const QByteArray before = qgetenv(kEngineSwitches);
  std::string switches =
      core::WithFeatureDisabled((before + " --process-per-site --lang=" + kEngineLanguage).trimmed().toStdString(), "HardwareMediaKeyHandling");
  for (const char* pickers : {"FileSystemAccessLocal", "FileSystemAccess"}) switches = core::WithBlinkFeatureDisabled(switches, pickers);
  if (OptimizerOff()) {
    for (const char* flag : kNoOptimizerFlags) switches = core::WithJavaScriptFlag(switches, flag);
  }
  switches = WithProxySwitches(switches);
  qputenv(kEngineSwitches, QByteArray::fromStdString(switches));
  // Left as the user set it otherwise, so that it can still be forced on by hand.
  if (PagesExposed()) qputenv(kEngineAccessibility, "1");
  QByteArray name = QCoreApplication::applicationName().toUtf8();
  char* const path = arguments ? std::exchange(arguments[0], name.data()) : nullptr;
  auto* profile = new QWebEngineProfile(storageName);
  if (arguments) arguments[0] = path;
  if (wasSet)
    qputenv(kEngineSwitches, before);
  else
    qunsetenv(kEngineSwitches);
  FollowProxyChanges(profile);
  return profile;
}

}  // namespace

void ExposePagesToAssistiveTechnology(bool on) { PagesExposed() = on; }

void RunScriptsWithoutOptimizer(bool on) { OptimizerOff() = on; }

Profile::Profile(const QString& storageName, char** arguments) : storageName_(storageName), arguments_(arguments) {}

QWebEngineProfile* Profile::Engine() const {
  if (profile_) return profile_;
  profile_ = MakeProfile(storageName_, arguments_);
  // Qt's default profile forgets everything on exit; a video service's users expect to stay
  // logged in, session cookies included.
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  profile_->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  profile_->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguage));
  // Zolvue shows one service: a frame of another site (an advert) gets no cookies and no storage
  // (localStorage, IndexedDB, Cache Storage), which the engine grants only where a cookie may go.
  profile_->cookieStore()->setCookieFilter([](const QWebEngineCookieStore::FilterRequest& request) { return !request.thirdParty; });
  cookieKeeper_ = std::make_unique<CookieKeeper>(*profile_->cookieStore());

  // Settings every page on the profile starts from, pop-ups included. The engine would hand a
  // link to an unknown scheme (mailto:, tel:, any program's own) to the desktop, which starts
  // whatever program claims it; no page of ours may start a program.
  QWebEngineSettings* settings = profile_->settings();
  settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  // As in any browser, a page opens a window only when the user asks with a click; Qt's default
  // lets a script open as many as it likes, from timers too.
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);

  // What the service's players need of a current browser that this engine lacks, supplied before
  // any script of the page runs, out of the page's reach.
  QWebEngineScript animationNames;
  animationNames.setName(QStringLiteral("quoted_animation_names"));
  animationNames.setSourceCode(PageScript("quoted_animation_names"));
  animationNames.setInjectionPoint(QWebEngineScript::DocumentCreation);
  animationNames.setWorldId(QWebEngineScript::ApplicationWorld);
  animationNames.setRunsOnSubFrames(true);
  profile_->scripts()->insert(animationNames);

  // A hook may make pages, or ask for more hooks; those run at once, the engine being up.
  for (auto& [bound, receiver, hook] : std::exchange(whenStarted_, {}))
    if (!bound || receiver) hook();
  return profile_;
}

void Profile::WhenStarted(const QObject* receiver, std::function<void()> hook) const {
  if (Started()) return hook();
  whenStarted_.push_back({receiver != nullptr, receiver, std::move(hook)});
}

// Every page must be gone before the profile, or the engine cannot flush the profile's data.
Profile::~Profile() {
  cookieKeeper_.reset();
  delete profile_;
}

void Profile::TellPageMade(QWebEnginePage& page) const {
  for (const auto& hook : pageMade_) hook(page);
}

void Profile::AskNewWindow(QWebEngineNewWindowRequest& request, const QWidget* opener) const {
  if (newWindow_) newWindow_(request, opener);
}

}  // namespace zolvue::platform
