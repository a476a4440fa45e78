#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/demo_server.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait.h"

namespace zolvue {
namespace {

using testing_support::DemoServer;
using testing_support::Settle;
using testing_support::WaitUntil;

struct Run {
  int exitCode = -1;
  QString errors;
};

Run RunToEnd(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(ZOLVUE_EXECUTABLE), arguments);
  process.waitForFinished(20000);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

TEST(CommandLine, ABadSiteRootIsRefusedBeforeAnythingStarts) {
  for (const char* root : {"ftp://www.zolvue.com", "http://host/path", "http://host?x=1", "www.zolvue.com", "http://", "http://a b",
                           "http://host:99999", "file:///etc/passwd"}) {
    const auto run = RunToEnd({QStringLiteral("--site-root"), QString::fromUtf8(root)});
    EXPECT_EQ(run.exitCode, 2) << root;
    EXPECT_TRUE(run.errors.contains(QStringLiteral("invalid site root"))) << root << ": " << run.errors.toStdString();
  }
}

TEST(CommandLine, HelpAndVersion) {
  QProcess process;
  process.start(QStringLiteral(ZOLVUE_EXECUTABLE), {QStringLiteral("--version")});
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_TRUE(process.readAllStandardOutput().contains("1.1"));
}

// The program as a user starts it: the splash checks the version page, the main window opens on
// the lobby, and a termination request from the session ends it cleanly.
TEST(Program, StartsAgainstTheServiceAndEndsCleanlyWhenTheSessionAsks) {
  DemoServer server;
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(QStringLiteral(ZOLVUE_EXECUTABLE), {QStringLiteral("--site-root"), server.Root() + QStringLiteral("/")});
  ASSERT_TRUE(process.waitForStarted());
  EXPECT_TRUE(WaitUntil([&] { return server.Site().hits("/zvrom/zvplay.html") == 1; }, 30000))
      << "version page asked for " << server.Site().hits("/zvpcs.asp") << " times";
  Settle(500);
  EXPECT_EQ(server.Site().hits("/zvpcs.asp"), 1u);
  EXPECT_EQ(server.Site().hits("/zvtj.html"), 1u);

  process.terminate();
  ASSERT_TRUE(process.waitForFinished(15000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace
}  // namespace zolvue
