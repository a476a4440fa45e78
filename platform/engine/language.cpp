#include "platform/engine/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zolvue::platform {

void SpeakChinese() {
  static bool spoken = false;
  if (spoken || !QCoreApplication::instance()) return;
  spoken = true;
  const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
  QLocale::setDefault(chinese);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* catalogue : {"qtbase", "qtwebengine"}) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // A missing catalogue leaves that part in English; it is a dependency of the package.
    if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), folder))
      QCoreApplication::installTranslator(translator);
    else
      delete translator;
  }
}

}  // namespace zolvue::platform
