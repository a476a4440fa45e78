/*
 * Bridges the engine's asynchronous script calls to tests that read straight through: a script is
 * sent, the event loop turns until its value arrives, and the caller gets it. Finding an element
 * is built on that, and clicking on finding.
 */
#include "tests/support/tools/page_script.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/tools/wait.h"

namespace zolvue::testing_support {

QVariant RunScript(QWebEnginePage& page, const QString& script) {
  // A script the page never answers (its renderer died) is answered when the page is destroyed,
  // long after this returned: the answer must land somewhere that still exists.
  struct Answer {
    QVariant value;
    bool done = false;
  };
  auto answer = std::make_shared<Answer>();
  page.runJavaScript(script, [answer](const QVariant& value) {
    answer->value = value;
    answer->done = true;
  });
  WaitUntil([&] { return answer->done; }, 10000);
  return answer->value;
}

// The selector is pasted between single quotes, so quotes inside it have to be double ones.
std::optional<QPoint> ElementCentre(QWebEnginePage& page, const QString& selector) {
  const auto box = RunScript(page, QStringLiteral("(() => { const r = document.querySelector('%1').getBoundingClientRect();"
                                                  " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                       .arg(selector))
                       .toList();
  // With no match the script throws, its value is no list, and the box comes out empty.
  if (box.size() != 2) return std::nullopt;
  return QPoint(static_cast<int>(box[0].toDouble()), static_cast<int>(box[1].toDouble()));
}

void ClickElement(QWebEngineView& view, QWebEnginePage& page, const QString& selector, Qt::MouseButton button) {
  const auto at = ElementCentre(page, selector);
  ASSERT_TRUE(at) << selector.toStdString() << " on " << page.url().toString().toStdString();
  // The web view passes its input to a proxy widget, so a click sent to the view itself may not
  // reach the page.
  QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
  QTest::mouseClick(target, button, {}, *at);
}

}  // namespace zolvue::testing_support
