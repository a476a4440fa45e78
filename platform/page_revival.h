#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

#include "core/reload_backoff.h"

namespace zolvue::platform {

// Loads a page again after its renderer died, so that it does not stay blank; the wait grows
// while the page keeps dying (core::ReloadBackoff), so a page that kills its renderer every time
// is not reloaded in a tight loop.
class PageRevival {
 public:
  explicit PageRevival(std::function<void()> reload) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [reload = std::move(reload)] { reload(); });
  }

  // The page's renderer died: the reload is due after the back-off's wait.
  void RendererDied() { timer_.start(backoff_.DelayAfterDeath(core::ReloadBackoff::Clock::now())); }

  // A load started meanwhile (the user chose a page): the reload is moot.
  void Cancel() { timer_.stop(); }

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
