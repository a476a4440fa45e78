#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace zolvue::core::testing_support {

// Makes every write beyond `bytes` into any file fail, as a full disk does, while it lives.
// Unlike permission bits this binds root too. SIGXFSZ, which would end the process, is ignored
// unless `killOnWrite` asks for exactly that: a process killed in the middle of a write.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes, bool killOnWrite = false) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, killOnWrite ? SIG_DFL : SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

// Runs `body` where file permissions apply. Root passes them all, so as root it runs in a child
// process that has become the ordinary user 65534, after `owned` were handed to that user;
// otherwise it runs right here. Returns what `body` returned, or nothing when no ordinary user
// could be had. `body` runs in the child, so it reports through its result, not assertions.
inline std::optional<std::string> AsOrdinaryUser(const std::function<std::string()>& body, std::initializer_list<std::filesystem::path> owned = {}) {
  if (geteuid() != 0) return body();
  constexpr uid_t kOrdinaryUser = 65534;
  for (const auto& path : owned)
    if (chown(path.c_str(), kOrdinaryUser, kOrdinaryUser) != 0) return std::nullopt;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::nullopt;
  constexpr int kNoOrdinaryUser = 3;
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    close(pipeEnds[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kOrdinaryUser) != 0 || setuid(kOrdinaryUser) != 0) _exit(kNoOrdinaryUser);
    const std::string result = body();
    for (size_t sent = 0; sent < result.size();) {
      const ssize_t n = write(pipeEnds[1], result.data() + sent, result.size() - sent);
      if (n <= 0) _exit(1);
      sent += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoOrdinaryUser) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the ordinary user's process failed)";
  return result;
}

}  // namespace zolvue::core::testing_support
