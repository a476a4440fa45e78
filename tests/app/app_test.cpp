#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sessions/x_session.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"

namespace zolvue {
namespace {

using testing_support::ChildProcess;
using testing_support::DemoServer;
using testing_support::Settle;
using testing_support::WaitUntil;

constexpr int kStartMs = 60000;

// A home of the program's own: profile, caches, settings and the runtime folder where the lock
// lives, apart from the user's and from every other test's. The program is a copy of its own, as
// data.dat lives beside the executable; the first-run note has been read long ago, since no one
// is there to answer it.
class PrivateHome {
 public:
  PrivateHome() {
    for (const char* dir : {"home/.config", "home/.local/share", "home/.cache", "runtime", "app"}) QDir().mkpath(root_.filePath(QString::fromLatin1(dir)));
    QFile::setPermissions(Runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::copy(QStringLiteral(ZOLVUE_EXECUTABLE), Executable());
    QFile tip(root_.filePath(QStringLiteral("app/data.dat")));
    if (tip.open(QIODevice::WriteOnly)) tip.write("on\r\n");
  }

  QString Executable() const { return root_.filePath(QStringLiteral("app/zolvue")); }

  QString Runtime() const { return root_.filePath(QStringLiteral("runtime")); }
  QStringList RuntimeFiles() const { return QDir(Runtime()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot); }
  QStringList Locks() const { return QDir(Runtime()).entryList({QStringLiteral("*.lock")}, QDir::Files); }

  // "NAME=value" lines over the test's own environment.
  std::vector<std::string> Environment() const {
    const std::string home = root_.filePath(QStringLiteral("home")).toStdString();
    std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
                                    "XDG_CACHE_HOME=" + home + "/.cache", "XDG_RUNTIME_DIR=" + Runtime().toStdString()};
    if (geteuid() == 0) env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    return env;
  }

  QProcessEnvironment ProcessEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& line : Environment()) {
      const auto equals = line.find('=');
      env.insert(QString::fromStdString(line.substr(0, equals)), QString::fromStdString(line.substr(equals + 1)));
    }
    return env;
  }

 private:
  QTemporaryDir root_;
};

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
  for (const char* root :
       {"ftp://www.zolvue.com", "http://host/path", "http://host?x=1", "www.zolvue.com", "http://", "http://a b", "http://host:99999", "file:///etc/passwd"}) {
    const auto run = RunToEnd({QStringLiteral("--site-root"), QString::fromUtf8(root)});
    EXPECT_EQ(run.exitCode, 2) << root;
    EXPECT_TRUE(run.errors.contains(QStringLiteral("invalid site root"))) << root << ": " << run.errors.toStdString();
  }
}

// Both only print, so they answer on a terminal with no display to connect to.
TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  const struct {
    const char* option;
    const char* printed;
  } cases[] = {
      {"--version", "Zolvue 1.1"}, {"-v", "Zolvue 1.1"}, {"--help", "--site-root <URL>"}, {"-h", "--site-root <URL>"}, {"--help", "--no-js-optimizer"}};
  for (const auto& c : cases) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZOLVUE_EXECUTABLE), {QString::fromLatin1(c.option)});
    ASSERT_TRUE(process.waitForFinished(20000)) << c.option;
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.option;
    EXPECT_EQ(process.exitCode(), 0) << c.option;
    EXPECT_TRUE(process.readAllStandardOutput().contains(c.printed)) << c.option;
  }
}

