// What the demo site remembers between requests: the settings the control API changes and what
// it has seen, for tests to read back. Shared by the server's threads under one mutex.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "reports.h"
#include "version_state.h"

namespace zolvue::demo {

struct SiteRecords {
  // Counts a request that is not for the control API.
  void Count(const std::string& path, std::string cookieHeader);
  std::uint64_t Hits(const std::string& path) const;
  std::vector<std::string> CookieHeaders(const std::string& path) const;
  // A new login cookie value, remembered.
  std::string IssueLogin();
  VersionState State() const;
  std::string AwayAddress() const;

  mutable std::mutex mutex;  // guards everything below
  VersionState state = VersionState::Current;
  std::string awayAddress;  // empty: another loopback address, this port
  std::string filmFormat;   // what a player without ?format= plays; empty: WebM
  bool autoplay = false;
  int danmaku = 0;         // comments flying over a player's film; 0: a plain <video>
  bool catalogue = false;  // the lobby is the catalogue drawn by a front-end framework
  std::map<std::string, std::uint64_t, std::less<>> hits;
  std::map<std::string, std::vector<std::string>, std::less<>> cookies;
  std::vector<std::string> logins;
  std::vector<PageLoad> pageLoads;
  std::vector<PlaybackReport> playback;
  std::mt19937_64 random{std::random_device{}()};
};

}  // namespace zolvue::demo
