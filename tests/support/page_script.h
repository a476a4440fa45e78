#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;

namespace zolvue::testing_support {

// Runs a script in the page's own world and waits for its value (invalid after ten seconds).
QVariant RunScript(QWebEnginePage& page, const QString& script);

}  // namespace zolvue::testing_support
