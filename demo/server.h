// The demo site's HTTP server as a thing that starts and stops: its port, its threads, and the
// answers it holds open (held downloads, a hanging or trickling version page), which must all
// let go when it stops.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zolvue::demo {

class Server {
 public:
  // A held answer gives up after this long even if nobody stops the server.
  static constexpr std::chrono::minutes kHangLimit{10};

  Server();
  ~Server();  // stops

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Where handlers and mount points are set, before Start().
  httplib::Server& Http() { return http_; }

  // Binds 127.0.0.1:port (0 picks a free port) and serves in the background. False if binding
  // failed or the server was started (or stopped) before: it serves at most once.
  bool Start(int port);
  // Bound port, or 0 before Start().
  int Port() const { return port_; }
  // Stops serving, lets every held answer go and waits for the threads. Safe to call again.
  void Stop();
  bool Running() const { return http_.is_running(); }
  bool Stopping() const;

  // While held, a download waits midway until let go; WaitWhileDownloadsHeld() returns false
  // when the server stops first.
  void HoldDownloads(bool held);
  bool DownloadsHeld() const;
  bool WaitWhileDownloadsHeld();

  // Waits until the server stops, the client on `fd` hangs up or a long limit passes.
  void WaitWhileHeld(int fd);
  // Waits one trickle interval; false once the server stops.
  bool WaitATick();

  // httplib hands handlers no socket; this finds the request's connection among the process's
  // descriptors by its ports, or -1.
  static int ConnectionSocket(const httplib::Request& req);
  // Whether the client on `fd` has hung up.
  static bool PeerClosed(int fd);

 private:
  httplib::Server http_;
  std::thread listener_;
  std::atomic<int> port_{0};
  std::atomic<bool> listenReturned_{false};
  std::mutex lifecycle_;  // serialises Start() and Stop()
  bool started_ = false;

  mutable std::mutex mutex_;  // guards the two flags below
  std::condition_variable released_;
  bool stopping_ = false;
  bool downloadsHeld_ = false;
};

}  // namespace zolvue::demo
