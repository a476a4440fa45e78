/*
 * Sends SIGKILL to a page's renderer, but only for a positive pid, since 0 would signal the test's
 * own group.
 */
#include "tests/support/tools/renderer.h"

#include <QWebEnginePage>

#include <signal.h>

namespace zolvue::testing_support {

bool KillRenderer(QWebEnginePage& page) {
  const qint64 pid = page.renderProcessPid();
  return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

}  // namespace zolvue::testing_support
