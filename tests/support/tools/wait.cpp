/*
 * Polls a condition while turning the Qt event loop, so the events a test waits for can be
 * delivered.
 */
#include "tests/support/tools/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace zolvue::testing_support {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    // Looks once more, as the last round may have fulfilled it.
    if (deadline.hasExpired()) return condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void Settle(int ms) {
  WaitUntil([] { return false; }, ms);
}

}  // namespace zolvue::testing_support
