// The version page in each of its states, the broken and misplaced answers among them.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "demo_site_fixture.h"

using namespace std::chrono_literals;
using zolvue::demo::VersionState;
using namespace zolvue::demo::testing;

namespace {

// Puts the version page, /zvpcs.asp, into one VersionState after another and checks what an HTTP
// client receives. A test picks the state through site_ or the /_demo/state endpoint, then
// requests the page. Complete answers are mostly judged from the response, while those cut short,
// oversized or endless are gathered piece by piece in a callback, since a failed request returns
// no response. The last tests check that Stop() ends within its limit while connections are open.
TEST_F(DemoSiteTest, VersionPageStartsWithTheMarker) {
  auto res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), kHtml);
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
  EXPECT_TRUE(res->body.starts_with(kMarker)) << res->body;
  EXPECT_TRUE(res->body.ends_with("</body></html>"));

  site_.SetVersionState(VersionState::Other);
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(res->body.starts_with("<html><head><title>qorvav12</title>")) << res->body;
  EXPECT_FALSE(contains(res->body, "qorvav11"));
}

TEST_F(DemoSiteTest, VersionPageOtherStates) {
  site_.SetVersionState(VersionState::Foreign);
  auto res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), kHtml);
  EXPECT_FALSE(contains(res->body, "qorvav"));
  EXPECT_TRUE(contains(res->body, "<title>路由器登录</title>"));

  site_.SetVersionState(VersionState::Error);
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_FALSE(contains(res->body, "qorvav"));
  EXPECT_TRUE(contains(res->body, "服务器"));

  site_.SetVersionState(VersionState::NotHtml);
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_FALSE(contains(res->body, "<"));
  EXPECT_FALSE(res->body.empty());
}

// The answers a broken or misplaced service gives, as a client that follows no redirects sees them.
TEST_F(DemoSiteTest, VersionPageBadStates) {
  const auto port = std::to_string(site_.Port());
  // An empty content_type skips that check. An empty starts matches any body, so with status 200
  // the loop also asks for an empty body and a Content-Length of 0; the two redirects, with status
  // 302, are exempt.
  const struct {
    VersionState state;
    int status;
    std::string content_type;
    std::string starts;  // the body's beginning
    std::string location;
  } cases[] = {
      {VersionState::NotFound, 404, kHtml, "<!DOCTYPE html>", ""},
      {VersionState::Image, 200, "image/gif", "GIF89a", ""},
      {VersionState::Json, 200, "application/json", "{\"page\":\"<html><head><title>qorvav11", ""},
      {VersionState::Empty, 200, kHtml, "", ""},
      {VersionState::Extra, 200, kHtml, "<html><head><meta charset=\"utf-8\"><title>qorvav11</title>", ""},
      {VersionState::Loop, 302, "", "", "/zvpcs.asp"},
      {VersionState::Away, 302, "", "", "http://127.0.0.2:" + port + "/zvpcs.asp"},
      {VersionState::File, 200, "application/octet-stream", "<html><head><title>qorvav11</title>", ""},
  };
  for (const auto& c : cases) {
    const auto name = std::string(zolvue::demo::ToString(c.state));
    site_.SetVersionState(c.state);
    auto res = get("/zvpcs.asp");
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, c.status) << name;
    if (!c.content_type.empty()) {
      EXPECT_EQ(res->get_header_value("Content-Type"), c.content_type) << name;
    }
    EXPECT_TRUE(res->body.starts_with(c.starts)) << name << ": " << res->body.substr(0, 80);
    if (c.starts.empty() && c.status == 200) {
      EXPECT_EQ(res->body, "") << name;
      EXPECT_EQ(res->get_header_value("Content-Length"), "0") << name;
    }
    // A missing header reads as an empty string, so for states that do not redirect this checks
    // that there is no Location.
    EXPECT_EQ(res->get_header_value("Location"), c.location) << name;
    if (c.state == VersionState::File) {
      EXPECT_EQ(res->get_header_value("Content-Disposition"), "attachment; filename=\"zvpcs.bin\"");
    } else if (c.state != VersionState::Json && c.state != VersionState::Extra) {
      // Json, Extra and File do carry the title text, in another place or under another type; in
      // the other states listed it may not occur at all.
      EXPECT_FALSE(contains(res->body, "qorvav")) << name;
    }
  }

  site_.SetVersionState(VersionState::Away);
  site_.SetAwayAddress("http://127.0.0.1:9/elsewhere");
  auto res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Location"), "http://127.0.0.1:9/elsewhere");
}

