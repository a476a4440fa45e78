/*
 * Brings up a headless sway in a temporary folder that holds its config, log, home and runtime
 * directory. Start writes the config, hands the folder to the session's user, launches sway and
 * then waits for a file that sway's own `exec` line writes with the display names. Windows later
 * queries sway through the IPC socket found in the runtime directory. The session object owns both
 * folder and process, so an early return from Start cleans up through the destructor.
 */
#include "tests/support/sessions/sway_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "tests/support/tools/unprivileged.h"

namespace zolvue::testing_support {

namespace fs = std::filesystem;

std::optional<SwaySession> SwaySession::Start(const Options& options) {
  if (!ToolsInstalled({"sway", "swaymsg"}) || (options.xwayland && !ToolsInstalled({"Xwayland"}))) {
    std::fprintf(stderr, "sway session: needs sway, swaymsg%s\n", options.xwayland ? " and Xwayland" : "");
    return std::nullopt;
  }
  if (getuid() == 0 && !ToolsInstalled({"setpriv"})) {
    std::fprintf(stderr, "sway session: needs setpriv to run sway as an unprivileged user\n");
    return std::nullopt;
  }
  SwaySession session;
  // `asUser_` stays empty for an ordinary user, which turns GiveToUser into a no-op and makes As
  // return its command unchanged.
  if (getuid() == 0) session.asUser_ = AsNobody();
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char pattern[] = "/tmp/zolvue-sway-XXXXXX";
  if (!mkdtemp(pattern)) return std::nullopt;
  session.folder_ = pattern;
  fs::create_directories(session.folder_ / "runtime");
  fs::create_directories(session.folder_ / "home");
  // A runtime directory is meant to be open to its owner alone, whatever the umask left on it.
  fs::permissions(session.folder_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  // sway tells its X display and Wayland socket once both are there.
  const fs::path told = session.folder_ / "session";
  // The default options give "output HEADLESS-1 resolution 1280x1024". The shell started by `exec`
  // inherits sway's environment, which is how the names reach the file.
  std::ofstream(session.folder_ / "sway.config") << (options.xwayland ? "xwayland enable\n" : "xwayland disable\n") << "output HEADLESS-1 resolution "
                                                 << options.width << "x" << options.height << "\n"
                                                 << "exec sh -c 'echo \"$DISPLAY $WAYLAND_DISPLAY\" > " << told.string() << "'\n";
  // Has to come after the files are made and before sway starts: mkdtemp's folder admits only its
  // owner, and sway must read its config and create files there.
  session.GiveToUser(session.folder_);
  auto sway = ChildProcess::Start({.argv = session.As({"sway", "-c", (session.folder_ / "sway.config").string()}),
                                   // Only sway's own display and socket reach what it starts.
                                   .environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + session.RuntimeDirectory(), "WLR_BACKENDS=headless",
                                                   "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "HOME=" + (session.folder_ / "home").string()},
                                   .outputFile = (session.folder_ / "sway.log").string()});
  if (!sway) return std::nullopt;
  session.sway_.emplace(std::move(*sway));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string line;
  // Waiting for the newline avoids taking a half-written line. The loop also ends early when sway
  // has exited, instead of sitting out the 30 seconds.
  while ((line = ReadFile(told)).find('\n') == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || !session.sway_->Running()) {
      std::fprintf(stderr, "sway session: sway did not start:\n%s\n", session.Log().c_str());
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  line.erase(line.find('\n'));
  // ":3 wayland-1" splits into display ":3" and socket "wayland-1". With no X display the line
  // starts with the space, so the display comes out empty.
  const auto space = line.find(' ');
  session.display_ = line.substr(0, space);
  session.waylandDisplay_ = line.substr(space + 1);
  // The exec line does not pass on the IPC socket's path, so it is looked up by its file name
  // prefix.
  for (const auto& entry : fs::directory_iterator(session.folder_ / "runtime"))
    if (entry.path().filename().string().starts_with("sway-ipc")) session.ipcSocket_ = entry.path().string();
  if (session.waylandDisplay_.empty() || session.ipcSocket_.empty() || (options.xwayland && session.display_.empty())) {
    std::fprintf(stderr, "sway session: no socket or display in \"%s\"\n", line.c_str());
    return std::nullopt;
  }
  return session;
}

// Emptying the source's folder path keeps its destructor from deleting the directory the new
// session uses.
SwaySession::SwaySession(SwaySession&& other) noexcept
    : folder_(std::exchange(other.folder_, {})),
      asUser_(std::move(other.asUser_)),
      sway_(std::move(other.sway_)),
      display_(std::move(other.display_)),
      waylandDisplay_(std::move(other.waylandDisplay_)),
      ipcSocket_(std::move(other.ipcSocket_)) {
  other.sway_.reset();
}

// sway stops before its folder is removed, so it no longer writes there. The error_code overload
// keeps a failed removal from throwing out of the destructor.
SwaySession::~SwaySession() {
  sway_.reset();
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

// lchown changes a symbolic link itself rather than its target, so files outside `path` keep their
// owner. A failure is printed and the walk goes on.
void SwaySession::GiveToUser(const fs::path& path) const {
  if (asUser_.empty()) return;
  if (lchown(path.c_str(), kNobody, kNobody) != 0) std::perror(path.c_str());
  if (!fs::is_directory(path)) return;
  for (const auto& entry : fs::recursive_directory_iterator(path))
    if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) std::perror(entry.path().c_str());
}

std::vector<std::string> SwaySession::As(std::vector<std::string> argv) const {
  argv.insert(argv.begin(), asUser_.begin(), asUser_.end());
  return argv;
}

std::vector<QJsonObject> SwaySession::Windows() const {
  // swaymsg runs as the session's user, the same one sway runs as. If it fails, the "{}" below
  // yields an empty list.
  const auto tree = RunTool(As({"swaymsg", "-s", ipcSocket_, "-t", "get_tree", "-r"}), {"XDG_RUNTIME_DIR=" + RuntimeDirectory()});
  std::vector<QJsonObject> windows;
  const std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
    // Only nodes that stand for a client's window carry "shell"; outputs, workspaces and plain
    // containers do not. Floating windows sit in a list of their own, so both lists are walked.
    if (node.contains(QStringLiteral("shell"))) windows.push_back(node);
    for (const char* list : {"nodes", "floating_nodes"})
      for (const QJsonValue child : node.value(QLatin1String(list)).toArray()) walk(child.toObject());
  };
  walk(QJsonDocument::fromJson(QByteArray::fromStdString(tree.value_or("{}"))).object());
  return windows;
}

std::string SwaySession::Log() const { return ReadFile(folder_ / "sway.log"); }

}  // namespace zolvue::testing_support
