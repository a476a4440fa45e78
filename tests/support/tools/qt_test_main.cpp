// main() of the desktop tests: a private data and cache directory for the browser profile, the
// engine's sandbox off only for root, and an offscreen platform when there is no X server.
#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/tools/private_folders.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);

  QTemporaryDir home;
  if (!std::getenv("ZOLVUE_TEST_KEEP_XDG")) {
    zolvue::testing_support::UsePrivateFolders(home);
  }
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);

  // The engine reports its start-up parameters on every run; that is noise to a user.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZolvueTest"));
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
