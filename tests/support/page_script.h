#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;
class QWebEngineView;

namespace zolvue::testing_support {

// Runs a script in the page's own world and waits for its value (invalid after ten seconds).
QVariant RunScript(QWebEnginePage& page, const QString& script);

// A real mouse click (the left button unless told) on the middle of the element `selector` finds, so the page sees a user
// gesture. Fails the test when there is no such element.
void ClickElement(QWebEngineView& view, QWebEnginePage& page, const QString& selector, Qt::MouseButton button = Qt::LeftButton);

}  // namespace zolvue::testing_support
