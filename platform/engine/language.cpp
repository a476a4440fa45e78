#include "platform/engine/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zolvue::platform {
namespace {

// Words of the engine's own that Debian's catalogue leaves in English.
class MissingWords : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char*, const char* sourceText, const char*, int) const override {
    // The title of the folder box <input type=file webkitdirectory> opens.
    if (qstrcmp(sourceText, "Select folder to upload") == 0) return QStringLiteral(u"选择要上传的文件夹");
    return {};
  }
};

const QLocale& Chinese() {
  static const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
  return chinese;
}

// A missing catalogue leaves that part in English; it is a dependency of the package.
void InstallCatalogue(const char* catalogue) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(Chinese(), QString::fromLatin1(catalogue), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}

}  // namespace

void SpeakChinese() {
  static bool spoken = false;
  if (spoken || !QCoreApplication::instance()) return;
  spoken = true;
  QLocale::setDefault(Chinese());
  InstallCatalogue("qtbase");
}

void SpeakChineseInTheEngine() {
  static bool spoken = false;
  if (spoken || !QCoreApplication::instance()) return;
  spoken = true;
  // Installed before the engine's catalogue, it is asked after it, so it only fills its gaps.
  QCoreApplication::installTranslator(new MissingWords(QCoreApplication::instance()));
  InstallCatalogue("qtwebengine");
}

}  // namespace zolvue::platform
