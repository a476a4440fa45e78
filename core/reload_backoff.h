#pragma once

#include <chrono>
#include <optional>

namespace zolvue::core {

// When to load a page again after the process that drew it died. The first death reloads soon;
// each death that follows close on the last reload waits twice as long as the one before, up to a
// limit, so a page that kills its renderer every time is not reloaded in a tight loop; a page that
// stayed up for a while after its reload starts afresh.
class ReloadBackoff {
 public:
  using Clock = std::chrono::steady_clock;

  struct Policy {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{60000};
    // Up this long after its reload, the page's next death counts as a first one again.
    std::chrono::milliseconds stable{60000};
  };

  ReloadBackoff() = default;
  explicit ReloadBackoff(Policy policy) : policy_(policy) {}

  // The page died at `now`: how long to wait before it is loaded again, which the caller does.
  std::chrono::milliseconds DelayAfterDeath(Clock::time_point now);

  // The page is well again (it loaded): the next failure waits the shortest time.
  void Reset() {
    streak_ = 0;
    reloadAt_.reset();
  }

 private:
  Policy policy_;
  int streak_ = 0;  // deaths in a row, each soon after the reload before it
  std::optional<Clock::time_point> reloadAt_;
};

}  // namespace zolvue::core