// The program as a user starts it: the splash checks the version page, the main window opens on
// the lobby, and a termination request from the session ends it cleanly.
TEST(Program, StartsAgainstTheServiceAndEndsCleanlyWhenTheSessionAsks) {
  DemoServer server;
  PrivateHome home;
  QProcess process;
  process.setProcessEnvironment(home.ProcessEnvironment());
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(home.Executable(), {QStringLiteral("--site-root"), server.Root() + QStringLiteral("/")});
  ASSERT_TRUE(process.waitForStarted());
  // The lobby loads while the version is checked: both are asked for, in no set order.
  EXPECT_TRUE(WaitUntil([&] { return server.Site().Hits("/zvrom/zvplay.html") == 1 && server.Site().Hits("/zvpcs.asp") == 1; }, 30000))
      << "version page asked for " << server.Site().Hits("/zvpcs.asp") << " times";
  Settle(500);
  EXPECT_EQ(server.Site().Hits("/zvpcs.asp"), 1u);
  EXPECT_EQ(server.Site().Hits("/zvtj.html"), 1u);

  process.terminate();
  ASSERT_TRUE(process.waitForFinished(15000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
}

// The program started as a user would, but in its own home and without a screen: these tests
// look at processes, files and what reaches the service, not at windows.
std::optional<ChildProcess> StartProgram(const PrivateHome& home, const DemoServer& server, std::vector<std::string> prefix = {}, std::string outputFile = {}) {
  auto argv = std::move(prefix);
  argv.insert(argv.end(), {home.Executable().toStdString(), "--site-root", server.Root().toStdString()});
  auto env = home.Environment();
  env.push_back("QT_QPA_PLATFORM=offscreen");
  return ChildProcess::Start({.argv = argv, .environment = env, .outputFile = std::move(outputFile)});
}

// What the service has been asked so far, page by page.
std::vector<std::uint64_t> Requests(DemoServer& server) {
  std::vector<std::uint64_t> hits;
  for (const char* path : {"/zvpcs.asp", "/zvtj.html", "/zvrom/zvplay.html"}) hits.push_back(server.Site().Hits(path));
  return hits;
}

TEST(SingleInstance, LaterStartsHandTheirTurnToTheRunningProgramAndLeave) {
  const struct {
    const char* name;
    demo::VersionState state;
  } cases[] = {
      {"with the main window up", demo::VersionState::Current},
      {"with the splash still checking", demo::VersionState::Hang},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoServer server(c.state);
    PrivateHome home;
    auto first = StartProgram(home, server);
    ASSERT_TRUE(first);
    // The program is up once the splash has asked for the version and statistics pages and the
    // main window, still unseen, for the lobby, in no set order.
    ASSERT_TRUE(WaitUntil([&] { return Requests(server) == std::vector<std::uint64_t>{1, 1, 1}; }, kStartMs));
    ASSERT_EQ(home.Locks().size(), 1u) << home.RuntimeFiles().join(' ').toStdString();
    const auto before = Requests(server);

    for (int i = 0; i < 2; ++i) {
      auto later = StartProgram(home, server);
      ASSERT_TRUE(later);
      EXPECT_EQ(later->WaitForExit(kStartMs), 0) << "start " << i + 2;
    }
    EXPECT_EQ(Requests(server), before) << "a later start asked the service for something";
    EXPECT_TRUE(first->Running());

    first->Signal(SIGTERM);
    EXPECT_EQ(first->WaitForExit(kStartMs), 0);
    EXPECT_EQ(home.RuntimeFiles(), QStringList{}) << "the lock and the socket go with the program";
  }
}

TEST(SingleInstance, ALockLeftByAKilledProgramNeverBlocksTheNextStart) {
  DemoServer server;
  PrivateHome home;
  auto killed = StartProgram(home, server);
  ASSERT_TRUE(killed);
  ASSERT_TRUE(WaitUntil([&] { return server.Site().Hits("/zvrom/zvplay.html") == 1 && server.Site().Hits("/zvpcs.asp") == 1; }, kStartMs));
  killed->Signal(SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return !killed->Running(); }, kStartMs));
  ASSERT_EQ(home.Locks().size(), 1u) << "nothing was left behind to take over";

  auto next = StartProgram(home, server);
  ASSERT_TRUE(next);
  EXPECT_TRUE(WaitUntil([&] { return server.Site().Hits("/zvrom/zvplay.html") == 2 && server.Site().Hits("/zvpcs.asp") == 2; }, kStartMs))
      << "the next start did not open";
  EXPECT_TRUE(next->Running());

  // It holds the lock now: a start after it hands over, as to any running program.
  auto later = StartProgram(home, server);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->WaitForExit(kStartMs), 0);
  EXPECT_EQ(server.Site().Hits("/zvpcs.asp"), 2u);
  next->Signal(SIGTERM);
  EXPECT_EQ(next->WaitForExit(kStartMs), 0);
}

