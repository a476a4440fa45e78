// What the browser tells the demo site about its pages, kept for tests to read back.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zolvue::demo {

// A page the browser reported fully loaded (its window's load event), and
// when the report arrived.
struct PageLoad {
  std::string page;
  std::chrono::steady_clock::time_point at;
};

// What the player page said about its film: an event ("play", "pause",
// "firstframe", "stall", "progress", ...), the film's clock and its frames.
struct PlaybackReport {
  std::string film;
  std::string event;
  bool paused = true;
  double time = 0;            // seconds into the film
  std::uint64_t decoded = 0;  // getVideoPlaybackQuality() totals
  std::uint64_t dropped = 0;
  std::uint64_t stalls = 0;  // waiting events while it played
  std::chrono::steady_clock::time_point at;
};

}  // namespace zolvue::demo
