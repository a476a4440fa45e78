#include "core/reload_backoff.h"

#include <algorithm>

namespace zolvue::core {

std::chrono::milliseconds ReloadBackoff::DelayAfterDeath(Clock::time_point now) {
  if (reloadAt_ && now - *reloadAt_ >= policy_.stable) streak_ = 0;
  std::chrono::milliseconds delay = policy_.first;
  for (int i = 0; i < streak_ && delay < policy_.longest; ++i) delay *= 2;
  delay = std::min(delay, policy_.longest);
  // Once at the limit the streak stops growing, so it can never overflow.
  if (delay < policy_.longest) ++streak_;
  reloadAt_ = now + delay;
  return delay;
}

}  // namespace zolvue::core