TEST(SingleInstance, AStartBesideAProgramThatDoesNotAnswerLeavesItsProfileAlone) {
  DemoServer server;
  PrivateHome home;
  auto frozen = StartProgram(home, server);
  ASSERT_TRUE(frozen);
  ASSERT_TRUE(WaitUntil([&] { return Requests(server) == std::vector<std::uint64_t>{1, 1, 1}; }, kStartMs));
  frozen->Signal(SIGSTOP);
  const auto before = Requests(server);

  QTemporaryDir output;
  const QString said = output.filePath(QStringLiteral("later.log"));
  auto later = StartProgram(home, server, {}, said.toStdString());
  ASSERT_TRUE(later);
  // It gives the running program half a minute to answer, then gives up rather than start a
  // second engine on the same profile.
  EXPECT_EQ(later->WaitForExit(2 * kStartMs), 1);
  QFile log(said);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("already running but does not answer"));
  EXPECT_EQ(Requests(server), before);

  frozen->Signal(SIGCONT);
  auto next = StartProgram(home, server);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->WaitForExit(kStartMs), 0) << "once it answers again, a start hands over as before";
  EXPECT_TRUE(frozen->Running());
}

// The blocked waiters on a file's lock, from the kernel's list of locks.
int WaitersOn(const std::string& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return -1;
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  int waiters = 0;
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) ++waiters;
  return waiters;
}

TEST(SingleInstance, StartsAtTheSameInstantEndWithExactlyOneProgram) {
  if (!testing_support::ToolsInstalled({"flock"})) GTEST_SKIP() << "needs flock (util-linux)";
  for (const int starts : {2, 3}) {
    SCOPED_TRACE(std::to_string(starts) + " starts");
    DemoServer server;
    PrivateHome home;
    // Every start waits behind a lock the test holds; letting go releases them all at once.
    const std::string gate = home.Runtime().toStdString() + "/../gate";
    const int gateFd = ::open(gate.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(gateFd, 0);
    ASSERT_EQ(::flock(gateFd, LOCK_EX), 0);
    std::vector<ChildProcess> programs;
    for (int i = 0; i < starts; ++i) {
      auto program = StartProgram(home, server, {"flock", "--shared", gate});
      ASSERT_TRUE(program);
      programs.push_back(std::move(*program));
    }
    ASSERT_TRUE(WaitUntil([&] { return WaitersOn(gate) == starts; }, kStartMs)) << WaitersOn(gate) << " waiting";
    ::flock(gateFd, LOCK_UN);
    ::close(gateFd);

    const auto running = [&] { return std::count_if(programs.begin(), programs.end(), [](ChildProcess& p) { return p.Running(); }); };
    ASSERT_TRUE(WaitUntil([&] { return running() <= 1; }, kStartMs)) << running() << " still running";
    ASSERT_EQ(running(), 1);
    for (auto& program : programs) {
      if (!program.Running()) {
        EXPECT_EQ(program.WaitForExit(0), 0);
      }
    }
    EXPECT_TRUE(WaitUntil([&] { return server.Site().Hits("/zvrom/zvplay.html") == 1 && server.Site().Hits("/zvpcs.asp") >= 1; }, kStartMs));
    EXPECT_EQ(server.Site().Hits("/zvpcs.asp"), 1u) << "more than one program checked the version";
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(home.Locks().size(), 1u);
  }
}

TEST(SingleInstance, HelpVersionAndABadSiteRootLeaveTheLockAlone) {
  const auto run = [](const PrivateHome& home, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = home.ProcessEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(home.Executable(), arguments);
    process.waitForFinished(kStartMs);
    return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()));
  };
  const struct {
    QStringList arguments;
    int exitCode;
    QString says;
  } cases[] = {
      {{QStringLiteral("--version")}, 0, QStringLiteral("1.1")},
      {{QStringLiteral("--help")}, 0, QStringLiteral("--site-root")},
      {{QStringLiteral("--site-root"), QStringLiteral("ftp://x")}, 2, QStringLiteral("invalid site root")},
  };
  PrivateHome alone;
  for (const auto& c : cases) {
    const auto [exitCode, said] = run(alone, c.arguments);
    EXPECT_EQ(exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
    EXPECT_EQ(alone.RuntimeFiles(), QStringList{}) << c.arguments.join(' ').toStdString();
  }

  // Beside a running program they still answer for themselves.
  DemoServer server;
  PrivateHome shared;
  auto program = StartProgram(shared, server);
  ASSERT_TRUE(program);
  ASSERT_TRUE(WaitUntil([&] { return server.Site().Hits("/zvrom/zvplay.html") == 1 && server.Site().Hits("/zvpcs.asp") == 1; }, kStartMs));
  for (const auto& c : cases) {
    const auto [exitCode, said] = run(shared, c.arguments);
    EXPECT_EQ(exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
  }
  EXPECT_TRUE(program->Running());
  EXPECT_EQ(server.Site().Hits("/zvpcs.asp"), 1u);
}

}  // namespace
}  // namespace zolvue
