// A local stand-in for the Zolvue video service: serves the site's pages, the
// version page in a chosen state and a demo video from 127.0.0.1, so the client
// can be tested and demonstrated without the real service.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "reports.h"
#include "version_state.h"

namespace zolvue::demo {

// Owns the HTTP server, its counters and the version-page state. Serves from a
// pool of threads: every public member may be called from any thread.
class DemoSite {
 public:
  // Where the static files (CSS, JS, media) are when no root is given.
  static std::filesystem::path DefaultRoot();
  // Where the films made at build time are, served under /films/.
  static std::filesystem::path DefaultFilms();

  explicit DemoSite(std::filesystem::path root = DefaultRoot(), std::filesystem::path films = DefaultFilms());
  ~DemoSite();  // stops

  DemoSite(const DemoSite&) = delete;
  DemoSite& operator=(const DemoSite&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port) and serves in the background.
  // Returns false if binding failed or the site was already started; a
  // DemoSite serves at most once.
  bool Start(int port = 0);
  // Bound port, or 0 before Start().
  int Port() const;
  // Stops serving and waits for the server threads, including responses
  // held open by the hang state. Safe to call more than once.
  void Stop();
  bool Running() const;

  void SetVersionState(VersionState state);
  VersionState CurrentVersionState() const;
  // Where the away state sends the client. The default is the version page on
  // another loopback address and this port, where nothing listens.
  void SetAwayAddress(std::string address);

  // While held, a download sends the first half of its file and then waits
  // to be let go (or for stop), so that a client can be seen midway.
  void HoldDownloads(bool held);

  // Requests received for exactly this path (no query), except /_demo/ ones.
  std::uint64_t Hits(const std::string& path) const;

  // The Cookie header of each request for this path so far, in order; "" for
  // a request that sent none.
  std::vector<std::string> CookieHeaders(const std::string& path) const;
  // The login cookie values the lobby has handed out, in order.
  std::vector<std::string> Logins() const;

  using PageLoad = demo::PageLoad;
  using PlaybackReport = demo::PlaybackReport;

  // Every page load reported so far, in order.
  std::vector<PageLoad> PageLoads() const;

  // Every playback report so far, in order.
  std::vector<PlaybackReport> PlaybackReports() const;

  // Receives one line per request ("GET /zvpcs.asp 200", followed by
  // " Accept-Language: VALUE" when the request names its languages), from
  // server threads but never two at once. Set before Start().
  void SetRequestLog(std::function<void(const std::string&)> sink);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zolvue::demo
