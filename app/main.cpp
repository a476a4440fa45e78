#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pictures.h"
#include "core/page_table.h"
#include "core/program_name.h"
#include "core/window_system.h"
#include "platform/desktop/assistive_technology.h"
#include "platform/desktop/qt_desktop.h"
#include "platform/desktop/single_instance.h"
#include "platform/desktop/termination.h"
#include "platform/engine/download_saver.h"
#include "platform/engine/language.h"
#include "platform/engine/profile.h"
#include "platform/engine/web_engine.h"
#include "platform/media/media_keys.h"
#include "platform/media/media_session.h"
#include "platform/media/mpris_player.h"
#include "windows/program.h"

namespace {

// The site root from --site-root, or the built-in one. A bad value is refused whole.
std::optional<std::string> SiteRoot(const QCommandLineParser& parser, const QCommandLineOption& option) {
  const std::string text = parser.isSet(option) ? parser.value(option).toStdString() : std::string(zolvue::core::DefaultSiteRoot());
  auto result = zolvue::core::ParseSiteRoot(text);
  if (!result.root) std::fprintf(stderr, "zolvue: %s\n", result.error.c_str());
  return result.root;
}

// --help and --version only print, so they must work where there is no display to connect to
// (a terminal over ssh, a packaging script).
bool AsksOnlyForText(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "-?" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version") return true;
  }
  return false;
}

zolvue::core::SessionFacts SessionFacts(int argc, char* argv[]) {
  zolvue::core::SessionFacts facts;
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) facts.qtPlatform = qgetenv("QT_QPA_PLATFORM").toStdString();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=") || arg.starts_with("--platform=")) facts.qtPlatform = std::string(arg);
  }
  facts.waylandDisplay = qgetenv("WAYLAND_DISPLAY").toStdString();
  facts.display = qgetenv("DISPLAY").toStdString();
  facts.sessionType = qgetenv("XDG_SESSION_TYPE").toStdString();
  return facts;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The engine reports its start-up parameters on every run; that is noise to a user.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  QCoreApplication::setApplicationName(QString::fromLatin1(zolvue::core::kProgramName));
  QCoreApplication::setApplicationVersion(QStringLiteral("1.1"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Zolvue, the desktop client of the Zolvue video service"));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption siteRootOption(QStringLiteral("site-root"), QStringLiteral("Address of the service (http or https, host, optional port)."),
                                          QStringLiteral("URL"));
  parser.addOption(siteRootOption);
  const QCommandLineOption noOptimizerOption(QStringLiteral("no-js-optimizer"),
                                             QStringLiteral("Run pages' JavaScript without V8's optimizing compiler: fewer ways into the engine, "
                                                            "slower pages heavy in script."));
  parser.addOption(noOptimizerOption);
  if (AsksOnlyForText(argc, argv)) {
    QCoreApplication text(argc, argv);
    parser.process(text);  // prints and exits
    return 0;
  }

  // Through XWayland where there is one, so the skin can place its windows; added to the command
  // line rather than the environment, so programs started from here choose for themselves.
  std::vector<char*> arguments(argv, argv + argc);
  std::string platformArgument = "-platform";
  std::string platform;
  if (const auto chosen = zolvue::core::ChooseQtPlatform(SessionFacts(argc, argv))) {
    platform = *chosen;
    arguments.push_back(platformArgument.data());
    arguments.push_back(platform.data());
  }
  int qtArgc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  QApplication app(qtArgc, arguments.data());
  zolvue::platform::SpeakChinese();
  QApplication::setDesktopFileName(QString::fromLatin1(zolvue::core::kDesktopEntry));
  QApplication::setWindowIcon(zolvue::assets::WindowIcon());
  // Every window may be hidden while the program lives on in the tray; only QuitNow ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  parser.process(app);

  const auto root = SiteRoot(parser, siteRootOption);
  if (!root) return 2;

  // One program per user data folder, where the browser profile lives: two on one profile would
  // damage it. Taken before the engine starts, the lock is let go only after the profile is written.
  zolvue::platform::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  switch (instance.Claim()) {
    case zolvue::platform::SingleInstance::Role::First:
      break;
    case zolvue::platform::SingleInstance::Role::Forwarded:
      return 0;
    case zolvue::platform::SingleInstance::Role::NoAnswer:
      std::fprintf(stderr, "zolvue: Zolvue is already running but does not answer\n");
      return 1;
  }

  // The film playing in any page, for the desktop's media controls and the keyboard's media keys.
  // It outlives every page, so a page's last report never finds it gone.
  zolvue::platform::MediaSession media;
  // Read by the engine as it starts.
  zolvue::platform::RunScriptsWithoutOptimizer(parser.isSet(noOptimizerOption));
  // Made before the windows so that it is destroyed after every page of theirs; the engine itself
  // starts behind the splash, which needs none of it.
  zolvue::platform::WebEngine engine(QStringLiteral("zolvue"), arguments.data(), zolvue::platform::WebEngine::Starting::WhenAsked);
  engine.OnPageMade([&media](QWebEnginePage& page) { media.Watch(page); });
  zolvue::platform::QtDesktop desktop(QString::fromStdString(*root));
  // The skin shows the service's site only; a link the user clicks to another site opens in their
  // browser, through the desktop, the one place that starts other programs.
  engine.KeepToSite(QUrl(QString::fromStdString(*root)), [&desktop](const QUrl& address) { desktop.OpenOtherSite(address.toString(QUrl::FullyEncoded)); });
  // What a page offers for download is kept in the user's download folder, never opened.
  std::optional<zolvue::platform::DownloadSaver> downloads;
  zolvue::windows::Program program(desktop, engine, zolvue::core::PageTable(*root), {});
  instance.OnBringForward([&program] { program.BringForward(); });
  std::optional<zolvue::platform::MprisPlayer> mediaPlayer;
  std::optional<zolvue::platform::MediaKeys> mediaKeys;
  zolvue::platform::QuitOnTerminationRequest([&desktop] { desktop.QuitNow(); });
  program.Start([&] {
    // The site is read aloud only where assistive technology is at work: the engine's
    // accessibility costs every page, and the engine takes the choice as it starts.
    zolvue::platform::ExposePagesToAssistiveTechnology(zolvue::platform::AssistiveTechnologyActive());
    // The splash's pages leave for the service as the engine starts; a page offers a file only
    // from the event loop, so the saver made next hears every offer.
    engine.Start();
    downloads.emplace(*engine.Profile(), desktop, zolvue::platform::DefaultDownloadFolder());
    // What only later starts and the desktop's media controls wait on comes after the lobby has
    // been asked for too; a later start meanwhile waits to be answered.
    QMetaObject::invokeMethod(
        &app,
        [&] {
          instance.Listen();
          mediaPlayer.emplace(media, [&program] { program.BringForward(); });
          mediaKeys.emplace(media);
        },
        Qt::QueuedConnection);
  });
  return QApplication::exec();
}
