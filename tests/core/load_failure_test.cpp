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
      // The proxy's own failures, whoever's domain the engine files them under.
      {FailureSource::Connection, -130, LoadFailure::ProxyUnreachable},         // the proxy refused
      {FailureSource::Other, -131, LoadFailure::ProxyUnreachable},              // its configuration script could not be had
      {FailureSource::Connection, -111, LoadFailure::ProxyCannotReachService},  // a tunnel it would not open (502 to CONNECT)
      {FailureSource::Connection, -120, LoadFailure::ProxyCannotReachService},  // SOCKS could not reach the service
      {FailureSource::Connection, -121, LoadFailure::ProxyCannotReachService},
      {FailureSource::Connection, -127, LoadFailure::ProxyLogin},
      {FailureSource::Other, -323, LoadFailure::ProxyLogin},
      {FailureSource::Connection, -136, LoadFailure::ProxyError},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyLoadFailure(c.source, c.code), c.failure) << c.code;
}

// Through a proxy, a gateway's error status or a 407 is the proxy's answer, not the service's page;
// without one it stays the server's own page, which is shown.
TEST(LoadFailureTest, GatewayStatusesThroughAProxyAreTheProxys) {
  const struct {
    int code;
    bool throughProxy;
    std::optional<LoadFailure> failure;
  } cases[] = {
      {502, true, LoadFailure::ProxyCannotReachService},
      {504, true, LoadFailure::ProxyCannotReachService},
      {407, true, LoadFailure::ProxyLogin},
      {500, true, std::nullopt},
      {404, true, std::nullopt},
      {502, false, std::nullopt},
      {-102, true, LoadFailure::ServerUnreachable},
      {-3, true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyLoadFailure(FailureSource::Other, c.code, c.throughProxy), c.failure) << c.code;
}

TEST(LoadFailureTest, EachFailureHasItsOwnChineseSentence) {
  EXPECT_EQ(FailureSentence(LoadFailure::ServerUnreachable), "服务器连接失败");
  EXPECT_EQ(FailureSentence(LoadFailure::NetworkDown), "网络已断开");
  const LoadFailure all[] = {LoadFailure::ServerUnreachable, LoadFailure::NetworkDown, LoadFailure::NameNotResolved,  LoadFailure::TimedOut,
                             LoadFailure::Insecure,          LoadFailure::ServerError, LoadFailure::ProxyUnreachable, LoadFailure::ProxyCannotReachService,
                             LoadFailure::ProxyLogin,        LoadFailure::ProxyError};
  for (auto a : all)
    for (auto b : all)
      if (a != b) {
        EXPECT_NE(FailureSentence(a), FailureSentence(b));
      }
  // A proxy's failure names the proxy; the service's never names one.
  EXPECT_EQ(FailureLine(LoadFailure::ProxyUnreachable, "127.0.0.1:1080"), "代理服务器连接失败：127.0.0.1:1080");
  EXPECT_EQ(FailureLine(LoadFailure::ProxyUnreachable, ""), "代理服务器连接失败");
  EXPECT_EQ(FailureLine(LoadFailure::ServerUnreachable, "127.0.0.1:1080"), "服务器连接失败");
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
