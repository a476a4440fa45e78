#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

#include "core/reload_backoff.h"

namespace zolvue::platform {

// Loads a page again after it failed (its renderer died, or it could not be loaded), so that it
// does not stay blank; the wait grows while the page keeps failing (core::ReloadBackoff), so a
// page that fails every time is not reloaded in a tight loop.
class PageRevival {
 public:
  explicit PageRevival(std::function<void()> reload, core::ReloadBackoff::Policy policy = {}) : backoff_(policy) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [reload = std::move(reload)] { reload(); });
  }

  // The page failed: the reload is due after the back-off's wait.
  void RendererDied() { timer_.start(backoff_.DelayAfterDeath(core::ReloadBackoff::Clock::now())); }
  void LoadFailed() { RendererDied(); }

  // A load started meanwhile (the user chose a page): the reload is moot.
  void Cancel() { timer_.stop(); }

  // The page loaded: the next failure waits the shortest time again.
  void Recovered() {
    timer_.stop();
    backoff_.Reset();
  }

  // The wait before the reload, while one is due.
  std::optional<std::chrono::milliseconds> Pending() const {
    if (!timer_.isActive()) return std::nullopt;
    return timer_.intervalAsDuration();
  }

 private:
  core::ReloadBackoff backoff_;
  QTimer timer_;
};

}  // namespace zolvue::platform
