#include "platform/engine/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zolvue::platform {
namespace {

// Words of Qt's own that Debian's catalogues leave in English. Installed before the catalogues, it
// is asked last, so it only fills their gaps.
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

}  // namespace

void SpeakChinese() {
  static bool spoken = false;
  if (spoken || !QCoreApplication::instance()) return;
  spoken = true;
  const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
  QLocale::setDefault(chinese);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  QCoreApplication::installTranslator(new MissingWords(QCoreApplication::instance()));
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
