/*
 * Reads a named script from the program's Qt resources, giving an empty string when it cannot be
 * opened.
 */
#include "platform/engine/page_script.h"

#include <QFile>

namespace zolvue::platform {

QString PageScript(const char* name) {
  QFile file(QStringLiteral(":/scripts/%1.js").arg(QLatin1String(name)));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace zolvue::platform