TEST_F(DemoSiteTest, ADroppedVersionPageEndsShortAfterTheMarker) {
  site_.SetVersionState(VersionState::Dropped);
  auto cli = client();
  std::string received;
  // The callback collects the body as it arrives; after the early close res is empty and has no
  // body to show.
  auto res = cli.Get("/zvpcs.asp", [&](const char* data, std::size_t length) {
    received.append(data, length);
    return true;
  });
  EXPECT_FALSE(res) << "the connection closes before the announced length";
  EXPECT_TRUE(received.starts_with(kMarker)) << received;
  EXPECT_FALSE(contains(received, "</html>"));
}

TEST_F(DemoSiteTest, TheHugeVersionPageIsFiftyMegabytesWithoutTheMarker) {
  site_.SetVersionState(VersionState::Huge);
  auto cli = client();
  std::size_t received = 0;
  std::string start;
  std::string end;
  auto res = cli.Get("/zvpcs.asp", [&](const char* data, std::size_t length) {
    // Of the 50 MB the test holds just the two ends: pieces are added to start until it has at
    // least 200 bytes, and end is cut back to its last 200 after each piece, however the body is
    // split.
    if (start.size() < 200) {
      start.append(data, std::min<std::size_t>(length, 200));
    }
    end.append(data, length);
    if (end.size() > 200) {
      end.erase(0, end.size() - 200);
    }
    received += length;
    return true;
  });
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(received));
  // The page may fall short of 50 MiB by at most 63 bytes: the size must be above 52428736 and no
  // more than 52428800.
  EXPECT_GT(received, 50u * 1024 * 1024 - 64);
  EXPECT_LE(received, 50u * 1024 * 1024);
  EXPECT_TRUE(start.starts_with("<!DOCTYPE html>")) << start;
  EXPECT_FALSE(contains(start, "qorvav"));
  EXPECT_TRUE(end.ends_with("--></body></html>\n")) << end;
  EXPECT_TRUE(contains(end, "client 1.1 ok\n-->")) << "the lines are whole: " << end;
}

// The client hangs up while the server still has most of the page to write: the server stops
// writing it and goes on serving.
TEST_F(DemoSiteTest, AClientThatHangsUpMidAnswerLeavesTheServerServing) {
  site_.SetVersionState(VersionState::Huge);
  for (int i = 0; i < 3; ++i) {
    auto cli = client();
    std::size_t received = 0;
    auto res = cli.Get("/zvpcs.asp", [&](const char*, std::size_t length) {
      received += length;
      // Returning false cancels the request at the first piece, so res is empty; a count above 0
      // shows that the answer had begun.
      return false;
    });
    EXPECT_FALSE(res);
    EXPECT_GT(received, 0u);
  }
  auto home = get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
}

TEST_F(DemoSiteTest, TheTricklingVersionPageKeepsSendingAndNeverEnds) {
  site_.SetVersionState(VersionState::Trickle);
  auto cli = client();
  std::string received;
  auto res = cli.Get("/zvpcs.asp", [&](const char* data, std::size_t length) {
    received.append(data, length);
    // The page has no end to wait for, so the callback cancels the request once the received text
    // ends in three dots.
    return !received.ends_with("...");
  });
  EXPECT_FALSE(res) << "the client gave up; the page had not ended";
  EXPECT_TRUE(received.starts_with(kMarker)) << received;
  EXPECT_FALSE(contains(received, "</html>"));
  // Other pages are still served meanwhile.
  auto home = get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
}

TEST_F(DemoSiteTest, ControlEndpointSwitchesTheVersionState) {
  EXPECT_EQ(site_.CurrentVersionState(), VersionState::Current);
  auto res = get("/_demo/state?version=error");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(site_.CurrentVersionState(), VersionState::Error);
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);

  // An unknown name is refused with 400 and leaves the state as it was, here Error from the
  // request before.
  res = get("/_demo/state?version=sideways");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(site_.CurrentVersionState(), VersionState::Error);

  res = get("/_demo/state?version=current");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  res = get("/_demo/state");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "version=current\n");
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_TRUE(res->body.starts_with(kMarker));
}

