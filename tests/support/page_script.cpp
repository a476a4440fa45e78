/*
 * Turns the asynchronous runJavaScript into a blocking call: its callback stores the value and
 * sets the flag that WaitUntil waits on.
 */
#include "tests/support/page_script.h"

#include <QWebEnginePage>

#include "tests/support/wait.h"

namespace zolvue::testing_support {

QVariant RunScript(QWebEnginePage& page, const QString& script) {
  QVariant result;
  bool done = false;
  page.runJavaScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  WaitUntil([&] { return done; }, 10000);
  return result;
}

}  // namespace zolvue::testing_support
