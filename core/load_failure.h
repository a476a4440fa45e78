#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/reload_backoff.h"

namespace zolvue::core {

// Why a page of the service could not be shown, in the words a user needs: what to check, not
// the engine's error code.
enum class LoadFailure {
  ServerUnreachable,  // refused, reset, closed without an answer, an empty or broken answer
  NetworkDown,        // this computer has no network
  NameNotResolved,    // the service's name did not resolve
  TimedOut,           // no answer in time
  Insecure,           // the secure connection failed: a certificate or TLS fault
  ServerError,        // the server answered with an error and nothing to show
  // The proxy the user set is what failed, not the service.
  ProxyUnreachable,         // the proxy refused the connection, or its automatic configuration could not be had
  ProxyCannotReachService,  // the proxy took the request but could not reach the service (502, 504, SOCKS failure)
  ProxyLogin,               // the proxy wants a user name and password that it was not given
  ProxyError,               // the proxy answered in a way nothing can be made of
};

// Where the engine says a load failure came from.
enum class FailureSource { Connection, NameLookup, Certificate, Other };

// The failure a network error code (Chromium's, negative) stands for, whichever source the engine
// names; none when the load was only interrupted (the user chose another page, or stopped it),
// when the error is not the network's, or for an HTTP status (positive): the server sent a page
// of its own, which is shown. `throughProxy` says the load went to a proxy: a gateway's error
// status (502, 504) or a 407 then comes from the proxy, with its own page that is not the service's.
std::optional<LoadFailure> ClassifyLoadFailure(FailureSource source, int errorCode, bool throughProxy = false);

bool IsProxyFailure(LoadFailure failure);

// The one plain Chinese line that tells the user what happened.
std::string_view FailureSentence(LoadFailure failure);
// The line with the proxy it names (127.0.0.1:1080) for a failure of the proxy, when it is known.
std::string FailureLine(LoadFailure failure, std::string_view proxy);

// Retries of a page that failed to load: soon, then twice as long each time, never more often
// than every half minute once the service has been away a while.
// How long a load of a page may go without a sign of progress before it is given up as timed out:
// a browser gives up on a silent server after tens of seconds, and a slow answer keeps moving.
inline constexpr std::chrono::milliseconds kLoadTimeLimit{30000};

inline constexpr ReloadBackoff::Policy kLoadRetryPolicy{
    .first = std::chrono::milliseconds(2000), .longest = std::chrono::milliseconds(30000), .stable = std::chrono::milliseconds(60000)};

}  // namespace zolvue::core