TEST_F(DemoSiteTest, ControlEndpointRedirectsAnywhereItIsTold) {
  for (const std::string to : {"/zvrom/zvplay.html", "mailto:someone@example.com", "file:///etc/passwd", "x-unknown:thing?a=1&b=2"}) {
    SCOPED_TRACE(to);
    // Encoding keeps the target in one piece. In the last one a bare '&' would end the value,
    // leaving to as x-unknown:thing?a=1 and b as a parameter of its own.
    auto res = get("/_demo/redirect?to=" + httplib::detail::encode_query_param(to));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"), to);
  }
  // No target, an empty one, and one whose %0d%0a decodes to a line break are all refused. A line
  // break would end the Location header and begin another one.
  for (const std::string query : {"", "?to=", "?to=http://a%0d%0aSet-Cookie:%20x%3D1"}) {
    auto res = get("/_demo/redirect" + query);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << query;
    EXPECT_FALSE(res->has_header("Location")) << query;
  }
}

TEST_F(DemoSiteTest, HangingVersionPageTimesOutTheClient) {
  site_.SetVersionState(VersionState::Hang);
  // The headers and the first piece arrive, then nothing more, and the client's read gives up with
  // Error::Read. The 3 s bound below leaves ample room above 300 ms.
  auto cli = client(300ms);
  std::string received;
  const auto begin = std::chrono::steady_clock::now();
  auto res = cli.Get("/zvpcs.asp", [&](const char* data, std::size_t length) {
    received.append(data, length);
    return true;
  });
  const auto waited = std::chrono::steady_clock::now() - begin;
  EXPECT_FALSE(res);
  EXPECT_EQ(res.error(), httplib::Error::Read);
  EXPECT_LT(waited, 3s);
  // Headers and the start of the page arrived; the rest never does.
  EXPECT_TRUE(received.starts_with(kMarker)) << received;
  EXPECT_FALSE(contains(received, "</html>"));
  // Other pages are still served meanwhile.
  auto home = get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
}

// The version states whose answer never ends by itself.
class OpenEndedVersionTest : public DemoSiteTest, public ::testing::WithParamInterface<VersionState> {};

INSTANTIATE_TEST_SUITE_P(States, OpenEndedVersionTest, ::testing::Values(VersionState::Hang, VersionState::Trickle),
                         [](const ::testing::TestParamInfo<VersionState>& state) { return std::string(zolvue::demo::ToString(state.param)); });

TEST_P(OpenEndedVersionTest, StopReturnsPromptlyWhileResponsesAreOpen) {
  site_.SetVersionState(GetParam());
  std::atomic<bool> done{false};
  std::vector<std::thread> clients;
  for (int i = 0; i < 3; ++i) {
    clients.emplace_back([this, &done] {
      // The 20 s limit is far beyond the 1.5 s allowed to Stop(), so a client that ends in time
      // was cut off by the service and not by its own timeout.
      auto cli = client(20s);
      auto res = cli.Get("/zvpcs.asp");
      EXPECT_FALSE(res);  // cut off by stop()
      done = true;
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // A request is counted before its answer ends, so three hits mean that all three requests have
  // reached the service. The loop gives up after 5 s, and the check after it then fails instead of
  // waiting forever.
  while (site_.Hits("/zvpcs.asp") < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(site_.Hits("/zvpcs.asp"), 3u);
  std::this_thread::sleep_for(100ms);  // let the handlers reach the held part
  EXPECT_FALSE(done);

  const auto begin = std::chrono::steady_clock::now();
  site_.Stop();
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(took, 1500ms);
  EXPECT_FALSE(site_.Running());
  for (auto& t : clients) {
    // The clients refer to done and to the fixture, so they are joined before either goes away.
    t.join();
  }
  EXPECT_TRUE(done);
}

TEST_F(DemoSiteTest, StopWaitsAtMostAboutASecondForIdleConnections) {
  // A browser keeps its connections open between requests.
  auto cli = client();
  // Keep-alive leaves the connection open after the answer, and cli lives to the end of the test,
  // so Stop() meets a connection with no request on it. The 1.5 s bound is the second it may wait
  // plus some room.
  cli.set_keep_alive(true);
  auto res = cli.Get("/");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);

  const auto begin = std::chrono::steady_clock::now();
  site_.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1500ms);
}

}  // namespace
