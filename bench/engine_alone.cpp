// The engine alone: one QWebEngineView showing one address, on a persistent profile of its own in
// a fresh temporary folder, as Zolvue keeps one in the user's data folder. The benchmark holds
// Zolvue against it.
#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char* argv[]) {
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  const QUrl url = args.size() > 1 ? QUrl(args.last()) : QUrl();
  if (!url.isValid() || url.scheme().isEmpty()) {
    std::fprintf(stderr, "usage: zolvue-engine-alone URL\n");
    return 2;
  }

  QTemporaryDir storage;
  if (!storage.isValid()) return 1;
  int status = 0;
  {
    QWebEngineProfile profile(QStringLiteral("engine-alone"));
    profile.setPersistentStoragePath(storage.filePath(QStringLiteral("storage")));
    profile.setCachePath(storage.filePath(QStringLiteral("cache")));
    profile.setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile.setHttpCacheType(QWebEngineProfile::DiskHttpCache);

    QWebEngineView view;
    // The page goes before the profile, so the engine can write the profile out.
    auto* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    // The size of Zolvue's page area, so both draw the same pixels.
    view.resize(1013, 540);
    view.setWindowTitle(QStringLiteral("engine alone"));
    view.load(url);
    view.show();
    status = QApplication::exec();
  }
  return status;
}
