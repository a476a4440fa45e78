#include "server.h"

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>

#include "text.h"

namespace zolvue::demo {

namespace {

// Held answers each occupy a worker, so keep more than a browser's six connections per host
// plus a few tests' worth.
constexpr std::size_t kWorkerThreads = 32;
constexpr std::chrono::milliseconds kTrickleInterval{100};

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

}  // namespace

Server::Server() {
  http_.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  // httplib's default also sets SO_REUSEPORT, which would let a second demo
  // server share a busy port instead of failing to start.
  http_.set_socket_options([](socket_t sock) {
    int on = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  // An idle keep-alive connection delays shutdown by up to this long.
  http_.set_keep_alive_timeout(1);
  http_.set_file_extension_and_mimetype_mapping("css", "text/css; charset=utf-8");
  http_.set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
  http_.set_file_extension_and_mimetype_mapping("webm", "video/webm");
  http_.set_file_extension_and_mimetype_mapping("mp4", "video/mp4");
  http_.set_file_extension_and_mimetype_mapping("m3u8", "application/vnd.apple.mpegurl");
  http_.set_file_extension_and_mimetype_mapping("ts", "video/mp2t");
}

Server::~Server() { Stop(); }

bool Server::Start(int port) {
  std::lock_guard lifecycle(lifecycle_);
  if (started_ || port < 0 || port > 65535) {
    return false;
  }
  int bound = -1;
  if (port == 0) {
    bound = http_.bind_to_any_port("127.0.0.1");
  } else if (http_.bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) {
    return false;
  }
  started_ = true;
  port_ = bound;
  listener_ = std::thread([this] {
    // A client that hangs up mid-response makes the next write fail; it must not raise
    // SIGPIPE in whatever process hosts the site. The workers inherit this mask.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    http_.listen_after_bind();
    listenReturned_ = true;
  });
  // httplib's stop() does nothing until the accept loop runs; wait for it so
  // that a Stop() right after Start() cannot be lost.
  while (!http_.is_running() && !listenReturned_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Server::Stop() {
  std::lock_guard lifecycle(lifecycle_);
  started_ = true;  // a stopped server does not start again
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  if (listener_.joinable()) {
    http_.stop();
    listener_.join();
  }
}

bool Server::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void Server::HoldDownloads(bool held) {
  {
    std::lock_guard lock(mutex_);
    downloadsHeld_ = held;
  }
  released_.notify_all();
}

bool Server::DownloadsHeld() const {
  std::lock_guard lock(mutex_);
  return downloadsHeld_;
}

bool Server::WaitWhileDownloadsHeld() {
  std::unique_lock lock(mutex_);
  released_.wait(lock, [this] { return stopping_ || !downloadsHeld_; });
  return !stopping_;
}

void Server::WaitWhileHeld(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  std::unique_lock lock(mutex_);
  while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
    released_.wait_for(lock, std::chrono::milliseconds(200));
    if (fd >= 0 && PeerClosed(fd)) {
      return;
    }
  }
}

bool Server::WaitATick() {
  std::unique_lock lock(mutex_);
  return !released_.wait_for(lock, kTrickleInterval, [this] { return stopping_; });
}

int Server::ConnectionSocket(const httplib::Request& req) {
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc/self/fd", ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto fd = ParseNumber(it->path().filename().string());
    if (!fd) {
      continue;
    }
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (::getsockname(*fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(*fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
      continue;
    }
    if (PortOf(local) == req.local_port && PortOf(peer) == req.remote_port) {
      return *fd;
    }
  }
  return -1;
}

bool Server::PeerClosed(int fd) {
  pollfd watched{fd, POLLRDHUP, 0};
  return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace zolvue::demo
