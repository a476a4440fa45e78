#pragma once

#include <QPoint>
#include <QString>
#include <QVariant>

#include <optional>

class QWebEnginePage;
class QWebEngineView;

namespace zolvue::testing_support {

// Runs a script in the page's own world and waits for its value (invalid after ten seconds).
QVariant RunScript(QWebEnginePage& page, const QString& script);

// The middle of the element `selector` finds, in the page's own coordinates; none when there is
// no such element.
std::optional<QPoint> ElementCentre(QWebEnginePage& page, const QString& selector);

// A real mouse click (the left button unless told) on the middle of the element `selector` finds, so the page sees a user
// gesture. Fails the test when there is no such element.
void ClickElement(QWebEngineView& view, QWebEnginePage& page, const QString& selector, Qt::MouseButton button = Qt::LeftButton);

}  // namespace zolvue::testing_support
