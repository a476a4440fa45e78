#pragma once

#include <optional>
#include <string_view>

#include "core/reload_backoff.h"

namespace zolvue::core {

// Why a page of the service could not be shown, in the words a user needs: what to check, not
// the engine's error code.
enum class LoadFailure {
  ServerUnreachable,  // refused, reset, closed without an answer
  NetworkDown,        // this computer has no network
  NameNotResolved,    // the service's name did not resolve
  TimedOut,           // no answer in time
  Insecure,           // the secure connection failed: a certificate or TLS fault
};

// Where the engine says a load failure came from.
enum class FailureSource { Connection, NameLookup, Certificate, Other };

// The failure a network error code (Chromium's, negative) stands for; none when the load was
// only interrupted (the user chose another page, or stopped it) or the error is not the
// network's.
std::optional<LoadFailure> ClassifyLoadFailure(FailureSource source, int errorCode);

// The one plain Chinese line that tells the user what happened.
std::string_view FailureSentence(LoadFailure failure);

// Retries of a page that failed to load: soon, then twice as long each time, never more often
// than every half minute once the service has been away a while.
inline constexpr ReloadBackoff::Policy kLoadRetryPolicy{.first = std::chrono::milliseconds(2000),
                                                        .longest = std::chrono::milliseconds(30000),
                                                        .stable = std::chrono::milliseconds(60000)};

}  // namespace zolvue::core
