// The program as a normal user runs it keeps the engine's sandbox on: the processes that run its
// pages are walled off by seccomp and by namespaces of their own. Run as root, the test becomes
// the unprivileged user "nobody" for the program (Chromium's sandbox refuses root); otherwise it
// runs the program as the user running the test.
#include <QString>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sessions/x_session.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/processes.h"
#include "tests/support/tools/unprivileged.h"
#include "tests/support/tools/wait.h"

namespace zolvue {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::DemoServer;
using testing_support::Descendants;
using testing_support::Process;
using testing_support::ReadProcess;
using testing_support::RunTool;
using testing_support::ToolsInstalled;
using testing_support::WaitUntil;

constexpr int kStartMs = 60000;

// The processes that run pages: the engine forks them, busy with threads, from its zygote (not
// from the one it keeps for helpers that go without this sandbox, marked --no-zygote-sandbox).
std::vector<Process> PageProcesses(pid_t program) {
  const auto descendants = Descendants(program);
  std::vector<Process> pages;
  for (const Process& process : descendants) {
    const auto parent = std::find_if(descendants.begin(), descendants.end(), [&](const Process& p) { return p.pid == process.parent; });
    if (parent == descendants.end() || !parent->Has("--type=zygote") || parent->Has("--no-zygote-sandbox")) continue;
    if (process.status.count("Threads") && std::atoi(process.status.at("Threads").c_str()) > 1) pages.push_back(process);
  }
  return pages;
}

bool Sandboxed(const Process& page, const Process& program) {
  return page.status.count("Seccomp") && page.status.at("Seccomp") == "2" && !page.Has("--no-sandbox") &&
         page.namespaces.at("user") != program.namespaces.at("user") && page.namespaces.at("pid") != program.namespaces.at("pid") &&
         page.namespaces.at("net") != program.namespaces.at("net");
}

TEST(Sandbox, ThePagesOfTheProgramRunInTheEnginesSandbox) {
  const bool root = geteuid() == 0;
  // Root runs the program as nobody, with no groups and no capabilities left.
  std::vector<std::string> asUser;
  if (root) {
    if (!ToolsInstalled({"setpriv"})) GTEST_SKIP() << "needs setpriv (util-linux) to run the program as an unprivileged user";
    asUser = AsNobody();
  }
  if (!ToolsInstalled({"unshare"})) GTEST_SKIP() << "needs unshare (util-linux) to find out whether this machine allows the sandbox";
  if (ReadProcess(getpid())->status.count("Seccomp") == 0) GTEST_SKIP() << "this kernel has no seccomp, so the engine cannot sandbox its pages here";
  // The engine's sandbox puts every page in user, process and network namespaces of its own.
  auto probe = asUser;
  probe.insert(probe.end(), {"sh", "-c", "unshare --user --pid --net --fork true 2>&1; echo \"exit $?\""});
  const auto probed = RunTool(probe);
  if (!probed || probed->find("exit 0") == std::string::npos)
    GTEST_SKIP() << "an unprivileged user may not make user namespaces on this machine (" << (probed ? *probed : std::string("no answer"))
                 << "), so the engine cannot sandbox its pages here";

  // A home of the program's own, and a copy of the program beside its data.dat (the first-run
  // note long read), all the user's, wherever the build tree is and whoever may read it.
  char pattern[] = "/tmp/zolvue-sandbox-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path home = pattern;
  struct Cleanup {
    fs::path dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{home};
  for (const char* dir : {"home/.config", "home/.local/share", "home/.cache", "runtime", "app"}) fs::create_directories(home / dir);
  fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  fs::copy_file(ZOLVUE_EXECUTABLE, home / "app/zolvue");
  std::ofstream(home / "app/data.dat") << "on\r\n";
  if (root) {
    ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(home)) ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  }

  DemoServer server;
  auto argv = asUser;
  // Nothing of the test's own may turn the sandbox off behind the program's back.
  argv.insert(argv.end(), {"env", "-u", "QTWEBENGINE_DISABLE_SANDBOX", "-u", "QTWEBENGINE_CHROMIUM_FLAGS", (home / "app/zolvue").string(), "--site-root",
                           server.Root().toStdString()});
  const std::string h = (home / "home").string();
  auto program =
      ChildProcess::Start({.argv = argv,
                           .environment = {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config", "XDG_DATA_HOME=" + h + "/.local/share",
                                           "XDG_CACHE_HOME=" + h + "/.cache", "XDG_RUNTIME_DIR=" + (home / "runtime").string(), "QT_QPA_PLATFORM=offscreen"},
                           .outputFile = (home / "program.log").string()});
  ASSERT_TRUE(program);
  // Up with every page it shows: the splash's two and the main window's lobby.
  ASSERT_TRUE(
      WaitUntil([&] { return server.Site().Hits("/zvrom/zvplay.html") == 1 && server.Site().Hits("/zvtj.html") == 1 && server.Site().Hits("/zvpcs.asp") == 1; },
                kStartMs))
      << "the program did not come up:\n"
      << ReadFile(home / "program.log");

  const auto self = ReadProcess(program->Pid());
  ASSERT_TRUE(self);
  if (root) {
    EXPECT_EQ(self->status.at("Uid"), "65534\t65534\t65534\t65534");
    EXPECT_EQ(self->status.at("CapEff"), "0000000000000000");
  }
  std::vector<Process> pages;
  const bool allSandboxed = WaitUntil([&] {
    pages = PageProcesses(program->Pid());
    return !pages.empty() && std::all_of(pages.begin(), pages.end(), [&](const Process& page) { return Sandboxed(page, *self); });
  });
  std::string seen = "program: " + self->Describe() + "\n";
  for (const Process& process : Descendants(program->Pid())) seen += process.Describe() + "\n";
  EXPECT_FALSE(pages.empty()) << "no process runs the pages:\n" << seen;
  EXPECT_TRUE(allSandboxed) << "a page runs outside the sandbox:\n" << seen;
  for (const Process& process : Descendants(program->Pid())) EXPECT_FALSE(process.Has("--no-sandbox")) << process.Describe();

  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(kStartMs), 0);
}

}  // namespace
}  // namespace zolvue
