#include "core/load_failure.h"

#include <gtest/gtest.h>

#include <optional>

namespace zolvue::core {
namespace {

using namespace std::chrono_literals;

TEST(LoadFailureTest, ErrorCodesMeanWhatTheUserIsTold) {
  const struct {
    FailureSource source;
    int code;
    std::optional<LoadFailure> failure;
  } cases[] = {
      {FailureSource::Connection, -102, LoadFailure::ServerUnreachable},  // refused
      {FailureSource::Connection, -101, LoadFailure::ServerUnreachable},  // reset
      {FailureSource::Connection, -324, LoadFailure::ServerUnreachable},  // empty answer
      {FailureSource::Connection, -106, LoadFailure::NetworkDown},
      {FailureSource::Connection, -21, LoadFailure::NetworkDown},
      {FailureSource::Connection, -105, LoadFailure::NameNotResolved},
      {FailureSource::NameLookup, -137, LoadFailure::NameNotResolved},
      {FailureSource::NameLookup, -2, LoadFailure::NameNotResolved},
      {FailureSource::Connection, -7, LoadFailure::TimedOut},
      {FailureSource::Connection, -118, LoadFailure::TimedOut},
      {FailureSource::Certificate, -202, LoadFailure::Insecure},
      {FailureSource::Connection, -201, LoadFailure::Insecure},  // a certificate fault reported as the connection's
      {FailureSource::Connection, -107, LoadFailure::Insecure},  // the TLS handshake failed
      {FailureSource::Connection, -3, std::nullopt},             // interrupted by another load or a stop
      {FailureSource::Other, -3, std::nullopt},
      {FailureSource::Other, -1, std::nullopt},  // not the network's: the engine's own fault
      // The engine files these under the HTTP domain, yet they are the network's.
      {FailureSource::Other, -324, LoadFailure::ServerUnreachable},  // closed without an answer
      {FailureSource::Other, -100, LoadFailure::ServerUnreachable},  // closed
      {FailureSource::Other, -320, LoadFailure::ServerUnreachable},  // a broken answer
      {FailureSource::Other, -355, LoadFailure::ServerUnreachable},  // an answer cut short
      {FailureSource::Other, -379, LoadFailure::ServerError},        // an error status with nothing to show
      {FailureSource::Other, -800, LoadFailure::NameNotResolved},
      {FailureSource::Other, -20, std::nullopt},  // blocked by the program itself: not a failure to retry
      {FailureSource::Other, 500, std::nullopt},  // the server's own error page, which is shown
      {FailureSource::Connection, 404, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyLoadFailure(c.source, c.code), c.failure) << c.code;
}

TEST(LoadFailureTest, EachFailureHasItsOwnChineseSentence) {
  EXPECT_EQ(FailureSentence(LoadFailure::ServerUnreachable), "服务器连接失败");
  EXPECT_EQ(FailureSentence(LoadFailure::NetworkDown), "网络已断开");
  const LoadFailure all[] = {LoadFailure::ServerUnreachable, LoadFailure::NetworkDown, LoadFailure::NameNotResolved,
                             LoadFailure::TimedOut,          LoadFailure::Insecure,    LoadFailure::ServerError};
  for (auto a : all)
    for (auto b : all)
      if (a != b) {
        EXPECT_NE(FailureSentence(a), FailureSentence(b));
      }
}

// A service that stays away is asked again soon, then less and less often, up to half a minute;
// once a page has loaded, the next failure starts from the shortest wait again.
TEST(LoadFailureTest, RetriesBackOffAndStartAfreshAfterASuccess) {
  ReloadBackoff retries(kLoadRetryPolicy);
  ReloadBackoff::Clock::time_point now{};
  std::vector<long> waits;
  for (int i = 0; i < 7; ++i) {
    const auto wait = retries.DelayAfterDeath(now);
    waits.push_back(static_cast<long>(wait.count()));
    now += wait + 50ms;  // each retry fails at once
  }
  EXPECT_EQ(waits, (std::vector<long>{2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  retries.Reset();
  EXPECT_EQ(retries.DelayAfterDeath(now), 2000ms);
}

}  // namespace
}  // namespace zolvue::core
