// Runs the real zolvue-demo binary the way a test harness or a person would.
#include <httplib.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child process with its stdout and stderr on pipes.
class Child {
 public:
  // Starts the demo with args placed after its path. If a pipe cannot be made it returns early
  // with pid_ still -1, so check spawned() before using the child.
  explicit Child(std::vector<std::string> args) {
    int out[2];
    int err[2];
    // Close-on-exec keeps these four descriptors out of the new program. The copies that dup2
    // makes below do not carry the flag, so they stay open as its stdout and stderr.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The path has to be inserted before the pointers are taken below, because growing the vector
    // may move its strings.
    args.insert(args.begin(), ZOLVUE_DEMO_EXECUTABLE);
    std::vector<char*> argv;
    for (auto& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // posix_spawn returns an error number, 0 meaning success. After a failure pid_ has no defined
    // value, so it is put back to -1.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The parent has just closed its own write ends. Were they still open, reading would never
    // reach the end of the stream after the child exits.
    out_ = out[0];
    err_ = err[0];
  }

  ~Child() {
    // wait_exit sets pid_ to -1 once it has collected the child, so a process number that may
    // already be reused gets no signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) {
      ::close(out_);
    }
    if (err_ >= 0) {
      ::close(err_);
    }
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool spawned() const { return pid_ > 0; }

  // Needs a child that is still held: with pid_ at -1, kill would address every process the user
  // may signal.
  void signal(int sig) const { ::kill(pid_, sig); }

  // One line of stdout, or nothing if none arrives in time.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout) {
    // One deadline covers the whole call, so a line that arrives in pieces does not extend the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // One read can bring several lines. What follows the first newline stays in buffer_ and is
      // looked at before the pipe on the next call.
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) {
        return std::nullopt;
      }
      pollfd watched{out_, POLLIN, 0};
      if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      char chunk[512];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) {
        return std::nullopt;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Blocks until the child's end of stderr is closed, so call it after wait_exit has seen the
  // child end.
  std::string read_all_stderr() const {
    std::string text;
    char chunk[512];
    ssize_t n = 0;
    while ((n = ::read(err_, chunk, sizeof chunk)) > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

  // Exit status once the child ends within the timeout; -1 if it was killed
  // by a signal or did not end in time.
  int wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG makes waitpid return 0 at once while the child runs, which leaves the timeout to
      // this loop.
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(5ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string buffer_;
};

int port_from_banner(const std::string& line) {
  // regex_match has to cover the whole line, so extra text after the port number gives -1.
  static const std::regex banner(R"(zolvue-demo listening on http://127\.0\.0\.1:(\d+))");
  std::smatch match;
  return std::regex_match(line, match, banner) ? std::stoi(match[1].str()) : -1;
}

TEST(DemoExecutable, ServesAndExitsCleanlyOnSigterm) {
  Child child({"--port", "0", "--version-state", "other"});
  ASSERT_TRUE(child.spawned());
  const auto banner = child.read_line(5s);
  ASSERT_TRUE(banner.has_value());
  const int port = port_from_banner(*banner);
  ASSERT_GT(port, 0) << *banner;

  httplib::Client cli("127.0.0.1", port);
  cli.set_read_timeout(5s);
  auto res = cli.Get("/zvpcs.asp");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(res->body.starts_with("<html><head><title>qorvav12</title>"));

  const auto logged = child.read_line(2s);
  ASSERT_TRUE(logged.has_value());
  EXPECT_EQ(*logged, "GET /zvpcs.asp 200");

  child.signal(SIGTERM);
  EXPECT_EQ(child.wait_exit(3s), 0);
}

TEST(DemoExecutable, ExitsCleanlyOnSigintWhileAResponseHangs) {
  Child child({"--version-state=hang"});
  ASSERT_TRUE(child.spawned());
  const auto banner = child.read_line(5s);
  ASSERT_TRUE(banner.has_value());
  const int port = port_from_banner(*banner);
  ASSERT_GT(port, 0) << *banner;

  // The request blocks until the server cuts it off, hence the thread. Its 20 s limit lies far
  // beyond the 3 s allowed for the exit, so the client does not give up first.
  std::thread hung([port] {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(20s);
    EXPECT_FALSE(cli.Get("/zvpcs.asp"));
  });
  const auto logged = child.read_line(3s);  // logged as soon as the response starts
  ASSERT_TRUE(logged.has_value());
  EXPECT_EQ(*logged, "GET /zvpcs.asp 200");

  const auto begin = std::chrono::steady_clock::now();
  child.signal(SIGINT);
  EXPECT_EQ(child.wait_exit(3s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1500ms);
  hung.join();
}

TEST(DemoExecutable, RejectsBadArguments) {
  const std::vector<std::vector<std::string>> bad{
      {"--port", "http"}, {"--port", "70000"}, {"--port", "-1"}, {"--port"}, {"--version-state", "sideways"}, {"--root", "/nonexistent/zolvue-demo-root"},
      {"--verbose"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : std::string()));
    Child child(args);
    ASSERT_TRUE(child.spawned());
    // Exit status 2 stands for refused arguments. wait_exit gives -1 for a child that starts
    // serving instead, so such a case fails here.
    EXPECT_EQ(child.wait_exit(3s), 2);
    EXPECT_NE(child.read_all_stderr().find("zolvue-demo: "), std::string::npos);
  }
}

}  // namespace
